// The network's sections outside its system: its constants, its parameter
// section (impedance copies, the source bus) and its initial values, as the
// whole model and the plant both carry them in their own slots.
#pragma once

#include "common/model_call.h"

namespace common {

// Slots and parameters of the network's frame in one model.
struct NetworkFrameSlots {
    // Constants: each transformer's 1.0, three 2.0 and the bus records' zeros.
    int ones[3];
    int twos[3];
    const int* busRecordZeros;
    int busRecordZeroCount;
    // Parameter section: T1..T3 Imp.R and Imp.X in that order, copied to their
    // slots; the source bus and its copies, magnitude and angle; the
    // generators' active powers.
    int impedanceParameters[6];
    int impedanceSlots[6];
    int vsrc, asrc, g2Pm0, g3Pm0;
    VectorSlot b11va, b11vb, b11vaCopy, b11vbCopy, g2Pg, g3Pg, b11Magnitude, b11Angle;
    // Initial values: each transformer's ratio 1.0, and the load states from
    // their xp0.
    int ratios[3];
    int loadStates[3];
    int loadStartParameters[3];
};

void networkConstants(const NetworkFrameSlots& s, double* auxiliaries);
void networkParameterSection(const NetworkFrameSlots& s, const ModelCall& call);
void networkRatiosAtOne(const NetworkFrameSlots& s, double* auxiliaries);
void networkLoadStates(const NetworkFrameSlots& s, double* states, const double* parameters);

}  // namespace common
