// The plant and the controller blocks wired to each other.
#include "wired_pair.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Writes a's values, then b's, into out.
void joinVectors(const std::vector<double>& a, const std::vector<double>& b, double* out)
{
    // The caller supplies room for a.size() + b.size() values: nothing here checks the length of
    // out. An empty vector simply contributes nothing.
    std::copy(a.begin(), a.end(), out);
    std::copy(b.begin(), b.end(), out + a.size());
}

// Port layouts of the two blocks.
namespace plant {
// The inputs are 3 + 3 + 3 + 2 + 3 = 14, without gaps. Each constant below is the index of a
// group's first element, and the loops add k or m to it.
constexpr int NumInputs = 14;
constexpr int MinOutputs = 8;
constexpr int NumParameters = 78;
constexpr int ShuntOn = 0;   // 3 inputs
constexpr int LoadStep = 3;  // 3 inputs
constexpr int TapPos = 6;    // 3 inputs
constexpr int Efd = 9;       // 2 inputs
constexpr int Faulted = 11;  // 3 inputs
constexpr int Vload = 0;     // 3 outputs
constexpr int Vgen = 3;      // 2 outputs
constexpr int WholeOutputs = 8;  // outputs 0..7 are the whole model's 0..7
}  // namespace plant

namespace controller {
constexpr int NumInputs = 11;
constexpr int NumOutputs = 19;
constexpr int NumParameters = 36;
constexpr int Vgen = 0;     // 2 inputs
constexpr int Vload = 2;    // 3 inputs
constexpr int TapVref = 8;  // 3 inputs
// tEfd (outputs 0 and 1) and TapPos (outputs 2 to 4) must stay adjacent and first: majorStep
// copies and compares these five values as one block starting at output 0.
constexpr int tEfd = 0;     // 2 outputs
constexpr int TapPos = 2;   // 3 outputs
constexpr int Efd0 = 0;     // 2 parameters
constexpr int pos0 = 21;    // 3 parameters
}  // namespace controller

// The whole model's inputs.
namespace external {
constexpr int ShuntOn = 0;
constexpr int LoadStep = 3;
constexpr int TapVref = 6;
constexpr int Faulted = 9;
}  // namespace external

// The whole model's parameter vector: 3 spare entries, the plant's, the
// controller's.
constexpr int PlantParameterOffset = 3;
// 3 + 78 plant parameters, so whole index 81 is the controller's parameter 0.
constexpr int ControllerParameterOffset = 81;

}  // namespace

// The wiring indexes ports and start parameters with the constants above and has no bounds checks
// of its own, so it relies on blocks that pass here. The plant may have more than 8 outputs; every
// other count must match exactly. error is written only on failure.
bool checkPairBlocks(const BlockInstance& p, const BlockInstance& c, std::string& error)
{
    const HostBlockSizes& ps = p.record.sizes;
    const HostBlockSizes& cs = c.record.sizes;
    if (ps.numInputs != plant::NumInputs || ps.numOutputs < plant::MinOutputs ||
        p.parameters.size() != static_cast<std::size_t>(plant::NumParameters)) {
        error = "the plant library does not have the plant block's ports (14 inputs, "
                "at least 8 outputs, 78 parameters)";
        return false;
    }
    if (cs.numInputs != controller::NumInputs || cs.numOutputs != controller::NumOutputs ||
        c.parameters.size() != static_cast<std::size_t>(controller::NumParameters)) {
        error = "the controller library does not have the controller block's ports (11 inputs, "
                "19 outputs, 36 parameters)";
        return false;
    }
    return true;
}

// Maps an index of the whole parameter vector to the block that owns it: 3 is the plant's 0, 80
// its 77, 81 the controller's 0. The spare indices 0 to 2 are accepted and change nothing; only an
// index out of range gives false.
bool setPairParameter(BlockInstance& p, BlockInstance& c, int index, double value)
{
    if (index < 0 || index >= PairParameters) return false;
    if (index >= ControllerParameterOffset)
        c.parameters[static_cast<std::size_t>(index - ControllerParameterOffset)] = value;
    else if (index >= PlantParameterOffset)
        p.parameters[static_cast<std::size_t>(index - PlantParameterOffset)] = value;
    return true;
}

