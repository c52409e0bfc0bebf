// Windows-1252 <-> UTF-8: the bytes 0x80..0x9F that differ from Latin-1, the five undefined ones,
// characters the code page lacks, malformed UTF-8, and counting characters rather than bytes.
#include <gtest/gtest.h>

#include <string>

#include "windows1252.h"

namespace {

TEST(Windows1252, BytesAndCodePointsBothWays) {
  const struct {
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {0x41, "A"},
      {0xE4, "\xC3\xA4"},          // ä
      {0xDF, "\xC3\x9F"},          // ß
      {0xB1, "\xC2\xB1"},          // ±
      {0xB2, "\xC2\xB2"},          // ²
      {0xA0, "\xC2\xA0"},          // no-break space
      {0xFF, "\xC3\xBF"},          // ÿ
      {0x80, "\xE2\x82\xAC"},      // €
      {0x8A, "\xC5\xA0"},          // Š
      {0x96, "\xE2\x80\x93"},      // en dash
      {0x9F, "\xC5\xB8"},          // Ÿ
      {0x81, "\xC2\x81"},          // undefined: taken as the C1 control of the same value
      {0x9D, "\xC2\x9D"},
  };
  for (const auto& c : cases) {
    const std::string byte(1, static_cast<char>(c.byte));
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(Windows1252ToUtf8(byte), c.utf8);
    EXPECT_EQ(Utf8ToWindows1252(c.utf8), byte);
  }
  // Every byte survives the way there and back.
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(all)), all);
}

TEST(Windows1252, CharactersTheCodePageLacksBecomeQuestionMarks) {
  const struct {
    const char* utf8;
    const char* bytes;
  } cases[] = {
      {"\xCE\xB1", "?"},                     // α
      {"\xE2\x82\xAC\xE2\x82\xAD", "\x80?"},  // € then ₭
      {"a\xE2\x88\x9A" "b", "a?b"},          // √ between two letters
      {"\xF0\x9F\x98\x80!", "?!"},           // a character beyond the 16-bit range
      {"\xC4\x80", "?"},                     // U+0100, just above Latin-1
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.bytes) << c.utf8;
}

TEST(Windows1252, MalformedUtf8GivesAQuestionMarkPerBadByte) {
  const struct {
    std::string utf8;
    std::string bytes;
  } cases[] = {
      {"\x80", "?"},                 // a continuation byte without its lead
      {"a\xBF" "b", "a?b"},
      {"\xC3", "?"},                 // a lead byte at the end
      {"x\xE2\x82", "x??"},          // a three-byte sequence cut short
      {"\xF0\x9F\x98", "???"},
      {"\xC3" "A", "?A"},            // a lead byte before a byte that continues nothing
      {"\xE2\x82" "b\xC3\xA4", "??b\xE4"},
      {"\xC3\xC3\xA4", "?\xE4"},      // a second lead byte starts afresh
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.bytes);
}

// Bytes of unknown code: well-formed UTF-8 stays, every other byte is its Windows-1252 character
// (the way the JSON gives a file name, which the summary compares with).
TEST(Windows1252, BytesToUtf8KeepsWellFormedUtf8AndReadsEveryOtherByteAsWindows1252) {
  const struct {
    std::string bytes, utf8;
  } cases[] = {
      {"M\xe4rz.csv", "M\xC3\xA4rz.csv"},          // Latin-1 ä
      {"Mai\xC3\xA4.csv", "Mai\xC3\xA4.csv"},     // UTF-8 ä as it is
      {"\x80uro", "\xE2\x82\xACuro"},             // the euro sign of the code page
      {"\x81", "\xC2\x81"},                       // undefined in the code page: U+0081
      {"\xC0\x80", "\xC3\x80\xE2\x82\xAC"},      // an overlong NUL is two bytes of text
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // a surrogate is no UTF-8
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // beyond the BMP
      {"a\rb", "a\rb"},
  };
  for (const auto& c : cases) EXPECT_EQ(BytesToUtf8(c.bytes), c.utf8) << c.bytes;
}

TEST(Windows1252, CharacterCountCountsCharactersNotBytes) {
  const struct {
    const char* utf8;
    std::size_t count;
  } cases[] = {
      {"", 0},
      {"2.75", 4},
      {"Vergr\xC3\xB6\xC3\x9F" "erung", 12},  // Vergrößerung: 14 bytes
      {"\xC3\xA4\xC3\xB6\xC3\xBC", 3},        // äöü
      {"\xE2\x82\xAC", 1},                    // €
      {"\xF0\x9F\x98\x80", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(CharacterCount(c.utf8), c.count) << c.utf8;
}

}  // namespace
