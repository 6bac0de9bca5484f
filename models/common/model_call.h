// The vectors of the current model call, as a model's equations see them.
#pragma once

namespace common {

// A part that needs only some of the vectors may be handed a call with just those.
struct ModelCall {
    int* demandLevel = nullptr;
    int* levelDone = nullptr;
    double* time = nullptr;
    double* states = nullptr;
    double* inputs = nullptr;
    double* parameters = nullptr;
    double* derivatives = nullptr;
    double* outputs = nullptr;
    double* auxiliaries = nullptr;
    double* crossings = nullptr;
    int* errorCode = nullptr;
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