WiredPairSystem::WiredPairSystem(BlockInstance& plantBlock, BlockInstance& controllerBlock)
    : plant_(plantBlock), controller_(controllerBlock), external_(PairExternalInputs, 0.0)
{
    // A label the caller has already set is kept.
    if (plant_.label.empty()) plant_.label = "plant";
    if (controller_.label.empty()) controller_.label = "controller";
}

// Every state vector passed in or out has this length, the plant's states first and then the
// controller's.
int WiredPairSystem::numStates() const
{
    return static_cast<int>(plant_.states.size() + controller_.states.size());
}

int WiredPairSystem::numCrossings() const
{
    return static_cast<int>(plant_.zeroCrossings.size() + controller_.zeroCrossings.size());
}

// Runs one method of one block. The block's reset request is cleared before and after, so it
// counts for this call alone, while reset is only ever raised, which lets a caller gather requests
// over several calls. Success means no error status on the block after the call.
bool WiredPairSystem::call(BlockInstance& block, int method, bool& reset)
{
    block.record.solverResetRequest = 0;
    callBlock(block, method);
    if (block.record.solverResetRequest) reset = true;
    block.record.solverResetRequest = 0;
    return block.record.errorStatus == nullptr;
}

// A block's own error comes before failure_, which majorStep sets when the pair does not settle.
const char* WiredPairSystem::errorStatus() const
{
    if (plant_.record.errorStatus) return plant_.record.errorStatus;
    if (controller_.record.errorStatus) return controller_.record.errorStatus;
    return failure_;
}

// Splits x between the blocks and gives both the same time and step kind. Their outputs still
// belong to the earlier call until HostOutputs runs.
void WiredPairSystem::setStates(double t, const double* x, int major)
{
    const std::size_t np = plant_.states.size();
    for (BlockInstance* b : {&plant_, &controller_}) {
        b->record.time = t;
        b->record.majorTimeStep = major;
    }
    std::copy(x, x + np, plant_.states.begin());
    std::copy(x + np, x + np + controller_.states.size(), controller_.states.begin());
}

void WiredPairSystem::copyStates(double* x) const
{
    joinVectors(plant_.states, controller_.states, x);
}

void WiredPairSystem::wirePlantInputs(const double* efd, const double* taps)
{
    for (int k = 0; k < 3; ++k) plant_.inputs[plant::TapPos + k] = taps[k];
    for (int m = 0; m < 2; ++m) plant_.inputs[plant::Efd + m] = efd[m];
}

void WiredPairSystem::wirePlantInputsFromController()
{
    wirePlantInputs(&controller_.outputs[controller::tEfd], &controller_.outputs[controller::TapPos]);
}

// Call this after the plant's HostOutputs, as it copies whatever outputs the plant holds.
void WiredPairSystem::wireControllerInputs()
{
    for (int m = 0; m < 2; ++m)
        controller_.inputs[controller::Vgen + m] = plant_.outputs[plant::Vgen + m];
    for (int k = 0; k < 3; ++k)
        controller_.inputs[controller::Vload + k] = plant_.outputs[plant::Vload + k];
}

// Initialises both blocks without wiring them; the first majorStep does that. Reset requests made
// here are dropped.
bool WiredPairSystem::start(double t0, const SolverIndicators& solver)
{
    bool reset = false;
    for (BlockInstance* b : {&plant_, &controller_}) {
        HostBlock& r = b->record;
        r.variableStepSolver = solver.variableStep;
        r.solverIndicator = solver.indicator;
        r.solverName = solver.name;
        r.time = t0;
        r.majorTimeStep = 1;
        if (!call(*b, HostInitializeSampleTimes, reset)) return false;
        if (!call(*b, HostInitializeConditions, reset)) return false;
    }
    started_ = false;
    return true;
}

void WiredPairSystem::setInputs(const std::vector<double>& inputs)
{
    // A short vector is filled up with zeros and extra values are ignored.
    for (std::size_t i = 0; i < external_.size(); ++i)
        external_[i] = i < inputs.size() ? inputs[i] : 0.0;
    for (int k = 0; k < 3; ++k) {
        plant_.inputs[plant::ShuntOn + k] = external_[external::ShuntOn + k];
        plant_.inputs[plant::LoadStep + k] = external_[external::LoadStep + k];
        plant_.inputs[plant::Faulted + k] = external_[external::Faulted + k];
        controller_.inputs[controller::TapVref + k] = external_[external::TapVref + k];
    }
    // The outputs were computed with the old inputs. Without this, rowBefore could take them as
    // current, since time and states may be unchanged.
    plant_.outputsCurrent = false;
    controller_.outputsCurrent = false;
}

