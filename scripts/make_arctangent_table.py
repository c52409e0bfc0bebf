#!/usr/bin/env python3
"""Prints the table of src/fit/arctangent.cpp: for every sixteenth of an octave from 2^-6 to 2^6
the centre c of that piece (a number of 5 significant bits, exact in long double) and arctan(c)
split into the nearest 80-bit long double and the nearest long double to the rest, as C++ hex
literals with the 64-bit significand written out.

Needs mpmath (Debian: python3-mpmath); it computes with 300 bits.
"""
import mpmath

mpmath.mp.prec = 300

LOWEST_OCTAVE, END_OCTAVE, PIECES = -6, 6, 16


def long_double(value):
    """The nearest number with a 64-bit significand (ties to even), and its C++ literal."""
    if value == 0:
        return mpmath.mpf(0), "0.0L"
    sign = -1 if value < 0 else 1
    magnitude = abs(value)
    exponent = int(mpmath.floor(mpmath.log(magnitude, 2)))
    while mpmath.ldexp(1, exponent) > magnitude:
        exponent -= 1
    while mpmath.ldexp(1, exponent + 1) <= magnitude:
        exponent += 1
    scaled = mpmath.ldexp(magnitude, 63 - exponent)
    significand = int(mpmath.floor(scaled))
    rest = scaled - significand
    if rest > 0.5 or (rest == 0.5 and significand % 2 == 1):
        significand += 1
    if significand == 2**64:
        significand //= 2
        exponent += 1
    rounded = sign * mpmath.ldexp(significand, exponent - 63)
    text = "%s0x%016xp%dL" % ("-" if sign < 0 else "", significand, exponent - 63)
    return rounded, text


def main():
    for octave in range(LOWEST_OCTAVE, END_OCTAVE):
        for piece in range(PIECES):
            centre = mpmath.ldexp(1 + mpmath.mpf(2 * piece + 1) / (2 * PIECES), octave)
            centre_value, centre_text = long_double(centre)
            assert centre_value == centre
            angle = mpmath.atan(centre)
            high, high_text = long_double(angle)
            _, low_text = long_double(angle - high)
            print("    {%s, %s, %s}," % (centre_text, high_text, low_text))
    half_pi = mpmath.pi / 2
    high, high_text = long_double(half_pi)
    _, low_text = long_double(half_pi - high)
    print("// pi/2: %s, %s" % (high_text, low_text))


if __name__ == "__main__":
    main()
