// Conversions of numbers read from files into narrower element types, defined
// for every value a file can hold.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Truncation toward zero for values in int32's range; NaN, infinities and
// values out of range give INT32_MIN, as the conversion instruction of the
// block's native platform does.
inline int32_t amatDoubleToInt32(double value)
{
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
    return std::numeric_limits<int32_t>::min();
}

// Rounding to the nearest float; values beyond the float range become
// infinities of their sign and NaN stays NaN, as IEEE rounding gives.
inline float amatDoubleToFloat(double value)
{
    constexpr double largest = std::numeric_limits<float>::max();
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (value > largest || value < -largest) {
        // Values within half a unit of the top still round to FLT_MAX.
        const double limit = 340282356779733661637539395458142568448.0;  // FLT_MAX + ulp/2
        if (value < limit && value > -limit)
            return static_cast<float>(value > 0 ? largest : -largest);
        return value > 0 ? std::numeric_limits<float>::infinity()
                         : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}
