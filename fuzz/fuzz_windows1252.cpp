// Fuzzes the Windows-1252 conversion and the quoting of fields in messages:
// - any bytes survive the round trip bytes -> UTF-8 -> bytes unchanged, one character per byte;
// - any text, valid UTF-8 or not, converts without fault; valid UTF-8 made only of characters the
//   code page has comes back unchanged from the round trip the other way;
// - a quoted field is valid UTF-8 between double quotes, holds no control character, and shows at
//   most 60 characters of the field (and "…" when it was cut).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text_file.h"
#include "windows1252.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Decodes strict UTF-8 into code points; false when the text is not valid UTF-8.
bool DecodeUtf8(const std::string& text, std::u32string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t c = 0;
    if (b < 0x80) length = 1, c = b;
    else if (b >= 0xC2 && b <= 0xDF) length = 2, c = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) length = 3, c = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4) length = 4, c = b & 0x07;
    else return false;
    if (i + length > text.size()) return false;
    for (int k = 1; k < length; ++k) {
      const unsigned char t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
      return false;
    out += c;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  const std::string utf8 = Windows1252ToUtf8(bytes);
  std::u32string codePoints;
  Check(DecodeUtf8(utf8, codePoints));
  Check(codePoints.size() == bytes.size());
  Check(CharacterCount(utf8) == bytes.size());
  Check(Utf8ToWindows1252(utf8) == bytes);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    Check(Windows1252Byte(codePoints[i]) == static_cast<unsigned char>(bytes[i]));

  // The same bytes taken as UTF-8 text.
  const std::string back = Utf8ToWindows1252(bytes);
  if (DecodeUtf8(bytes, codePoints)) {
    Check(back.size() == codePoints.size());
    bool representable = true;
    for (char32_t c : codePoints) representable = representable && Windows1252Byte(c) >= 0;
    if (representable) Check(Windows1252ToUtf8(back) == bytes);
  }

  const std::string quoted = QuotedForMessage(bytes);
  Check(DecodeUtf8(quoted, codePoints));
  Check(codePoints.size() >= 2 && codePoints.front() == U'"' && codePoints.back() == U'"');
  for (char32_t c : codePoints) Check(c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F));
  const bool cut = bytes.size() > kMaxQuotedCharacters;
  if (cut) Check(codePoints.size() >= 3 && codePoints[codePoints.size() - 2] == U'…');
  // Each shown byte takes one character, or four when it is written as \xNN.
  Check(codePoints.size() <= 2 + 4 * kMaxQuotedCharacters + (cut ? 1 : 0));
  return 0;
}
