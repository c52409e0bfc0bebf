// The arctangent in long double, computed from basic operations only (+ - * / and comparisons),
// so that it gives the same bits on every x86-64 processor. The C library's atanl uses the x87
// instruction fpatan, whose last bits differ between processor makers.
#pragma once

// arctan(x), within 1 unit in the last place of the correctly rounded result for every x.
// ±0 keeps its sign, ±infinity gives ±pi/2 (rounded), NaN stays NaN.
long double Arctangent(long double x);
