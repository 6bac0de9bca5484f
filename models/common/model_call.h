// The vectors of the current model call, as a model's equations see them.
#pragma once

namespace common {

struct ModelCall {
    int* demandLevel;
    int* levelDone;
    double* time;
    double* states;
    double* inputs;
    double* parameters;
    double* derivatives;
    double* outputs;
    double* auxiliaries;
    double* crossings;
    int* errorCode;
};

// Where a model keeps a value between evaluations: an output slot or an
// auxiliary slot.
struct VectorSlot {
    bool inOutputs;
    int slot;
};

inline double& slotValue(double* outputs, double* auxiliaries, VectorSlot s)
{
    return s.inOutputs ? outputs[s.slot] : auxiliaries[s.slot];
}

inline double& slotValue(const ModelCall& call, VectorSlot s)
{
    return slotValue(call.outputs, call.auxiliaries, s);
}

}  // namespace common
