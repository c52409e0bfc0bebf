// Windows-1252 conversion tables: 0x80..0x9F differ from Latin-1, everything else maps 1:1.
#include "windows1252.h"

namespace {

// Code points of bytes 0x80..0x9F; 0 where the code page has no character.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The zero test keeps an undefined byte as its own value: 0x80 gives U+20AC, while 0x81 finds 0 in
// the table and stays U+0081.
char32_t CodePointOf(unsigned char b) {
  if (b >= 0x80 && b <= 0x9F && kHighControls[b - 0x80] != 0) return kHighControls[b - 0x80];
  return b;
}

// Picks the shortest form by the size of `c`, then spreads its bits over the bytes, six per
// continuation byte: U+20AC becomes E2 82 AC. The value itself is not checked.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string BytesToUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t codePoint = 0;
    // A zero length consumes just one byte, so the loop always advances and the next byte gets its
    // own chance to start a sequence. A cut-short E2 82 thus becomes U+00E2 and U+201A.
    const std::size_t length = Utf8SequenceAt(bytes, at, codePoint);
    if (length == 0) {
      AppendUtf8(out, CodePointOf(static_cast<unsigned char>(bytes[at])));
      ++at;
    } else {
      out.append(bytes, at, length);
      at += length;
    }
  }
  return out;
}

// Counts the bytes that are not continuation bytes, without checking well-formedness: the five
// bytes of "ä€" give 2.
std::size_t CharacterCount(const std::string& utf8) {
  std::size_t count = 0;
  for (unsigned char b : utf8) count += (b & 0xC0) != 0x80;  // continuation bytes are no characters
  return count;
}

std::string Windows1252ToUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) AppendUtf8(out, CodePointOf(b));
  return out;
}

int Windows1252Byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  // Unused table entries hold 0, but they cannot match here because U+0000 has already returned
  // above.
  for (int i = 0; i < 32; ++i)
    if (kHighControls[i] == c) return 0x80 + i;
  // Mirrors the fallback of CodePointOf so undefined bytes survive a round trip: U+0081 gives
  // 0x81, but U+0080 gives -1 because that byte belongs to the euro sign.
  if (c >= 0x80 && c <= 0x9F && kHighControls[c - 0x80] == 0) return static_cast<int>(c);
  return -1;
}

std::string Utf8ToWindows1252(const std::string& utf8) {
  std::string out;
  // Enough for the whole result, since each pass consumes at least one byte and appends exactly
  // one.
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    char32_t c = lead;
    std::size_t length = 1;
    if (lead >= 0xF0) c = lead & 0x07, length = 4;
    else if (lead >= 0xE0) c = lead & 0x0F, length = 3;
    else if (lead >= 0xC0) c = lead & 0x1F, length = 2;
    else if (lead >= 0x80) length = 0;  // stray continuation byte
    // A sequence cut short, or broken by a byte that is no continuation byte, is one bad byte:
    // the bytes after the lead are read again on their own, so no character is swallowed.
    bool complete = length != 0 && i + length <= utf8.size();
    for (std::size_t k = 1; complete && k < length; ++k)
      complete = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
    if (!complete) {
      out += '?';
      ++i;
      continue;
    }
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    const int b = Windows1252Byte(c);
    out += b < 0 ? '?' : static_cast<char>(b);
    i += length;
  }
  return out;
}

// `at` must be below text.size(): at the end the string's terminating NUL would be read as a
// one-byte character. `codePoint` is left untouched when 0 is returned.
std::size_t Utf8SequenceAt(const std::string& text, std::size_t at, char32_t& codePoint) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range, narrower after E0, ED, F0, F4
  // C0 and C1 could only start overlong forms, so two-byte leads begin at C2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  }
  // The length tests must come first, because byte(1) may lie past the end of the text.
  if (length == 0 || at + length > text.size() || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if ((byte(k) & 0xC0) != 0x80) return 0;
  // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For E2 82
  // AC the value grows from 0x2 over 0x82 to 0x20AC.
  codePoint = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) codePoint = (codePoint << 6) | (byte(k) & 0x3F);
  return length;
}
