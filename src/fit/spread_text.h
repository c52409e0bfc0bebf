// Numbers people can copy: a value with as many decimals as its spread needs (two significant
// digits of the spread), and a time of day as a UT clock. The decimal rounding is exact, done on
// the binary value's integer significand with 128-bit integers (halves to even, as everywhere in
// the program), so that it never depends on the C library and never rounds twice.
#pragma once

#include <string>

// The decimals (negative: tens, hundreds ... to the left of the point) at which the spread, rounded
// there, has two significant digits: 0.0044 -> 4, 0.0996 -> 2 (0.10), 12 -> 0, 120 -> -1, 9.96 -> 0
// (10). `fallback` for a spread that is not finite and > 0.
int SpreadDecimals(long double spread, int fallback);

// x rounded exactly to `decimals` decimals (halves to even) in fixed-point notation with "." as the
// separator; decimals < 0 rounds to a multiple of 10^-decimals and prints no point. A negative
// result that rounds to zero keeps no sign. decimals is clamped to -18 .. 19; |x| >= 2^63, infinities
// and NaN are printed as "nan", "inf", "-inf" or with the C library's %Lf ("%.0Lf" and so on).
std::string DecimalText(long double x, int decimals);

struct ValueSpreadText {
  std::string value;   // the value at `decimals`
  std::string spread;  // the spread at `decimals` (two significant digits)
  int decimals = 0;
};

// The value and its spread, both at SpreadDecimals(spread, fallbackDecimals).
ValueSpreadText ValueWithSpread(long double value, long double spread, int fallbackDecimals);

// "value<separator>spread", for example "12340.0123 ± 0.0044" with the UTF-8 separator " ± ".
std::string ValueWithSpreadText(long double value, long double spread, int fallbackDecimals,
                                const std::string& separator = " \xC2\xB1 ");

// A time in seconds of day as the UT clock "hh:mm:ss" with `decimals` (0..19, clamped) decimals of
// the seconds, rounded exactly (halves to even) before the carries into minutes and hours; times
// outside 0 .. 86400 s are taken modulo one day (86400 s is "00:00:00"). NaN and infinities give
// "nan", "inf" or "-inf".
std::string ClockText(long double secondsOfDay, int decimals);

// The clock time with the decimals its spread (in seconds) needs, at least 0: two significant digits
// of the spread, as in "03:25:40.0123" for a spread of 0.0044 s.
std::string ClockTextForSpread(long double secondsOfDay, long double spreadSeconds, int fallbackDecimals);
