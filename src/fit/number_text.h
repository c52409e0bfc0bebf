// Conversions between numbers and text with the program's fixed rules, independent of the
// process locale: "." is always the decimal separator.
#pragma once

#include <cstdint>
#include <string>

// Parses a real: optional leading blanks, optional sign, digits with an optional "." and fraction,
// an optional exponent "E"/"e" with optional sign. Nothing may follow, not even a blank.
// Returns the error position: 0 on success, else the 1-based position of the first character that
// breaks the syntax (length + 1 when the text ends too early, so 1 for an empty text, and when the
// number overflows the extended range).
// value is unspecified after a failure.
int ParseReal(const std::string& text, long double& value);

// Parses a real as the prompts take it: a "," is read as ".". Error position as for ParseReal.
int ParseAnswerReal(const std::string& text, long double& value);

// Parses a 32-bit signed integer: optional leading blanks, optional sign, decimal digits or "$" and
// hexadecimal digits. Error position as for ParseReal; a number outside the 32-bit range is an error
// at the digit where it leaves the range.
int ParseInteger(const std::string& text, std::int32_t& value);

// x in fixed-point notation with `decimals` decimals, right-aligned in a field of at least `width`
// characters; a longer number is not cut.
std::string FixedText(long double x, int width, int decimals);

// k right-aligned in a field of at least `width` characters.
std::string IntegerText(long long k, int width = 0);

// Rounds to the nearest integer, halves to even.
long double RoundHalfEven(long double x);