// Repeats plant and controller at one instant until the five values fed back to the plant stop
// changing, then saves the crossings. x is read on entry and rewritten with the states the blocks
// end with, so the caller can detect a change.
bool WiredPairSystem::majorStep(double t, double* x, bool crossings, bool& resetRequested)
{
    resetRequested = false;
    setStates(t, x, 1);

    // What the plant sees first: the controller's start values at the first
    // major step, otherwise its outputs before the event.
    double seen[5];
    if (!started_) {
        for (int m = 0; m < 2; ++m) seen[m] = controller_.parameters[controller::Efd0 + m];
        for (int k = 0; k < 3; ++k) seen[2 + k] = controller_.parameters[controller::pos0 + k];
    } else {
        // Evaluated as a minor step, to obtain the outputs at the new states before any update at
        // this instant. The flag must be back at 1 before the rounds begin.
        controller_.record.majorTimeStep = 0;
        if (!call(controller_, HostOutputs, resetRequested)) return false;
        controller_.record.majorTimeStep = 1;
        std::memcpy(seen, &controller_.outputs[0], sizeof seen);
    }

    // Plant then controller, until the controller's field voltages and taps
    // are those the plant was given.
    bool settled = false;
    int round = 0;
    // HostUpdate runs for both blocks in every round. If a tap goes from 0 to 1 in round 1, the
    // plant has still seen 0, so round 2 gives it 1; if the controller then returns 1 again, the
    // pair has settled after 2 rounds.
    while (!settled && round < PairMaxRounds) {
        ++round;
        wirePlantInputs(&seen[0], &seen[2]);
        if (!call(plant_, HostOutputs, resetRequested) || !call(plant_, HostUpdate, resetRequested))
            return false;
        wireControllerInputs();
        if (!call(controller_, HostOutputs, resetRequested) ||
            !call(controller_, HostUpdate, resetRequested))
            return false;
        // The comparison is bitwise, with no tolerance: a difference in the last digit costs
        // another round, and 0.0 differs from -0.0.
        settled = std::memcmp(seen, &controller_.outputs[0], sizeof seen) == 0;
        std::memcpy(seen, &controller_.outputs[0], sizeof seen);
    }
    started_ = true;
    copyStates(x);
    if (!settled) {
        failure_ = "the plant and the controller did not settle at one instant (tap positions "
                   "or field voltages kept changing)";
        return false;
    }
    if (round > 1) {
        char text[96];
        std::snprintf(text, sizeof text, "pair settled after %d rounds t=%.17g", round, t);
        trace(text);
    }

    if (crossings) {
        if (!call(plant_, HostZeroCrossings, resetRequested) ||
            !call(controller_, HostZeroCrossings, resetRequested))
            return false;
        // A copy is kept because later minor crossing calls overwrite the blocks' vectors, while
        // pendingTimeEvent needs the values of the major step together with its time.
        majorCrossings_ = plant_.zeroCrossings;
        majorCrossings_.insert(majorCrossings_.end(), controller_.zeroCrossings.begin(),
                               controller_.zeroCrossings.end());
        majorCrossingTime_ = t;
        haveMajorCrossings_ = true;
    }
    return true;
}

// Sets neither time nor states and wires nothing: it uses what the blocks hold, so it belongs
// directly after a majorStep, before any minor call.
bool WiredPairSystem::majorDerivatives(double* dx)
{
    bool reset = false;
    for (BlockInstance* b : {&plant_, &controller_}) b->record.majorTimeStep = 1;
    if (!call(controller_, HostDerivatives, reset) || !call(plant_, HostDerivatives, reset))
        return false;
    joinVectors(plant_.derivatives, controller_.derivatives, dx);
    return true;
}

// One pass, without iteration or updates. The controller runs first, on the inputs it already
// holds, because the plant needs its field voltages and taps; its own inputs are refreshed last,
// ready for the derivatives or crossings that follow.
bool WiredPairSystem::minorOutputs(double t, const double* x)
{
    bool reset = false;
    setStates(t, x, 0);
    if (!call(controller_, HostOutputs, reset)) return false;
    wirePlantInputsFromController();
    if (!call(plant_, HostOutputs, reset)) return false;
    wireControllerInputs();
    return true;
}

