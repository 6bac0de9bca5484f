// The network of the whole model: the forward chain from the 18 unknowns of
// NetworkSystem to every network quantity, the 18 residuals and their
// analytic Jacobian.
#pragma once

#include "whole_call.h"
#include "whole_slots.h"

namespace whole {

inline constexpr int networkSize = NumUnknowns;
inline constexpr int networkPatternEntries = 180;

// 1 when entry (row, column) of the Jacobian is structurally non-zero.
int networkJacobianPattern(int row, int column);

// Computes, from the unknowns as they stand in their auxiliary slots, every
// forward network quantity into its auxiliary slot and the residuals into
// residuals[0..17]; when jacobian is not null also the Jacobian, column-major
// (entry (i, j) at i + 18 j), cleared first and then written at its 180
// structural entries. Divisions and powers are guarded: a model error ends
// in errorTrap.
void evaluateNetwork(const double* parameters, const double* inputs, const double* states,
                     double* auxiliaries, double* residuals, double* jacobian);

}  // namespace whole
