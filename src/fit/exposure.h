// Finite exposures: the model flux of a point is the mean of the model over K equally spaced times
// inside the point's exposure (the midpoints of K equal parts of it), summed in a fixed order so
// that the result does not depend on who evaluates it.
#pragma once

#include "eclipse_model.h"

// Offset from the mid-exposure time of sub-sample j (0..count-1) of an exposure.
long double SubsampleOffset(long double exposure, int count, int j);

// The time from the first to the second contact (from the outer to the inner contact distance) of
// a parameter vector, in its time unit; the whole half of tE for a grazing event. NaN when the
// bodies never touch or v is 0.
long double IngressDuration(const ParameterVector& parameters);

// The sub-sample count used when none is given. A contact puts a kink into the light curve; in the
// sub-interval holding it the midpoint misses the mean by up to slope * (E / K) / 8, which the mean
// over K sub-samples divides by K again. With the slope depth / ingress, the count is the smallest
// odd K >= 3 for which E / (8 K^2 ingress) <= 1e-4, that is at most 1e-4 of the depth, and at most
// kMaxDefaultSupersample; 3 when the ingress duration is not defined.
constexpr int kMaxDefaultSupersample = 101;
// The most sub-samples a count given by the user may ask for: each multiplies the model's work for
// every point of every fit, and at 1001 ten fits of the sample take half a minute.
constexpr int kMaxSupersample = 1001;
int DefaultSupersample(long double exposure, long double ingressDuration);
