// The plant block's interface vectors: every slot of the parameters, inputs,
// states, outputs and auxiliaries by name, the unknowns of the network system
// and the block's sizes.
//
// Slots are named as the whole model's (whole_slots.h): a variable by its
// name in the model with "." as "_" (T1_Imp_R for T1.Imp.R), an element k of
// an array variable by a helper of its subscript, counted from 1 as in the
// model (Vgen(1) for Vgen[1]).
//
// Quantities are per unit. A bus voltage is (1 + va) + j vb, a current
// ia + j ib in the stated branch direction. Bus Bk1 is the source (B11) or
// generator bus (B21: G2, B31: G3), Bk2 the tie bus, Bk3 the transformer
// high-voltage bus with shunt k, Bk4 the load bus behind transformer Tk.
#pragma once

#include "common/network_slots.h"
#include "common/start_values.h"

namespace plant {

// Sizes.
inline constexpr int NumStates = 3;
inline constexpr int NumUnknowns = 18;
inline constexpr int NumInputs = 14;
inline constexpr int NumOutputs = 86;
inline constexpr int NumAuxiliaries = 77;
inline constexpr int NumParameters = 78;
inline constexpr int NumRelations = 0;

// PlantParameters: entry i is entry i + 3 of the whole model's parameter vector.
namespace P {
inline constexpr int Vsrc = 0;
inline constexpr int Asrc = 1;
inline constexpr int L11_R = 2;
inline constexpr int L11_X = 3;
inline constexpr int L12_R = 4;
inline constexpr int L12_X = 5;
inline constexpr int L13_R = 6;
inline constexpr int L13_X = 7;
inline constexpr int L21_R = 8;
inline constexpr int L21_X = 9;
inline constexpr int L22_R = 10;
inline constexpr int L22_X = 11;
inline constexpr int L23_R = 12;
inline constexpr int L23_X = 13;
inline constexpr int L31_R = 14;
inline constexpr int L31_X = 15;
inline constexpr int L32_R = 16;
inline constexpr int L32_X = 17;
inline constexpr int L33_R = 18;
inline constexpr int L33_X = 19;
inline constexpr int G2_reserved1 = 20;
inline constexpr int G2_reserved2 = 21;
inline constexpr int G2_reserved3 = 22;
inline constexpr int G2_xd = 23;
inline constexpr int G2_xq = 24;
inline constexpr int G2_reserved4 = 25;
inline constexpr int G2_reserved5 = 26;
inline constexpr int G2_Pm0 = 27;
inline constexpr int G3_reserved1 = 28;
inline constexpr int G3_reserved2 = 29;
inline constexpr int G3_reserved3 = 30;
inline constexpr int G3_xd = 31;
inline constexpr int G3_xq = 32;
inline constexpr int G3_reserved4 = 33;
inline constexpr int G3_reserved5 = 34;
inline constexpr int G3_Pm0 = 35;
inline constexpr int Load1_xp0 = 36;
inline constexpr int Load1_as = 37;
inline constexpr int Load1_at = 38;
inline constexpr int Load1_P0 = 39;
inline constexpr int Load1_Q0 = 40;
inline constexpr int Load1_Tp = 41;
inline constexpr int Load1_ShedStep = 42;
inline constexpr int Load2_xp0 = 43;
inline constexpr int Load2_as = 44;
inline constexpr int Load2_at = 45;
inline constexpr int Load2_P0 = 46;
inline constexpr int Load2_Q0 = 47;
inline constexpr int Load2_Tp = 48;
inline constexpr int Load2_ShedStep = 49;
inline constexpr int Load3_xp0 = 50;
inline constexpr int Load3_as = 51;
inline constexpr int Load3_at = 52;
inline constexpr int Load3_P0 = 53;
inline constexpr int Load3_Q0 = 54;
inline constexpr int Load3_Tp = 55;
inline constexpr int Load3_ShedStep = 56;
inline constexpr int T1_Imp_R = 57;
inline constexpr int T1_Imp_X = 58;
inline constexpr int T1_Tr_step = 59;
inline constexpr int T2_Imp_R = 60;
inline constexpr int T2_Imp_X = 61;
inline constexpr int T2_Tr_step = 62;
inline constexpr int T3_Imp_R = 63;
inline constexpr int T3_Imp_X = 64;
inline constexpr int T3_Tr_step = 65;
inline constexpr int Shunt1_G = 66;
inline constexpr int Shunt1_B = 67;
inline constexpr int Shunt2_G = 68;
inline constexpr int Shunt2_B = 69;
inline constexpr int Shunt3_G = 70;
inline constexpr int Shunt3_B = 71;
inline constexpr int Tie12_R = 72;
inline constexpr int Tie12_X = 73;
inline constexpr int Tie13_R = 74;
inline constexpr int Tie13_X = 75;
inline constexpr int Tie23_R = 76;
inline constexpr int Tie23_X = 77;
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
constexpr int ShuntOn(int k) { return k - 1; }   // ShuntOn[k]
constexpr int LoadStep(int k) { return 2 + k; }  // LoadStep[k]
constexpr int TapPos(int k) { return 5 + k; }    // TapPos[k]
constexpr int Efd(int m) { return 8 + m; }       // Efd[m]
constexpr int faulted(int m) { return 10 + m; }  // faulted[m] (Tie12, Tie23, Tie13)
inline constexpr int faulted_Tie12 = 11;         // faulted[1]
inline constexpr int faulted_Tie23 = 12;         // faulted[2]
inline constexpr int faulted_Tie13 = 13;         // faulted[3]
}  // namespace U

// PlantStates: the load recovery states.
namespace X {
inline constexpr int Load1_xp = 0;
inline constexpr int Load2_xp = 1;
inline constexpr int Load3_xp = 2;
}  // namespace X

// PlantOutputs. Outputs 0-7 are the whole model's auxiliaries 75-82 and output
// 8 + i its auxiliary 85 + i.
namespace Y {
constexpr int Vload(int k) { return k - 1; }  // Vload[k]
constexpr int Vgen(int m) { return 2 + m; }   // Vgen[m]
constexpr int Vhigh(int k) { return 4 + k; }  // Vhigh[k]
inline constexpr int B11va = 8;
inline constexpr int B11vb = 9;
inline constexpr int B12va = 10;
inline constexpr int B12vb = 11;
inline constexpr int B13va = 12;
inline constexpr int B13vb = 13;
inline constexpr int B14va = 14;
inline constexpr int B14vb = 15;
inline constexpr int B21va = 16;
inline constexpr int B21vb = 17;
inline constexpr int B22va = 18;
inline constexpr int B22vb = 19;
inline constexpr int B23va = 20;
inline constexpr int B23vb = 21;
inline constexpr int B24va = 22;
inline constexpr int B24vb = 23;
inline constexpr int B31va = 24;
inline constexpr int B31vb = 25;
inline constexpr int B32va = 26;
inline constexpr int B32vb = 27;
inline constexpr int B33va = 28;
inline constexpr int B33vb = 29;
inline constexpr int B34va = 30;
inline constexpr int B34vb = 31;
inline constexpr int Srcia = 32;  // source current, counted into the source
inline constexpr int Srcib = 33;
inline constexpr int G2ia = 34;  // generator currents, counted into the generator
inline constexpr int G2ib = 35;
inline constexpr int G3ia = 36;
inline constexpr int G3ib = 37;
inline constexpr int Load1ia = 38;  // load currents, counted into the load
inline constexpr int Load1ib = 39;
inline constexpr int Load2ia = 40;
inline constexpr int Load2ib = 41;
inline constexpr int Load3ia = 42;
inline constexpr int Load3ib = 43;
inline constexpr int Shunt1ia = 44;  // shunt currents, counted into the shunt
inline constexpr int Shunt1ib = 45;
inline constexpr int Shunt2ia = 46;
inline constexpr int Shunt2ib = 47;
inline constexpr int Shunt3ia = 48;
inline constexpr int Shunt3ib = 49;
inline constexpr int Tie12ia = 50;
inline constexpr int Tie12ib = 51;
inline constexpr int Tie13ia = 52;
inline constexpr int Tie13ib = 53;
inline constexpr int Tie23ia = 54;
inline constexpr int Tie23ib = 55;
inline constexpr int L11ia = 56;
inline constexpr int L11ib = 57;
inline constexpr int L12ia = 58;
inline constexpr int L12ib = 59;
inline constexpr int L13ia = 60;
inline constexpr int L13ib = 61;
inline constexpr int L11ia_copy = 62;
inline constexpr int L21ib = 63;
inline constexpr int L22ia = 64;
inline constexpr int L22ib = 65;
inline constexpr int L23ia = 66;
inline constexpr int L23ib = 67;
inline constexpr int L31ia = 68;
inline constexpr int L31ib = 69;
inline constexpr int L32ia = 70;
inline constexpr int L32ib = 71;
inline constexpr int L33ia = 72;
inline constexpr int L33ib = 73;
inline constexpr int Psrc = 74;
inline constexpr int Qsrc = 75;
inline constexpr int G2Pg = 76;
inline constexpr int G2Qg = 77;
inline constexpr int G3Pg = 78;
inline constexpr int G3Qg = 79;
inline constexpr int Load1Pl = 80;
inline constexpr int Load1Ql = 81;
inline constexpr int Load2Pl = 82;
inline constexpr int Load2Ql = 83;
inline constexpr int Load3Pl = 84;
inline constexpr int Load3Ql = 85;
}  // namespace Y

// PlantAuxiliaries. Slots 0-74 are the whole model's auxiliaries 0-74, slots
// 75 and 76 its auxiliaries 83 and 84. A bus record is two constant zeros,
// the magnitude (where no other slot holds it) and the angle.
namespace W {
using namespace common::NetworkW;
inline constexpr int TotalLoadP = 75;
inline constexpr int TotalLoadQ = 76;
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
    {"T1.Tr.T1.vb", {false, W::T1_Tr_T1_vb}}, {"Tie12ib", {true, Y::Tie12ib}},
    {"L21ib", {true, Y::L21ib}},       {"T2.Tr.T1.va", {false, W::T2_Tr_T1_va}},
    {"T2.Tr.T1.vb", {false, W::T2_Tr_T1_vb}}, {"Tie23ib", {true, Y::Tie23ib}},
    {"L31ib", {true, Y::L31ib}},       {"T3.Tr.T1.va", {false, W::T3_Tr_T1_va}},
    {"T3.Tr.T1.vb", {false, W::T3_Tr_T1_vb}}, {"Tie13ib", {true, Y::Tie13ib}},
    {"Tie13ia", {true, Y::Tie13ia}},   {"L31ia", {true, Y::L31ia}},
    {"Tie23ia", {true, Y::Tie23ia}},   {"L21.T1.ia", {false, W::L21_T1_ia}},
    {"Tie12ia", {true, Y::Tie12ia}},   {"L11ia", {true, Y::L11ia}},
    {"L11ib", {true, Y::L11ib}},       {"T1.Tr.T1.va", {false, W::T1_Tr_T1_va}},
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
