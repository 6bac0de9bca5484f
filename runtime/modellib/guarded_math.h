// Guarded arithmetic and small functions for generated model code.
//
// Every division and power of the equations goes through checkedDivide and
// checkedPower with the model's source text of each operand. Outside the
// operation's domain they print a detail line quoting both operands (unless
// LogQuiet is set) and end the evaluation through errorTrap: control never
// comes back to the equation. The texts are read only on that path.
#pragma once

#include <cmath>

[[noreturn]] void divisionByZeroError(const char* dividendText, double dividend,
                                      const char* divisorText, double divisor);
[[noreturn]] void powerDomainError(const char* baseText, double base, const char* exponentText,
                                   double exponent);

// a / b; a divisor that compares equal to 0.0 (also -0.0) is a model error.
// A NaN divisor is not zero and an overflowing quotient is returned as is.
inline double checkedDivide(double dividend, const char* dividendText, double divisor,
                            const char* divisorText)
{
    if (divisor == 0.0) divisionByZeroError(dividendText, dividend, divisorText, divisor);
    return dividend / divisor;
}

// pow(a, b); 0 ** b with b <= 0 and a negative base with a non-integral
// exponent are model errors (IEEE comparisons: (-2) ** NaN is one, 0 ** NaN
// and NaN ** b are not).
inline double checkedPower(const char* baseText, double base, const char* exponentText,
                           double exponent)
{
    if ((base == 0.0 && exponent <= 0.0) || (base < 0.0 && std::floor(exponent) != exponent))
        powerDomainError(baseText, base, exponentText, exponent);
    return std::pow(base, exponent);
}

inline double square(double x) { return x * x; }

// The square root of a positive argument; 0.0 for zero, negatives and NaN.
inline double safeSqrt(double x) { return x > 0.0 ? std::sqrt(x) : 0.0; }

// Prints "  Variable <name> = <value> at time <time>" (also under LogQuiet);
// returns 1.0 so that the call can stand in an expression.
double printVariable(const char* name, double value, double time);

// The time of the driver's last initial call.
double getStartTime();

// A one-cell memory held in a vector: a 1 x 1 argument is a model error.
double getMemory(const double* memory, int size1, int size2);
double putMemory(int store, double* memory, int size1, int size2, double value);

// 101..112 for the shape names of the visual shapes; otherwise 200 plus the
// number at the start of the name (0 when there is none).
double shapeCode(const char* name);

// The colour components in percent (0..99 each) and the specular coefficient
// in tenths (0..9), packed as r*100000 + g*1000 + b*10 + s.
double materialCode(double red, double green, double blue, double specular);

// With elapsed 0: the processor clock reading, also stored in *start when
// start is not null. Otherwise the seconds since the reading in *start.
double cpuTime(double* start, int elapsed);
// The clock reading on the first call, the seconds since then afterwards.
double cpuTimeSinceStart();

extern double cpuTimerStart;
extern int cpuTimerStarted;
