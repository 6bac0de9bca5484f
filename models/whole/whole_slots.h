// Slot layout of the whole power-system model: the positions of every
// parameter, input, output, state, auxiliary and crossing value in the vectors
// of a model call. Modelica names are given in the comments ("System." and
// "Controller." prefixes omitted where the table groups make them obvious).
//
// A slot is named for its variable in the model with "." as "_" (T1_Imp_R for
// System.T1.Imp.R); an element of an array variable by a helper of its
// subscript, counted from 1 as in the model (Vgen(1) for System.Vgen[1]).
// The plant (plant_slots.h) and the controller name the same things alike.
#pragma once

#include "common/network_slots.h"
#include "common/relation_site.h"
#include "common/start_values.h"

namespace whole {

// ---------------------------------------------------------------------------
// Sizes.
inline constexpr int NumStates = 3;
inline constexpr int NumUnknowns = 18;  // NetworkSystem
inline constexpr int NumInputs = 12;
inline constexpr int NumOutputs = 27;
inline constexpr int NumAuxiliaries = 213;
inline constexpr int NumParameters = 117;
inline constexpr int NumRelations = 22;
inline constexpr int NumDiscrete = 23;
inline constexpr int NumWhenClauses = 6;

// ---------------------------------------------------------------------------
// Parameters (P).
namespace P {
inline constexpr int Spare0 = 0;  // not read
inline constexpr int Spare1 = 1;  // not read
inline constexpr int Spare2 = 2;  // not read
inline constexpr int Vsrc = 3;    // System.Vsrc
inline constexpr int Asrc = 4;    // System.Asrc
inline constexpr int L11_R = 5;   // System.L11.R
inline constexpr int L11_X = 6;   // System.L11.X
inline constexpr int L12_R = 7;   // System.L12.R
inline constexpr int L12_X = 8;   // System.L12.X
inline constexpr int L13_R = 9;   // System.L13.R
inline constexpr int L13_X = 10;  // System.L13.X
inline constexpr int L21_R = 11;  // System.L21.R
inline constexpr int L21_X = 12;  // System.L21.X
inline constexpr int L22_R = 13;  // System.L22.R
inline constexpr int L22_X = 14;  // System.L22.X
inline constexpr int L23_R = 15;  // System.L23.R
inline constexpr int L23_X = 16;  // System.L23.X
inline constexpr int L31_R = 17;  // System.L31.R
inline constexpr int L31_X = 18;  // System.L31.X
inline constexpr int L32_R = 19;  // System.L32.R
inline constexpr int L32_X = 20;  // System.L32.X
inline constexpr int L33_R = 21;  // System.L33.R
inline constexpr int L33_X = 22;  // System.L33.X
inline constexpr int G2_reserved1 = 23;  // not read
inline constexpr int G2_reserved2 = 24;  // not read
inline constexpr int G2_reserved3 = 25;  // not read
inline constexpr int G2_xd = 26;         // System.G2.xd
inline constexpr int G2_xq = 27;         // System.G2.xq
inline constexpr int G2_reserved4 = 28;  // not read
inline constexpr int G2_reserved5 = 29;  // not read
inline constexpr int G2_Pm0 = 30;        // System.G2.Pm0
inline constexpr int G3_reserved1 = 31;  // not read
inline constexpr int G3_reserved2 = 32;  // not read
inline constexpr int G3_reserved3 = 33;  // not read
inline constexpr int G3_xd = 34;         // System.G3.xd
inline constexpr int G3_xq = 35;         // System.G3.xq
inline constexpr int G3_reserved4 = 36;  // not read
inline constexpr int G3_reserved5 = 37;  // not read
inline constexpr int G3_Pm0 = 38;        // System.G3.Pm0
inline constexpr int Load1_xp0 = 39;     // System.Load1.xp0
inline constexpr int Load1_as = 40;      // System.Load1.as
inline constexpr int Load1_at = 41;      // System.Load1.at
inline constexpr int Load1_P0 = 42;      // System.Load1.P0
inline constexpr int Load1_Q0 = 43;      // System.Load1.Q0
inline constexpr int Load1_Tp = 44;      // System.Load1.Tp
inline constexpr int Load1_ShedStep = 45;  // System.Load1.ShedStep
inline constexpr int Load2_xp0 = 46;     // System.Load2.xp0
inline constexpr int Load2_as = 47;      // System.Load2.as
inline constexpr int Load2_at = 48;      // System.Load2.at
inline constexpr int Load2_P0 = 49;      // System.Load2.P0
inline constexpr int Load2_Q0 = 50;      // System.Load2.Q0
inline constexpr int Load2_Tp = 51;      // System.Load2.Tp
inline constexpr int Load2_ShedStep = 52;  // System.Load2.ShedStep
inline constexpr int Load3_xp0 = 53;     // System.Load3.xp0
inline constexpr int Load3_as = 54;      // System.Load3.as
inline constexpr int Load3_at = 55;      // System.Load3.at
inline constexpr int Load3_P0 = 56;      // System.Load3.P0
inline constexpr int Load3_Q0 = 57;      // System.Load3.Q0
inline constexpr int Load3_Tp = 58;      // System.Load3.Tp
inline constexpr int Load3_ShedStep = 59;  // System.Load3.ShedStep
inline constexpr int T1_Imp_R = 60;      // System.T1.Imp.R
inline constexpr int T1_Imp_X = 61;      // System.T1.Imp.X
inline constexpr int T1_Tr_step = 62;    // System.T1.Tr.step
inline constexpr int T2_Imp_R = 63;      // System.T2.Imp.R
inline constexpr int T2_Imp_X = 64;      // System.T2.Imp.X
inline constexpr int T2_Tr_step = 65;    // System.T2.Tr.step
inline constexpr int T3_Imp_R = 66;      // System.T3.Imp.R
inline constexpr int T3_Imp_X = 67;      // System.T3.Imp.X
inline constexpr int T3_Tr_step = 68;    // System.T3.Tr.step
inline constexpr int Shunt1_G = 69;      // System.Shunt1.G
inline constexpr int Shunt1_B = 70;      // System.Shunt1.B
inline constexpr int Shunt2_G = 71;      // System.Shunt2.G
inline constexpr int Shunt2_B = 72;      // System.Shunt2.B
inline constexpr int Shunt3_G = 73;      // System.Shunt3.G
inline constexpr int Shunt3_B = 74;      // System.Shunt3.B
inline constexpr int Tie12_R = 75;       // System.Tie12.R
inline constexpr int Tie12_X = 76;       // System.Tie12.X
inline constexpr int Tie13_R = 77;       // System.Tie13.R
inline constexpr int Tie13_X = 78;       // System.Tie13.X
inline constexpr int Tie23_R = 79;       // System.Tie23.R
inline constexpr int Tie23_X = 80;       // System.Tie23.X
constexpr int Efd0(int m) { return 80 + m; }   // Controller.Efd0[m]
constexpr int Efmax(int m) { return 82 + m; }  // Controller.Efmax[m]
inline constexpr int Spare85 = 85;       // not read
inline constexpr int Spare86 = 86;       // not read
inline constexpr int Spare87 = 87;       // not read
inline constexpr int Spare88 = 88;       // not read
constexpr int up_limit0(int m) { return 88 + m; }  // Controller.up_limit0[m]
constexpr int GenVref(int m) { return 90 + m; }    // Controller.GenVref[m]
// Tap-changer start values and settings, k = 1..3.
constexpr int idle0(int k) { return 92 + k; }       // Controller.idle0[k]
constexpr int wait0(int k) { return 95 + k; }       // Controller.wait0[k]
constexpr int action0(int k) { return 98 + k; }     // Controller.action0[k]
constexpr int pos0(int k) { return 101 + k; }       // Controller.pos0[k]
constexpr int timer0(int k) { return 104 + k; }     // Controller.timer0[k]
constexpr int Delay(int k) { return 107 + k; }      // Controller.TapCon.Delay[k]
constexpr int MechDelay(int k) { return 110 + k; }  // Controller.TapCon.MechDelay[k]
constexpr int DB(int k) { return 113 + k; }         // Controller.TapCon.DB[k]
// Ratio step of transformer k: System.Tk.Tr.step.
constexpr int Tr_step(int k) { return k == 1 ? T1_Tr_step : k == 2 ? T2_Tr_step : T3_Tr_step; }

// The 17 entries that no equation reads.
inline constexpr int Unread[17] = {Spare0,       Spare1,       Spare2,       G2_reserved1,
                                   G2_reserved2, G2_reserved3, G2_reserved4, G2_reserved5,
                                   G3_reserved1, G3_reserved2, G3_reserved3, G3_reserved4,
                                   G3_reserved5, Spare85,      Spare86,      Spare87,
                                   Spare88};
}  // namespace P

// ---------------------------------------------------------------------------
// Inputs (U), k = 1..3.
namespace U {
constexpr int ShuntOn(int k) { return k - 1; }   // ShuntOn[k]
constexpr int LoadStep(int k) { return 2 + k; }  // LoadStep[k]
constexpr int TapVref(int k) { return 5 + k; }   // TapVref[k]
constexpr int faulted(int m) { return 8 + m; }   // faulted[m] (Tie12, Tie23, Tie13)
inline constexpr int faulted_Tie12 = 9;          // faulted[1]
inline constexpr int faulted_Tie23 = 10;         // faulted[2]
inline constexpr int faulted_Tie13 = 11;         // faulted[3]
}  // namespace U

// ---------------------------------------------------------------------------
// Outputs (Y).
namespace Y {
constexpr int Vload(int k) { return k - 1; }      // System.Vload[k]
constexpr int Vgen(int m) { return 2 + m; }       // System.Vgen[m]
constexpr int Vhigh(int k) { return 4 + k; }      // System.Vhigh[k]
constexpr int Efd(int m) { return 7 + m; }        // Controller.Efd[m]
constexpr int pos(int k) { return 9 + k; }        // TapCon.pos[k]
constexpr int timer(int k) { return 12 + k; }     // TapCon.timer[k]
constexpr int idle(int k) { return 15 + k; }      // TapCon.idle[k]
constexpr int wait(int k) { return 18 + k; }      // TapCon.wait[k]
constexpr int action(int k) { return 21 + k; }    // TapCon.action[k]
constexpr int up_limit(int m) { return 24 + m; }  // Controller.up_limit[m]
}  // namespace Y

// ---------------------------------------------------------------------------
// States (X) and their derivatives (dX).
namespace X {
inline constexpr int Load1_xp = 0;  // System.Load1.xp
inline constexpr int Load2_xp = 1;  // System.Load2.xp
inline constexpr int Load3_xp = 2;  // System.Load3.xp
}  // namespace X
namespace dX {
inline constexpr int Load1_xp = 0;  // der(System.Load1.xp)
inline constexpr int Load2_xp = 1;  // der(System.Load2.xp)
inline constexpr int Load3_xp = 2;  // der(System.Load3.xp)
}  // namespace dX

// ---------------------------------------------------------------------------
// Auxiliaries (W).
namespace W {
// The network's slots 0 to 74, the same in the plant.
using namespace common::NetworkW;

constexpr int Vload(int k) { return 74 + k; }  // System.Vload[k]
constexpr int Vgen(int m) { return 77 + m; }   // System.Vgen[m]
constexpr int Vhigh(int k) { return 79 + k; }  // System.Vhigh[k]
inline constexpr int TotalLoadP = 83;  // System.TotalLoadP
inline constexpr int TotalLoadQ = 84;  // System.TotalLoadQ

// Bus voltages va, vb, two slots per bus.
inline constexpr int B11va_copy = 85;
inline constexpr int B11vb_copy = 86;
inline constexpr int B12va = 87;
inline constexpr int B12vb = 88;
inline constexpr int B13va = 89;
inline constexpr int B13vb = 90;
inline constexpr int B14va = 91;
inline constexpr int B14vb = 92;
inline constexpr int B21va = 93;
inline constexpr int B21vb = 94;
inline constexpr int B22va = 95;
inline constexpr int B22vb = 96;
inline constexpr int B23va = 97;
inline constexpr int B23vb = 98;
inline constexpr int B24va = 99;
inline constexpr int B24vb = 100;
inline constexpr int B31va = 101;
inline constexpr int B31vb = 102;
inline constexpr int B32va = 103;
inline constexpr int B32vb = 104;
inline constexpr int B33va = 105;
inline constexpr int B33vb = 106;
inline constexpr int B34va = 107;
inline constexpr int B34vb = 108;

inline constexpr int Srcia = 109;      // System.Srcia
inline constexpr int Srcib = 110;      // System.Srcib
inline constexpr int G2ia = 111;       // System.G2ia
inline constexpr int G2ib = 112;       // System.G2ib
inline constexpr int G3ia = 113;       // System.G3ia
inline constexpr int G3ib = 114;       // System.G3ib
inline constexpr int Load1ia = 115;    // System.Load1ia
inline constexpr int Load1ib = 116;    // System.Load1ib
inline constexpr int Load2ia = 117;    // System.Load2ia
inline constexpr int Load2ib = 118;    // System.Load2ib
inline constexpr int Load3ia = 119;    // System.Load3ia
inline constexpr int Load3ib = 120;    // System.Load3ib
inline constexpr int Shunt1ia = 121;   // System.Shunt1ia
inline constexpr int Shunt1ib = 122;   // System.Shunt1ib
inline constexpr int Shunt2ia = 123;   // System.Shunt2ia
inline constexpr int Shunt2ib = 124;   // System.Shunt2ib
inline constexpr int Shunt3ia = 125;   // System.Shunt3ia
inline constexpr int Shunt3ib = 126;   // System.Shunt3ib
inline constexpr int Tie12ia = 127;    // System.Tie12ia
inline constexpr int Tie12ib = 128;    // System.Tie12ib
inline constexpr int Tie13ia = 129;    // System.Tie13ia
inline constexpr int Tie13ib = 130;    // System.Tie13ib
inline constexpr int Tie23ia = 131;    // System.Tie23ia
inline constexpr int Tie23ib = 132;    // System.Tie23ib
inline constexpr int L11ia = 133;      // System.L11ia
inline constexpr int L11ib = 134;      // System.L11ib
inline constexpr int L12ia = 135;      // System.L12ia
inline constexpr int L12ib = 136;      // System.L12ib
inline constexpr int L13ia = 137;      // System.L13ia
inline constexpr int L13ib = 138;      // System.L13ib
inline constexpr int L11ia_copy = 139; // second copy of System.L11ia
inline constexpr int L21ib = 140;      // System.L21ib
inline constexpr int L22ia = 141;      // System.L22ia
inline constexpr int L22ib = 142;      // System.L22ib
inline constexpr int L23ia = 143;      // System.L23ia
inline constexpr int L23ib = 144;      // System.L23ib
inline constexpr int L31ia = 145;      // System.L31ia
inline constexpr int L31ib = 146;      // System.L31ib
inline constexpr int L32ia = 147;      // System.L32ia
inline constexpr int L32ib = 148;      // System.L32ib
inline constexpr int L33ia = 149;      // System.L33ia
inline constexpr int L33ib = 150;      // System.L33ib
inline constexpr int Psrc = 151;       // System.Psrc
inline constexpr int Qsrc = 152;       // System.Qsrc
inline constexpr int G2Pg = 153;       // System.G2Pg (copy of System.G2.Pm0)
inline constexpr int G2Qg = 154;       // System.G2Qg
inline constexpr int G3Pg = 155;       // System.G3Pg (copy of System.G3.Pm0)
inline constexpr int G3Qg = 156;       // System.G3Qg
inline constexpr int Load1Pl = 157;    // System.Load1Pl
inline constexpr int Load1Ql = 158;    // System.Load1Ql
inline constexpr int Load2Pl = 159;    // System.Load2Pl
inline constexpr int Load2Ql = 160;    // System.Load2Ql
inline constexpr int Load3Pl = 161;    // System.Load3Pl
inline constexpr int Load3Ql = 162;    // System.Load3Ql

// Controller part.
inline constexpr int ControllerZero = 163;           // 0.0
constexpr int Efd(int m) { return 163 + m; }         // Controller.Efd[m]
constexpr int posCopy(int k) { return 165 + k; }     // copy of TapCon.pos[k]
constexpr int timerCopy(int k) { return 168 + k; }   // copy of TapCon.timer[k]
constexpr int idleCopy(int k) { return 171 + k; }    // copy of TapCon.idle[k]
constexpr int waitCopy(int k) { return 174 + k; }    // copy of TapCon.wait[k]
constexpr int actionCopy(int k) { return 177 + k; }  // copy of TapCon.action[k]
constexpr int up_limit(int m) { return 180 + m; }    // Controller.up_limit[m]
constexpr int tapMax(int k) { return 182 + k; }      // 10.0
constexpr int tapMin(int k) { return 185 + k; }      // -10.0
// Tap-changer discrete variables, k = 1..3.
constexpr int idle(int k) { return 188 + k; }      // Controller.TapCon.idle[k]
constexpr int wait(int k) { return 191 + k; }      // Controller.TapCon.wait[k]
constexpr int action(int k) { return 194 + k; }    // Controller.TapCon.action[k]
constexpr int pos(int k) { return 197 + k; }       // Controller.TapCon.pos[k]
constexpr int timer(int k) { return 200 + k; }     // Controller.TapCon.timer[k]
constexpr int toohigh(int k) { return 203 + k; }   // Controller.TapCon.toohigh[k]
constexpr int toolow(int k) { return 206 + k; }    // Controller.TapCon.toolow[k]
constexpr int posCopy2(int k) { return 209 + k; }  // second copy of TapCon.pos[k]
}  // namespace W

// ---------------------------------------------------------------------------
// Unknowns of NetworkSystem in solver order.
enum : int {
    N_T1vb = 0,     // System.T1.Tr.T1.vb: internal node of T1
    N_T2vb = 1,     // System.T2.Tr.T1.vb
    N_T2va = 2,     // System.T2.Tr.T1.va
    N_Tie23ia = 3,  // System.Tie23ia
    N_T3vb = 4,     // System.T3.Tr.T1.vb
    N_T3va = 5,     // System.T3.Tr.T1.va
    N_Tie13ia = 6,  // System.Tie13ia
    N_Tie13ib = 7,  // System.Tie13ib
    N_L31ib = 8,    // System.L31ib
    N_L31ia = 9,    // System.L31ia
    N_Tie23ib = 10, // System.Tie23ib
    N_Tie12ib = 11, // System.Tie12ib
    N_L21ib = 12,   // System.L21ib
    N_L21ia = 13,   // System.L21.T1.ia
    N_Tie12ia = 14, // System.Tie12ia
    N_L11ia = 15,   // System.L11ia
    N_L11ib = 16,   // System.L11ib
    N_T1va = 17,    // System.T1.Tr.T1.va
};

// Each unknown's name for the solver and its auxiliary slot, in solver order.
inline constexpr common::NetworkUnknown NetworkUnknowns[NumUnknowns] = {
    {"System.T1.Tr.T1.vb", {false, W::T1_Tr_T1_vb}},
    {"System.T2.Tr.T1.vb", {false, W::T2_Tr_T1_vb}},
    {"System.T2.Tr.T1.va", {false, W::T2_Tr_T1_va}},
    {"System.Tie23ia", {false, W::Tie23ia}},
    {"System.T3.Tr.T1.vb", {false, W::T3_Tr_T1_vb}},
    {"System.T3.Tr.T1.va", {false, W::T3_Tr_T1_va}},
    {"System.Tie13ia", {false, W::Tie13ia}},
    {"System.Tie13ib", {false, W::Tie13ib}},
    {"System.L31ib", {false, W::L31ib}},
    {"System.L31ia", {false, W::L31ia}},
    {"System.Tie23ib", {false, W::Tie23ib}},
    {"System.Tie12ib", {false, W::Tie12ib}},
    {"System.L21ib", {false, W::L21ib}},
    {"System.L21.T1.ia", {false, W::L21_T1_ia}},
    {"System.Tie12ia", {false, W::Tie12ia}},
    {"System.L11ia", {false, W::L11ia}},
    {"System.L11ib", {false, W::L11ib}},
    {"System.T1.Tr.T1.va", {false, W::T1_Tr_T1_va}}};

// The auxiliary slot of each unknown, in solver order.
struct UnknownSlotList {
    int slot[NumUnknowns];
    constexpr int operator[](int i) const { return slot[i]; }
};
constexpr UnknownSlotList unknownSlotList()
{
    UnknownSlotList list{};
    for (int i = 0; i < NumUnknowns; ++i) list.slot[i] = NetworkUnknowns[i].place.slot;
    return list;
}
inline constexpr UnknownSlotList NetworkUnknownSlots = unknownSlotList();

// Residual positions of NetworkSystem.
enum : int {
    R_Tie23Re = 0,
    R_Tie13Re = 1,
    R_Tie13Im = 2,
    R_PowerG3 = 3,   // active power of G3
    R_L31Re = 4,
    R_FieldG3 = 5,   // field relation of G3 against the exciter
    R_L32Im = 6,
    R_Tie23Im = 7,
    R_Tie12Im = 8,
    R_PowerG2 = 9,
    R_L21Im = 10,
    R_FieldG2 = 11,  // the exciter of G2 against its field relation
    R_L22Re = 12,
    R_Tie12Re = 13,
    R_L11Re = 14,
    R_L11Im = 15,
    R_L12Im = 16,
    R_L12Re = 17,
};

// ---------------------------------------------------------------------------
// Relations, numbered from 1 in the order of their sites, and their crossing
// pairs (Z).
namespace Rel {
// Tap changer k: wait (R1), action (R2, R3), idle (R4).
constexpr int waitDelay(int k) { return 3 * (3 - k) + 1; }       // 1, 4, 7 for k = 3, 2, 1
constexpr int actionDelay(int k) { return 3 * (3 - k) + 2; }     // 2, 5, 8
constexpr int actionMechDelay(int k) { return 3 * (3 - k) + 3; } // 3, 6, 9
constexpr int idleMechDelay(int k) { return 13 + k; }            // 14, 15, 16 for k = 1, 2, 3
// Exciter limits, G3's pair before G2's: 10, 11 for m = 2 and 12, 13 for m = 1.
constexpr int fieldCeiling(int m) { return 14 - 2 * m; }     // Efd[m] > Efmax[m]
constexpr int voltageAboveSet(int m) { return 15 - 2 * m; }  // System.Vgen[m] > GenVref[m]
inline constexpr int FirstLimiter = 10;
inline constexpr int LastLimiter = 13;
// Dead band of tap changer k.
constexpr int toohigh(int k) { return 17 + 2 * (3 - k); }  // 17, 19, 21 for k = 3, 2, 1
constexpr int toolow(int k) { return 18 + 2 * (3 - k); }   // 18, 20, 22
}  // namespace Rel

namespace Z {
// Relation i owns the crossing pair Z[2i-2], Z[2i-1].
constexpr int first(int relation) { return common::firstCrossing(relation); }
constexpr int second(int relation) { return common::secondCrossing(relation); }
}  // namespace Z

// ---------------------------------------------------------------------------
// When-clauses, indexed in order of appearance.
namespace When {
constexpr int timerClause(int k) { return 2 * (3 - k); }         // 0, 2, 4 for k = 3, 2, 1
constexpr int positionClause(int k) { return 2 * (3 - k) + 1; }  // 1, 3, 5
}  // namespace When

}  // namespace whole
