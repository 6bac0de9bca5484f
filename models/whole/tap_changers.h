// The three on-load tap-changer controllers: their level-1 logic in
// evaluateModel, their idle logic and outputs in evaluateEquations, and the
// dead-band relations and copies of level 3.
#pragma once

#include "whole_call.h"

namespace whole {

// Level 1 of evaluateModel: wait, timer, action, pos and the transformer
// ratio of tap changer k.
void tapChanger(const WholeCall& call, int k);

// Level 1 of evaluateEquations, after the network outputs: Y[10..26] with the
// idle logic of the three tap changers.
void writeControllerOutputs(const WholeCall& call);

// Level 3: the dead-band relations (k = 3, 2, 1) and the copies of the tap
// changers' discrete values.
void tapChangerLevelThree(const WholeCall& call);

}  // namespace whole
