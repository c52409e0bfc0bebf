// Windows-1252 <-> UTF-8. Inside the program text is UTF-8; the files users keep (measurement
// files, title text, result file, chi² log) and the key codes are Windows-1252 bytes.
#pragma once

#include <string>

// Each byte of a Windows-1252 text as UTF-8 (the five bytes that code page leaves undefined are
// taken as the C1 control characters of the same value).
std::string Windows1252ToUtf8(const std::string& bytes);

// Bytes of unknown code (a file name) as UTF-8: well-formed UTF-8 sequences stay as they are,
// every other byte becomes its Windows-1252 character (so a Latin-1 "\xe4" gives "ä").
std::string BytesToUtf8(const std::string& bytes);

// UTF-8 text as Windows-1252 bytes; a character the code page lacks becomes "?".
std::string Utf8ToWindows1252(const std::string& utf8);

// Number of characters (code points) of a UTF-8 text.
std::size_t CharacterCount(const std::string& utf8);

// The Windows-1252 byte of one Unicode code point, or -1 when the code page lacks it.
int Windows1252Byte(char32_t codePoint);

// The length of the well-formed UTF-8 sequence at text[at] (1 to 4) with its code point, or 0 when
// the bytes there are none (a stray or cut-short sequence, an overlong form, a surrogate, beyond
// U+10FFFF).
std::size_t Utf8SequenceAt(const std::string& text, std::size_t at, char32_t& codePoint);
