// A model's sizes, as the block protocol asks for them.
#pragma once

#include "core/block_types.h"

namespace common {

struct ModelSizeSet {
    int states;
    int unknowns;
    int inputs;
    int outputs;
    int auxiliaries;
    int parameters;
    int relations;
};

inline void writeModelSizes(const ModelSizeSet& s, int* numStates, int* numUnknowns,
                            int* numInputs, int* numOutputs, int* numAuxiliaries,
                            int* numParameters, int* numRelations, int* reserved1, int* reserved2)
{
    *numStates = s.states;
    *numUnknowns = s.unknowns;
    *numInputs = s.inputs;
    *numOutputs = s.outputs;
    *numAuxiliaries = s.auxiliaries;
    *numParameters = s.parameters;
    *numRelations = s.relations;
    *reserved1 = 0;
    *reserved2 = 0;
}

// The driver's variant: the relation count twice (relations and crossing
// functions), no samples, no time events of the model's own.
inline DriverSizes sizesForDriver(const ModelSizeSet& s)
{
    return DriverSizes{s.states,     s.unknowns,  s.inputs,    s.outputs, s.auxiliaries,
                       s.parameters, s.relations, s.relations, 0,         0};
}

}  // namespace common