// The outputs come first because they set the states and the wiring at t. On failure dx is left
// unwritten.
bool WiredPairSystem::minorDerivatives(double t, const double* x, double* dx)
{
    bool reset = false;
    if (!minorOutputs(t, x)) return false;
    if (!call(controller_, HostDerivatives, reset) || !call(plant_, HostDerivatives, reset))
        return false;
    joinVectors(plant_.derivatives, controller_.derivatives, dx);
    return true;
}

bool WiredPairSystem::minorCrossings(double t, const double* x, double* z)
{
    bool reset = false;
    if (!minorOutputs(t, x)) return false;
    if (!call(plant_, HostZeroCrossings, reset) || !call(controller_, HostZeroCrossings, reset))
        return false;
    joinVectors(plant_.zeroCrossings, controller_.zeroCrossings, z);
    return true;
}

// Gives the row at t and x before a major step changes it. False means a block failed; true with
// have false means the row would need a call that mayCall forbids.
bool WiredPairSystem::rowBefore(double t, const double* x, bool mayCall,
                                std::vector<double>& values, bool& have)
{
    have = false;
    const std::size_t np = plant_.states.size(), nc = controller_.states.size();
    // Reuse requires both blocks' outputs to describe t and their states to equal x bit for bit.
    // The size tests keep memcmp away from the data pointer of an empty vector.
    bool current = outputsDescribe(plant_, t) && outputsDescribe(controller_, t) &&
                   (np == 0 || std::memcmp(plant_.states.data(), x, sizeof(double) * np) == 0) &&
                   (nc == 0 ||
                    std::memcmp(controller_.states.data(), x + np, sizeof(double) * nc) == 0);
    if (!current) {
        if (!mayCall) return true;
        if (!minorOutputs(t, x)) return false;
    }
    currentRow(values);
    have = true;
    return true;
}

// Reports the smaller of the two distances, measured from the last major step that evaluated
// crossings. With 0.4 from the plant and 0.25 from the controller at t = 2, distance is 0.25 and
// at is 2, so the event lies at 2.25.
bool WiredPairSystem::pendingTimeEvent(double& distance, double& at) const
{
    if (!haveMajorCrossings_) return false;
    // Each block's last crossing is the distance to its next time event.
    const std::size_t np = plant_.zeroCrossings.size();
    const std::size_t nc = controller_.zeroCrossings.size();
    if (np == 0 && nc == 0) return false;
    // The plant's values come first in the joined vector, so its last one is at np - 1 and the
    // controller's is at the back.
    if (np > 0) distance = majorCrossings_[np - 1];
    if (nc > 0 && (np == 0 || majorCrossings_.back() < distance)) distance = majorCrossings_.back();
    at = majorCrossingTime_;
    return true;
}

// Both blocks are terminated even after a failure. An earlier error is put back afterwards, so it
// wins over one raised while terminating.
void WiredPairSystem::terminate()
{
    for (BlockInstance* b : {&plant_, &controller_}) {
        const char* status = b->record.errorStatus;
        b->record.errorStatus = nullptr;
        callBlock(*b, HostTerminate);
        if (status) b->record.errorStatus = status;
    }
}

// The names must follow the order and number of currentRow's values: all states, then 8 plant and
// 19 controller outputs, so y[8] is the controller's output 0.
void WiredPairSystem::columnNames(std::vector<std::string>& names) const
{
    names.clear();
    const std::size_t n = plant_.states.size() + controller_.states.size();
    for (std::size_t i = 0; i < n; ++i) names.push_back("x[" + std::to_string(i) + "]");
    for (int i = 0; i < PairOutputs; ++i) names.push_back("y[" + std::to_string(i) + "]");
}

void WiredPairSystem::currentRow(std::vector<double>& values) const
{
    values.clear();
    values.insert(values.end(), plant_.states.begin(), plant_.states.end());
    values.insert(values.end(), controller_.states.begin(), controller_.states.end());
    // Plant outputs beyond the first 8 are left out, which keeps the row's width the same for a
    // plant that has more.
    values.insert(values.end(), plant_.outputs.begin(), plant_.outputs.begin() + plant::WholeOutputs);
    values.insert(values.end(), controller_.outputs.begin(), controller_.outputs.end());
}

void WiredPairSystem::trace(const char* text) const
{
    // The pair has no trace of its own: its lines go to the plant's, and nowhere when that is
    // null.
    if (plant_.trace) std::fprintf(plant_.trace, "[pair] %s\n", text);
}
