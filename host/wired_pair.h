// The plant and the controller blocks wired to each other and simulated as
// one system: the controller's field voltages and tap positions feed the
// plant, the plant's generator and load-bus voltages feed the controller.
//
// The pair takes the external inputs of the whole model (shunt switching,
// load steps, tap set points, tie faults) in the whole model's order, and its
// results row is laid out like the whole model's: the plant's states, then
// the controller's, then the 27 outputs of the whole model (the plant's
// voltages, then every controller output).
//
// Order of calls. Minor steps: controller outputs (they depend only on its
// states and discrete state), then plant outputs, then derivatives or
// crossings of both. Major steps: controller outputs as a minor call (the
// field voltages and taps the plant sees before the event), then plant and
// controller event calls, repeated at the same time until the tap positions
// settle. The first major step starts the plant from the controller's start
// values (its Efd0 and pos0 parameters).
#pragma once

#include <string>
#include <vector>

#include "block_instance.h"
#include "simulated_system.h"

// Counts of the wiring.
enum : int {
    PairExternalInputs = 12,  // as the whole model's inputs
    PairOutputs = 27,         // as the whole model's outputs
    PairMaxRounds = 25,       // plant-controller rounds at one major step
};

// Checks that the two blocks have the port layouts the wiring needs.
bool checkPairBlocks(const BlockInstance& plant, const BlockInstance& controller,
                     std::string& error);

// Sets entry `index` of the whole model's parameter vector in the pair:
// 3..80 are the plant's 0..77, 81..116 the controller's 0..35; 0..2 are spare
// entries of the whole model that nothing reads. False when out of range.
bool setPairParameter(BlockInstance& plant, BlockInstance& controller, int index, double value);
// Length of the whole model's parameter vector.
constexpr int PairParameters = 117;

class WiredPairSystem final : public SimulatedSystem {
public:
    WiredPairSystem(BlockInstance& plant, BlockInstance& controller);

    int numStates() const override;
    int numCrossings() const override;
    int numInputs() const override { return PairExternalInputs; }
    bool start(double t0, const SolverIndicators& solver) override;
    void setInputs(const std::vector<double>& inputs) override;
    bool majorStep(double t, double* x, bool crossings, bool& resetRequested) override;
    bool majorDerivatives(double* dx) override;
    bool minorOutputs(double t, const double* x) override;
    bool minorDerivatives(double t, const double* x, double* dx) override;
    bool minorCrossings(double t, const double* x, double* z) override;
    bool rowBefore(double t, const double* x, bool mayCall, std::vector<double>& values,
                   bool& have) override;
    const std::vector<double>& lastCrossings() const override { return majorCrossings_; }
    bool pendingTimeEvent(double& distance, double& at) const override;
    void terminate() override;
    const char* errorStatus() const override;
    void columnNames(std::vector<std::string>& names) const override;
    void currentRow(std::vector<double>& values) const override;
    void trace(const char* text) const override;

private:
    void setStates(double t, const double* x, int major);
    void copyStates(double* x) const;
    void wirePlantInputs(const double* efd, const double* taps);
    void wirePlantInputsFromController();
    void wireControllerInputs();
    bool call(BlockInstance& block, int method, bool& reset);

    BlockInstance& plant_;
    BlockInstance& controller_;
    std::vector<double> external_;
    std::vector<double> majorCrossings_;
    double majorCrossingTime_ = 0.0;
    bool haveMajorCrossings_ = false;
    bool started_ = false;
    const char* failure_ = nullptr;
};
