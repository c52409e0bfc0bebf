// The natural logarithm in long double from basic operations only (+ - * / and comparisons), so
// that it gives the same bits on every x86-64 processor, as the C library's logl need not.
#pragma once

// ln x for x > 0, accurate to about one unit in the last place of long double. ln 0 = -infinity,
// ln(+infinity) = +infinity, a negative x or NaN gives NaN.
long double NaturalLog(long double x);
