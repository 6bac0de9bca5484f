// Default parameter vector of the whole model.
#include "whole_model.h"

namespace whole {

namespace {

constinit const double defaultParameters[NumParameters] = {
    10.0, 0.02, 0.05,                          // 0-2 spare
    1.03, 0.0,                                 // 3 Vsrc, 4 Asrc
    0.0, 0.1, 0.0, 0.1, 0.0, 0.1,              // 5-10 L11, L12, L13 (R, X)
    0.0, 0.1, 0.0, 0.1, 0.0, 0.1,              // 11-16 L21, L22, L23
    0.0, 0.1, 0.0, 0.1, 0.0, 0.1,              // 17-22 L31, L32, L33
    3.0, 1.0, 0.0, 0.8948, 0.84, 0.3, 7.0, 0.5,  // 23-30 G2 (reserved 1-3, xd, xq, reserved 4-5, Pm0)
    3.0, 1.0, 0.0, 0.8948, 0.84, 0.3, 7.0, 0.5,  // 31-38 G3
    0.0, 0.5, 2.0, 0.1, 0.02, 60.0, 0.1,       // 39-45 Load1 (xp0, as, at, P0, Q0, Tp, ShedStep)
    0.0, 0.5, 2.0, 1.0, 0.4, 60.0, 0.1,        // 46-52 Load2
    0.0, 0.5, 2.0, 1.3, 0.4, 60.0, 0.1,        // 53-59 Load3
    0.0, 0.1, 0.02,                            // 60-62 T1 (Imp.R, Imp.X, Tr.step)
    0.0, 0.1, 0.02,                            // 63-65 T2
    0.0, 0.1, 0.02,                            // 66-68 T3
    0.0, 0.2, 0.0, 0.2, 0.0, 0.2,              // 69-74 Shunt1-3 (G, B)
    0.0, 0.8, 0.0, 1.6, 0.0, 0.8,              // 75-80 Tie12, Tie13, Tie23 (R, X)
    1.55, 1.55,                                // 81-82 Efd0
    1.78, 1.78,                                // 83-84 Efmax
    30.0, 0.03, 0.03, 0.03,                    // 85-88 spare
    0.0, 0.0,                                  // 89-90 up_limit0
    1.03, 1.03,                                // 91-92 GenVref
    0.0, 0.0, 0.0,                             // 93-95 idle0
    1.0, 1.0, 1.0,                             // 96-98 wait0
    0.0, 0.0, 0.0,                             // 99-101 action0
    -1.0, 3.0, 3.0,                            // 102-104 pos0
    0.0, 0.0, 0.0,                             // 105-107 timer0
    30.0, 30.0, 30.0,                          // 108-110 TapCon.Delay
    1.0, 1.0, 1.0,                             // 111-113 TapCon.MechDelay
    0.03, 0.03, 0.03,                          // 114-116 TapCon.DB
};

}  // namespace

void fillModelDefaults(double* states, double* parameters, void* /*unused*/)
{
    for (int i = 0; i < NumParameters; ++i) parameters[i] = defaultParameters[i];
    for (int i = 0; i < NumStates; ++i) states[i] = 0.0;
}

}  // namespace whole
