// A network quantity carried with its gradient with respect to the 18
// unknowns of the network system: the arithmetic in which both models write
// their Jacobians. The gradient is formed only while termGradients is set;
// otherwise a Term carries its value alone.
//
// The operators keep the order of floating-point operations as written: a
// formula written once for double and for Term gives the same value both ways.
#pragma once

#include "common/start_values.h"

namespace common {

// Set while the gradients are wanted (a Jacobian is being formed).
inline constinit int termGradients = 0;

struct Term {
    double value;
    double gradient[NetworkUnknownCount];
};

inline Term constantTerm(double value)
{
    Term r;
    r.value = value;
    if (termGradients)
        for (double& g : r.gradient) g = 0.0;
    return r;
}

// Unknown `index` with the given value.
inline Term unknownTerm(double value, int index)
{
    Term r = constantTerm(value);
    if (termGradients) r.gradient[index] = 1.0;
    return r;
}

inline Term operator+(const Term& a, const Term& b)
{
    Term r;
    r.value = a.value + b.value;
    if (termGradients)
        for (int j = 0; j < NetworkUnknownCount; ++j) r.gradient[j] = a.gradient[j] + b.gradient[j];
    return r;
}

inline Term operator-(const Term& a, const Term& b)
{
    Term r;
    r.value = a.value - b.value;
    if (termGradients)
        for (int j = 0; j < NetworkUnknownCount; ++j) r.gradient[j] = a.gradient[j] - b.gradient[j];
    return r;
}

inline Term operator-(const Term& a)
{
    Term r;
    r.value = -a.value;
    if (termGradients)
        for (int j = 0; j < NetworkUnknownCount; ++j) r.gradient[j] = -a.gradient[j];
    return r;
}

// c a for a constant c.
inline Term operator*(double c, const Term& a)
{
    Term r;
    r.value = c * a.value;
    if (termGradients)
        for (int j = 0; j < NetworkUnknownCount; ++j) r.gradient[j] = c * a.gradient[j];
    return r;
}

// c + a and a + c for a constant c.
inline Term operator+(double c, const Term& a)
{
    Term r = a;
    r.value = c + a.value;
    return r;
}
inline Term operator+(const Term& a, double c)
{
    Term r = a;
    r.value = a.value + c;
    return r;
}

inline Term operator*(const Term& a, const Term& b)
{
    Term r;
    r.value = a.value * b.value;
    if (termGradients)
        for (int j = 0; j < NetworkUnknownCount; ++j)
            r.gradient[j] = a.gradient[j] * b.value + a.value * b.gradient[j];
    return r;
}

// A term with the given value whose gradient is c a.
inline Term scaledAs(double value, double c, const Term& a)
{
    Term r;
    r.value = value;
    if (termGradients)
        for (int j = 0; j < NetworkUnknownCount; ++j) r.gradient[j] = c * a.gradient[j];
    return r;
}

// A term with the given value whose gradient is da a + db b.
inline Term chained(double value, double da, const Term& a, double db, const Term& b)
{
    Term r;
    r.value = value;
    if (termGradients)
        for (int j = 0; j < NetworkUnknownCount; ++j)
            r.gradient[j] = da * a.gradient[j] + db * b.gradient[j];
    return r;
}

// A term with the given value whose gradient is (da a + db b) + dc c.
inline Term chained3(double value, double da, const Term& a, double db, const Term& b, double dc,
                     const Term& c)
{
    Term r;
    r.value = value;
    if (termGradients)
        for (int j = 0; j < NetworkUnknownCount; ++j)
            r.gradient[j] = da * a.gradient[j] + db * b.gradient[j] + dc * c.gradient[j];
    return r;
}

// One link of a longer chain: coefficient times a term's gradient.
struct WeightedTerm {
    double coefficient;
    const Term* term;
};

// A term with the given value whose gradient is the sum of the links, added
// in their order: ((c1 t1 + c2 t2) + c3 t3) + ...
inline Term chainedSum(double value, const WeightedTerm* links, int count)
{
    Term r;
    r.value = value;
    if (termGradients) {
        for (int j = 0; j < NetworkUnknownCount; ++j)
            r.gradient[j] = links[0].coefficient * links[0].term->gradient[j];
        for (int k = 1; k < count; ++k)
            for (int j = 0; j < NetworkUnknownCount; ++j)
                r.gradient[j] += links[k].coefficient * links[k].term->gradient[j];
    }
    return r;
}

// The term plus c times unknown `index` (c added to that partial alone).
inline Term plusUnknown(const Term& a, double c, int index)
{
    Term r = a;
    if (termGradients) r.gradient[index] += c;
    return r;
}

}  // namespace common
