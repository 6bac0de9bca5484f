// The run-time services the plant's equations call: guarded arithmetic, the
// array record and fill that clear the Jacobian, and the pool reset.
#pragma once

#include <cstdint>

// Guarded arithmetic: a division by zero or a power outside its domain prints
// the operand texts and ends in errorTrap.
double checkedDivide(double a, const char* aText, double b, const char* bText);
double checkedPower(const char* aText, double a, const char* bText, double b);
double square(double x);
double safeSqrt(double x);

// A real array record over caller storage, and its fill.
struct PlantJacobianArray {
    std::int32_t ndims;
    std::int32_t* dims;
    double* data;
};
using RealArray = PlantJacobianArray;
void realArrayFillInto(RealArray a, double value);

// Rewinds the temporary pools.
void tempPoolsReset();
