// One block simulated on its own: its states are the system's states, its
// inputs the external inputs.
#pragma once

#include "block_instance.h"
#include "simulated_system.h"

// Presents one block to the integration loops as a whole system. The block's record and arrays
// hold the working state, while this class adds just a copy of the last major step's zero
// crossings, which later minor steps would otherwise overwrite. Call start before any step.
class SingleBlockSystem final : public SimulatedSystem {
public:
    explicit SingleBlockSystem(BlockInstance& block) : block_(block) {}

    int numStates() const override;
    int numCrossings() const override;
    int numInputs() const override;
    bool start(double t0, const SolverIndicators& solver) override;
    void setInputs(const std::vector<double>& inputs) override;
    bool majorStep(double t, double* x, bool crossings, bool& resetRequested) override;
    bool majorDerivatives(double* dx) override;
    bool minorOutputs(double t, const double* x) override;
    bool minorDerivatives(double t, const double* x, double* dx) override;
    bool minorCrossings(double t, const double* x, double* z) override;
    bool rowBefore(double t, const double* x, bool mayCall, std::vector<double>& values,
                   bool& have) override;
    // Empty until a major step has been asked for crossings.
    const std::vector<double>& lastCrossings() const override { return majorCrossings_; }
    bool pendingTimeEvent(double& distance, double& at) const override;
    void terminate() override;
    const char* errorStatus() const override { return block_.record.errorStatus; }
    void columnNames(std::vector<std::string>& names) const override;
    void currentRow(std::vector<double>& values) const override;
    void trace(const char* text) const override;

private:
    void setStates(double t, const double* x, int major);
    bool call(int method);

    // Not owned: the block must outlive this object.
    BlockInstance& block_;
    std::vector<double> majorCrossings_;
    // The time the distance in the last entry counts from.
    double majorCrossingTime_ = 0.0;
    // False until a major step has evaluated crossings, and again after one whose evaluation
    // failed.
    bool haveMajorCrossings_ = false;
};
