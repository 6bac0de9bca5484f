// The exciters of the two generators, as the whole model and the controller
// carry them.
#pragma once

namespace common {

// Exciter command per unit of voltage error below the set point:
// command = Efd0 + ExciterGain (GenVref - Vgen) while the limiter is off.
inline constexpr double ExciterGain = 50.0;

}  // namespace common
