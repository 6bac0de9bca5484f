/*
 * Fills the network's constants, parameter-dependent values and start values through each model's
 * slot tables, so one code serves different layouts; the parameter section has to run again after
 * a parameter change, because the slots hold copies.
 */
#include "network_frame.h"

#include "common/network_elements.h"

namespace common {

void networkConstants(const NetworkFrameSlots& s, double* w)
{
    for (int slot : s.ones) w[slot] = 1.0;
    for (int slot : s.twos) w[slot] = 2.0;
    for (int i = 0; i < s.busRecordZeroCount; ++i) w[s.busRecordZeros[i]] = 0.0;
}

void networkParameterSection(const NetworkFrameSlots& s, const ModelCall& call)
{
    const double* p = call.parameters;
    double* w = call.auxiliaries;
    for (int i = 0; i < 6; ++i) w[s.impedanceSlots[i]] = p[s.impedanceParameters[i]];
    // Voltages are stored less 1 in the real part: vsrc 1.05 at asrc 0 gives re 0.05 and im 0.
    const Phasor source = sourceVoltage(p[s.vsrc], p[s.asrc]);
    slotValue(call, s.b11va) = source.re;
    slotValue(call, s.b11vb) = source.im;
    slotValue(call, s.b11vaCopy) = source.re;
    slotValue(call, s.b11vbCopy) = source.im;
    slotValue(call, s.g2Pg) = p[s.g2Pm0];
    slotValue(call, s.g3Pg) = p[s.g3Pm0];
    slotValue(call, s.b11Magnitude) = busMagnitude(source);
    // atan2 wraps the angle: with a positive vsrc, asrc 4.0 comes back as about -2.283.
    slotValue(call, s.b11Angle) = busAngle(source);
}

void networkRatiosAtOne(const NetworkFrameSlots& s, double* w)
{
    for (int slot : s.ratios) w[slot] = 1.0;
}

void networkLoadStates(const NetworkFrameSlots& s, double* x, const double* p)
{
    for (int k = 0; k < 3; ++k) x[s.loadStates[k]] = p[s.loadStartParameters[k]];
}

}  // namespace common
