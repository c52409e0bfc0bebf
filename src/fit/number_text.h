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

// Whether text is decimal digits (after optional blanks and "+") that ParseInteger refuses only
// because they leave the 32-bit range: a whole number, just too large.
bool OverflowsInteger(const std::string& text);

// x in fixed-point notation with `decimals` decimals, right-aligned in a field of at least `width`
// characters; a longer number is not cut.
std::string FixedText(long double x, int width, int decimals);

// k right-aligned in a field of at least `width` characters.
std::string IntegerText(long long k, int width = 0);

// Rounds to the nearest integer, halves to even.
long double RoundHalfEven(long double x);

// 10^n from multiplications and divisions only, the same bits on every processor: exact for
// 0 <= n <= 27 (10^27 = 2^27 5^27 still fits the 64-bit significand), correctly rounded for
// -27 <= n < 0 (1 divided by the exact power). Beyond, powers of 10^27 are multiplied or divided
// in turn, a few roundings off the nearest value, and the result overflows to infinity or
// underflows to 0 where 10^n lies outside the range.
long double PowerOfTen(int n);

// For finite x > 0: the largest e with PowerOfTen(e) <= x, found by comparisons. That is the e
// with 10^e <= x < 10^(e+1) where those powers are exact (1 <= x < 10^27), and elsewhere too
// except within a few units in the last place of a power of ten.
int DecimalExponent(long double x);
