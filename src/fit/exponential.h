// The exponential function in long double from basic operations only (+ - * / and comparisons,
// with exact scaling by powers of two), so that it gives the same bits on every x86-64 processor,
// as the C library's expl need not.
#pragma once

// e^x within about one unit in the last place of long double for every x whose result is a
// normal number (about -11355.1 < x < 11356.5). Beyond, the result overflows to +infinity or
// rounds through the subnormal range to 0. e^0 = 1 exactly, e^(-infinity) = 0, NaN stays NaN.
long double Exponential(long double x);
