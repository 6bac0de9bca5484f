// The plant block's interface vectors: every slot of the parameters, inputs,
// states, outputs and auxiliaries by name, the unknowns of the network system
// and the block's sizes.
//
// Quantities are per unit. A bus voltage is (1 + va) + j vb, a current
// ia + j ib in the stated branch direction. Bus Bk1 is the source (B11) or
// generator bus (B21: G2, B31: G3), Bk2 the tie bus, Bk3 the transformer
// high-voltage bus with shunt k, Bk4 the load bus behind transformer Tk.
#pragma once

#include "common/start_values.h"

namespace plant {

// Sizes.
enum : int {
    NumStates = 3,
    NumUnknowns = 18,
    NumInputs = 14,
    NumOutputs = 86,
    NumAuxiliaries = 77,
    NumParameters = 78,
    NumRelations = 0,
};

// PlantParameters: entry i is entry i + 3 of the whole model's parameter vector.
namespace P {
enum : int {
    Vsrc = 0,
    Asrc = 1,
    L11_R = 2,
    L11_X = 3,
    L12_R = 4,
    L12_X = 5,
    L13_R = 6,
    L13_X = 7,
    L21_R = 8,
    L21_X = 9,
    L22_R = 10,
    L22_X = 11,
    L23_R = 12,
    L23_X = 13,
    L31_R = 14,
    L31_X = 15,
    L32_R = 16,
    L32_X = 17,
    L33_R = 18,
    L33_X = 19,
    G2_reserved1 = 20,
    G2_reserved2 = 21,
    G2_reserved3 = 22,
    G2_xd = 23,
    G2_xq = 24,
    G2_reserved4 = 25,
    G2_reserved5 = 26,
    G2_Pm0 = 27,
    G3_reserved1 = 28,
    G3_reserved2 = 29,
    G3_reserved3 = 30,
    G3_xd = 31,
    G3_xq = 32,
    G3_reserved4 = 33,
    G3_reserved5 = 34,
    G3_Pm0 = 35,
    Load1_xp0 = 36,
    Load1_as = 37,
    Load1_at = 38,
    Load1_P0 = 39,
    Load1_Q0 = 40,
    Load1_Tp = 41,
    Load1_ShedStep = 42,
    Load2_xp0 = 43,
    Load2_as = 44,
    Load2_at = 45,
    Load2_P0 = 46,
    Load2_Q0 = 47,
    Load2_Tp = 48,
    Load2_ShedStep = 49,
    Load3_xp0 = 50,
    Load3_as = 51,
    Load3_at = 52,
    Load3_P0 = 53,
    Load3_Q0 = 54,
    Load3_Tp = 55,
    Load3_ShedStep = 56,
    T1_Imp_R = 57,
    T1_Imp_X = 58,
    T1_Tr_step = 59,
    T2_Imp_R = 60,
    T2_Imp_X = 61,
    T2_Tr_step = 62,
    T3_Imp_R = 63,
    T3_Imp_X = 64,
    T3_Tr_step = 65,
    Shunt1_G = 66,
    Shunt1_B = 67,
    Shunt2_G = 68,
    Shunt2_B = 69,
    Shunt3_G = 70,
    Shunt3_B = 71,
    Tie12_R = 72,
    Tie12_X = 73,
    Tie13_R = 74,
    Tie13_X = 75,
    Tie23_R = 76,
    Tie23_X = 77,
};
}  // namespace P

// Default parameter vector, in slot order.
inline constexpr double DefaultParameters[NumParameters] = {
    1.03, 0.0,                                  // Vsrc, Asrc
    0.0, 0.1, 0.0, 0.1, 0.0, 0.1,               // L11, L12, L13: R, X
    0.0, 0.1, 0.0, 0.1, 0.0, 0.1,               // L21, L22, L23
    0.0, 0.1, 0.0, 0.1, 0.0, 0.1,               // L31, L32, L33
    3.0, 1.0, 0.0, 0.8948, 0.84, 0.3, 7.0, 0.5, // G2: reserved1-3, xd, xq, reserved4-5, Pm0
    3.0, 1.0, 0.0, 0.8948, 0.84, 0.3, 7.0, 0.5, // G3
    0.0, 0.5, 2.0, 0.1, 0.02, 60.0, 0.1,        // Load1: xp0, as, at, P0, Q0, Tp, ShedStep
    0.0, 0.5, 2.0, 1.0, 0.4, 60.0, 0.1,         // Load2
    0.0, 0.5, 2.0, 1.3, 0.4, 60.0, 0.1,         // Load3
    0.0, 0.1, 0.02,                             // T1: Imp.R, Imp.X, Tr.step
    0.0, 0.1, 0.02,                             // T2
    0.0, 0.1, 0.02,                             // T3
    0.0, 0.2, 0.0, 0.2, 0.0, 0.2,               // Shunt1, Shunt2, Shunt3: G, B
    0.0, 0.8, 0.0, 1.6, 0.0, 0.8,               // Tie12, Tie13, Tie23: R, X
};

// PlantInputs.
namespace U {
enum : int {
    ShuntOn1 = 0,
    ShuntOn2 = 1,
    ShuntOn3 = 2,
    LoadStep1 = 3,
    LoadStep2 = 4,
    LoadStep3 = 5,
    TapPos1 = 6,
    TapPos2 = 7,
    TapPos3 = 8,
    Efd1 = 9,
    Efd2 = 10,
    faulted1 = 11,  // Tie12
    faulted2 = 12,  // Tie23
    faulted3 = 13,  // Tie13
};
}  // namespace U

// PlantStates: the load recovery states.
namespace X {
enum : int {
    Load1_xp = 0,
    Load2_xp = 1,
    Load3_xp = 2,
};
}  // namespace X

// PlantOutputs. Outputs 0-7 are the whole model's auxiliaries 75-82 and output
// 8 + i its auxiliary 85 + i.
namespace Y {
enum : int {
    Vload1 = 0,
    Vload2 = 1,
    Vload3 = 2,
    Vgen1 = 3,
    Vgen2 = 4,
    Vhigh1 = 5,
    Vhigh2 = 6,
    Vhigh3 = 7,
    B11va = 8,
    B11vb = 9,
    B12va = 10,
    B12vb = 11,
    B13va = 12,
    B13vb = 13,
    B14va = 14,
    B14vb = 15,
    B21va = 16,
    B21vb = 17,
    B22va = 18,
    B22vb = 19,
    B23va = 20,
    B23vb = 21,
    B24va = 22,
    B24vb = 23,
    B31va = 24,
    B31vb = 25,
    B32va = 26,
    B32vb = 27,
    B33va = 28,
    B33vb = 29,
    B34va = 30,
    B34vb = 31,
    Srcia = 32,   // source current, counted into the source
    Srcib = 33,
    G2ia = 34,    // generator currents, counted into the generator
    G2ib = 35,
    G3ia = 36,
    G3ib = 37,
    Load1ia = 38, // load currents, counted into the load
    Load1ib = 39,
    Load2ia = 40,
    Load2ib = 41,
    Load3ia = 42,
    Load3ib = 43,
    Shunt1ia = 44, // shunt currents, counted into the shunt
    Shunt1ib = 45,
    Shunt2ia = 46,
    Shunt2ib = 47,
    Shunt3ia = 48,
    Shunt3ib = 49,
    Tie12ia = 50,
    Tie12ib = 51,
    Tie13ia = 52,
    Tie13ib = 53,
    Tie23ia = 54,
    Tie23ib = 55,
    L11ia = 56,
    L11ib = 57,
    L12ia = 58,
    L12ib = 59,
    L13ia = 60,
    L13ib = 61,
    L11iaCopy = 62,
    L21ib = 63,
    L22ia = 64,
    L22ib = 65,
    L23ia = 66,
    L23ib = 67,
    L31ia = 68,
    L31ib = 69,
    L32ia = 70,
    L32ib = 71,
    L33ia = 72,
    L33ib = 73,
    Psrc = 74,
    Qsrc = 75,
    G2Pg = 76,
    G2Qg = 77,
    G3Pg = 78,
    G3Qg = 79,
    Load1Pl = 80,
    Load1Ql = 81,
    Load2Pl = 82,
    Load2Ql = 83,
    Load3Pl = 84,
    Load3Ql = 85,
};
}  // namespace Y

// PlantAuxiliaries. Slots 0-74 are the whole model's auxiliaries 0-74, slots
// 75 and 76 its auxiliaries 83 and 84. A bus record is two constant zeros,
// the magnitude (where no other slot holds it) and the angle.
namespace W {
enum : int {
    B11va = 0,
    B11vb = 1,
    B11Zero1 = 2,
    B11Zero2 = 3,
    B11Magnitude = 4,
    B11Angle = 5,
    B14Zero1 = 6,
    B14Zero2 = 7,
    B14Angle = 8,
    B12Zero1 = 9,
    B12Zero2 = 10,
    B12Magnitude = 11,
    B12Angle = 12,
    B13Zero1 = 13,
    B13Zero2 = 14,
    B13Angle = 15,
    B21Zero1 = 16,
    B21Zero2 = 17,
    B21Magnitude = 18,
    B21Angle = 19,
    B22Zero1 = 20,
    B22Zero2 = 21,
    B22Magnitude = 22,
    B22Angle = 23,
    B23Zero1 = 24,
    B23Zero2 = 25,
    B23Angle = 26,
    B24Zero1 = 27,
    B24Zero2 = 28,
    B24Angle = 29,
    B31Zero1 = 30,
    B31Zero2 = 31,
    B31Magnitude = 32,
    B31Angle = 33,
    B32Zero1 = 34,
    B32Zero2 = 35,
    B32Magnitude = 36,
    B32Angle = 37,
    B33Zero1 = 38,
    B33Zero2 = 39,
    B33Angle = 40,
    B34Zero1 = 41,
    B34Zero2 = 42,
    B34Angle = 43,
    L21ia = 44,        // L21.T1.ia
    Load1V = 45,
    Load2V = 46,
    Load3V = 47,
    T1va = 48,         // T1.Tr.T1.va: internal node of T1
    T1vb = 49,
    T1n = 50,          // T1.Tr.n: ratio
    T1One = 51,
    T1ia = 52,         // primary current
    T1ib = 53,
    T1R = 54,          // copies of T1.Imp.R, T1.Imp.X
    T1X = 55,
    T2va = 56,
    T2vb = 57,
    T2n = 58,
    T2One = 59,
    T2ia = 60,
    T2ib = 61,
    T2R = 62,
    T2X = 63,
    T3va = 64,
    T3vb = 65,
    T3n = 66,
    T3One = 67,
    T3ia = 68,
    T3ib = 69,
    T3R = 70,
    T3X = 71,
    Two1 = 72,
    Two2 = 73,
    Two3 = 74,
    TotalLoadP = 75,
    TotalLoadQ = 76,
};
}  // namespace W

// The 24 constant zeros of the bus records.
namespace W {
inline constexpr int BusRecordZeros[24] = {
    W::B11Zero1, W::B11Zero2, W::B14Zero1, W::B14Zero2, W::B12Zero1, W::B12Zero2,
    W::B13Zero1, W::B13Zero2, W::B21Zero1, W::B21Zero2, W::B22Zero1, W::B22Zero2,
    W::B23Zero1, W::B23Zero2, W::B24Zero1, W::B24Zero2, W::B31Zero1, W::B31Zero2,
    W::B32Zero1, W::B32Zero2, W::B33Zero1, W::B33Zero2, W::B34Zero1, W::B34Zero2,
};
}  // namespace W

// Positions of the network system's unknowns, in the order the solver sees them.
enum : int {
    N_T1vb = 0,
    N_Tie12ib = 1,
    N_L21ib = 2,
    N_T2va = 3,
    N_T2vb = 4,
    N_Tie23ib = 5,
    N_L31ib = 6,
    N_T3va = 7,
    N_T3vb = 8,
    N_Tie13ib = 9,
    N_Tie13ia = 10,
    N_L31ia = 11,
    N_Tie23ia = 12,
    N_L21ia = 13,
    N_Tie12ia = 14,
    N_L11ia = 15,
    N_L11ib = 16,
    N_T1va = 17,
};

// Each unknown's name for the solver and where it lives between evaluations.
using UnknownSlot = common::NetworkUnknown;

inline constexpr UnknownSlot NetworkUnknowns[NumUnknowns] = {
    {"T1.Tr.T1.vb", {false, W::T1vb}}, {"Tie12ib", {true, Y::Tie12ib}},
    {"L21ib", {true, Y::L21ib}},       {"T2.Tr.T1.va", {false, W::T2va}},
    {"T2.Tr.T1.vb", {false, W::T2vb}}, {"Tie23ib", {true, Y::Tie23ib}},
    {"L31ib", {true, Y::L31ib}},       {"T3.Tr.T1.va", {false, W::T3va}},
    {"T3.Tr.T1.vb", {false, W::T3vb}}, {"Tie13ib", {true, Y::Tie13ib}},
    {"Tie13ia", {true, Y::Tie13ia}},   {"L31ia", {true, Y::L31ia}},
    {"Tie23ia", {true, Y::Tie23ia}},   {"L21.T1.ia", {false, W::L21ia}},
    {"Tie12ia", {true, Y::Tie12ia}},   {"L11ia", {true, Y::L11ia}},
    {"L11ib", {true, Y::L11ib}},       {"T1.Tr.T1.va", {false, W::T1va}},
};

// The unknowns of each area (a tie current belongs to both areas it joins).
inline constexpr int Area1Unknowns[8] = {N_T1vb,    N_Tie12ib, N_Tie13ib, N_Tie13ia,
                                          N_Tie12ia, N_L11ia,   N_L11ib,   N_T1va};
inline constexpr int Area2Unknowns[8] = {N_Tie12ib, N_L21ib,   N_T2va,  N_T2vb,
                                          N_Tie23ib, N_Tie23ia, N_L21ia, N_Tie12ia};
inline constexpr int Area3Unknowns[8] = {N_Tie23ib, N_L31ib, N_T3va,  N_T3vb,
                                          N_Tie13ib, N_Tie13ia, N_L31ia, N_Tie23ia};

// Residual positions.
enum : int {
    R_Tie12Im = 0,
    R_FieldG2 = 1,
    R_Tie23Im = 2,
    R_FieldG3 = 3,
    R_Tie13Im = 4,
    R_Tie13Re = 5,
    R_L31Im = 6,
    R_PowerG3 = 7,
    R_L32Re = 8,
    R_Tie23Re = 9,
    R_L21Im = 10,
    R_PowerG2 = 11,
    R_L22Re = 12,
    R_Tie12Re = 13,
    R_L11Re = 14,
    R_L11Im = 15,
    R_L12Im = 16,
    R_L12Re = 17,
};

}  // namespace plant
