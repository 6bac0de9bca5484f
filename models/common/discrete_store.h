// A model's discrete variables: their pre() values, their commit after each
// pass and the initial discrete section.
#pragma once

namespace common {

// A discrete variable: its logged name, where its value lives and the
// parameter holding its start value (-1: starts at 0.0).
struct DiscreteVariable {
    const char* loggedName;
    bool inOutputs;  // output slot, else auxiliary slot
    int slot;
    int startParameter;
};

// The discrete variables in commit order, with their pre() values and the
// store of the initial discrete section (the first `count` entries used).
struct DiscreteSet {
    const DiscreteVariable* variables;
    int count;
    double* preValues;
    double* initialStore;
    int initialStoreLength;
};

// The discrete commit of the memory update: on an initial call every pre value
// takes its start value; in an event call it takes the current value, and a
// change raises discreteChanged (and is logged with LogEvents).
void commitDiscrete(const DiscreteSet& set, const double* parameters, const double* outputs,
                    const double* auxiliaries, int initial, int event);

// The initial discrete section, in two halves around the model's own start
// values: the store takes every current value, then the start parameters over
// them; the second half copies the store back.
void loadInitialStore(const DiscreteSet& set, const double* parameters, const double* outputs,
                      const double* auxiliaries);
void restoreInitialStore(const DiscreteSet& set, double* outputs, double* auxiliaries);

// Clears the initial store and the pre values.
void resetDiscrete(const DiscreteSet& set);

}  // namespace common
