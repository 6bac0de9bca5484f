// The plant block's interface vectors: every slot of the parameters, inputs,
// states, outputs and auxiliaries by name, the unknowns of the network system
// and the block's sizes.
//
// Quantities are per unit. A bus voltage is (1 + va) + j vb, a current
// ia + j ib in the stated branch direction. Bus Bk1 is the source (B11) or
// generator bus (B21: G2, B31: G3), Bk2 the tie bus, Bk3 the transformer
// high-voltage bus with shunt k, Bk4 the load bus behind transformer Tk.
#pragma once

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
enum : int {
    P_Vsrc = 0,
    P_Asrc = 1,
    P_L11_R = 2,
    P_L11_X = 3,
    P_L12_R = 4,
    P_L12_X = 5,
    P_L13_R = 6,
    P_L13_X = 7,
    P_L21_R = 8,
    P_L21_X = 9,
    P_L22_R = 10,
    P_L22_X = 11,
    P_L23_R = 12,
    P_L23_X = 13,
    P_L31_R = 14,
    P_L31_X = 15,
    P_L32_R = 16,
    P_L32_X = 17,
    P_L33_R = 18,
    P_L33_X = 19,
    P_G2_reserved1 = 20,
    P_G2_reserved2 = 21,
    P_G2_reserved3 = 22,
    P_G2_xd = 23,
    P_G2_xq = 24,
    P_G2_reserved4 = 25,
    P_G2_reserved5 = 26,
    P_G2_Pm0 = 27,
    P_G3_reserved1 = 28,
    P_G3_reserved2 = 29,
    P_G3_reserved3 = 30,
    P_G3_xd = 31,
    P_G3_xq = 32,
    P_G3_reserved4 = 33,
    P_G3_reserved5 = 34,
    P_G3_Pm0 = 35,
    P_Load1_xp0 = 36,
    P_Load1_as = 37,
    P_Load1_at = 38,
    P_Load1_P0 = 39,
    P_Load1_Q0 = 40,
    P_Load1_Tp = 41,
    P_Load1_ShedStep = 42,
    P_Load2_xp0 = 43,
    P_Load2_as = 44,
    P_Load2_at = 45,
    P_Load2_P0 = 46,
    P_Load2_Q0 = 47,
    P_Load2_Tp = 48,
    P_Load2_ShedStep = 49,
    P_Load3_xp0 = 50,
    P_Load3_as = 51,
    P_Load3_at = 52,
    P_Load3_P0 = 53,
    P_Load3_Q0 = 54,
    P_Load3_Tp = 55,
    P_Load3_ShedStep = 56,
    P_T1_Imp_R = 57,
    P_T1_Imp_X = 58,
    P_T1_Tr_step = 59,
    P_T2_Imp_R = 60,
    P_T2_Imp_X = 61,
    P_T2_Tr_step = 62,
    P_T3_Imp_R = 63,
    P_T3_Imp_X = 64,
    P_T3_Tr_step = 65,
    P_Shunt1_G = 66,
    P_Shunt1_B = 67,
    P_Shunt2_G = 68,
    P_Shunt2_B = 69,
    P_Shunt3_G = 70,
    P_Shunt3_B = 71,
    P_Tie12_R = 72,
    P_Tie12_X = 73,
    P_Tie13_R = 74,
    P_Tie13_X = 75,
    P_Tie23_R = 76,
    P_Tie23_X = 77,
};

// Default parameter vector, in slot order.
inline constexpr double kDefaultParameters[NumParameters] = {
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
enum : int {
    U_ShuntOn1 = 0,
    U_ShuntOn2 = 1,
    U_ShuntOn3 = 2,
    U_LoadStep1 = 3,
    U_LoadStep2 = 4,
    U_LoadStep3 = 5,
    U_TapPos1 = 6,
    U_TapPos2 = 7,
    U_TapPos3 = 8,
    U_Efd1 = 9,
    U_Efd2 = 10,
    U_faulted1 = 11,  // Tie12
    U_faulted2 = 12,  // Tie23
    U_faulted3 = 13,  // Tie13
};

// PlantStates: the load recovery states.
enum : int {
    X_Load1_xp = 0,
    X_Load2_xp = 1,
    X_Load3_xp = 2,
};

// PlantOutputs. Outputs 0-7 are the whole model's auxiliaries 75-82 and output
// 8 + i its auxiliary 85 + i.
enum : int {
    Y_Vload1 = 0,
    Y_Vload2 = 1,
    Y_Vload3 = 2,
    Y_Vgen1 = 3,
    Y_Vgen2 = 4,
    Y_Vhigh1 = 5,
    Y_Vhigh2 = 6,
    Y_Vhigh3 = 7,
    Y_B11va = 8,
    Y_B11vb = 9,
    Y_B12va = 10,
    Y_B12vb = 11,
    Y_B13va = 12,
    Y_B13vb = 13,
    Y_B14va = 14,
    Y_B14vb = 15,
    Y_B21va = 16,
    Y_B21vb = 17,
    Y_B22va = 18,
    Y_B22vb = 19,
    Y_B23va = 20,
    Y_B23vb = 21,
    Y_B24va = 22,
    Y_B24vb = 23,
    Y_B31va = 24,
    Y_B31vb = 25,
    Y_B32va = 26,
    Y_B32vb = 27,
    Y_B33va = 28,
    Y_B33vb = 29,
    Y_B34va = 30,
    Y_B34vb = 31,
    Y_Srcia = 32,   // source current, counted into the source
    Y_Srcib = 33,
    Y_G2ia = 34,    // generator currents, counted into the generator
    Y_G2ib = 35,
    Y_G3ia = 36,
    Y_G3ib = 37,
    Y_Load1ia = 38, // load currents, counted into the load
    Y_Load1ib = 39,
    Y_Load2ia = 40,
    Y_Load2ib = 41,
    Y_Load3ia = 42,
    Y_Load3ib = 43,
    Y_Shunt1ia = 44, // shunt currents, counted into the shunt
    Y_Shunt1ib = 45,
    Y_Shunt2ia = 46,
    Y_Shunt2ib = 47,
    Y_Shunt3ia = 48,
    Y_Shunt3ib = 49,
    Y_Tie12ia = 50,
    Y_Tie12ib = 51,
    Y_Tie13ia = 52,
    Y_Tie13ib = 53,
    Y_Tie23ia = 54,
    Y_Tie23ib = 55,
    Y_L11ia = 56,
    Y_L11ib = 57,
    Y_L12ia = 58,
    Y_L12ib = 59,
    Y_L13ia = 60,
    Y_L13ib = 61,
    Y_L11iaCopy = 62,
    Y_L21ib = 63,
    Y_L22ia = 64,
    Y_L22ib = 65,
    Y_L23ia = 66,
    Y_L23ib = 67,
    Y_L31ia = 68,
    Y_L31ib = 69,
    Y_L32ia = 70,
    Y_L32ib = 71,
    Y_L33ia = 72,
    Y_L33ib = 73,
    Y_Psrc = 74,
    Y_Qsrc = 75,
    Y_G2Pg = 76,
    Y_G2Qg = 77,
    Y_G3Pg = 78,
    Y_G3Qg = 79,
    Y_Load1Pl = 80,
    Y_Load1Ql = 81,
    Y_Load2Pl = 82,
    Y_Load2Ql = 83,
    Y_Load3Pl = 84,
    Y_Load3Ql = 85,
};

// PlantAuxiliaries. Slots 0-74 are the whole model's auxiliaries 0-74, slots
// 75 and 76 its auxiliaries 83 and 84. A bus record is two constant zeros,
// the magnitude (where no other slot holds it) and the angle.
enum : int {
    W_B11va = 0,
    W_B11vb = 1,
    W_B11Zero1 = 2,
    W_B11Zero2 = 3,
    W_B11Magnitude = 4,
    W_B11Angle = 5,
    W_B14Zero1 = 6,
    W_B14Zero2 = 7,
    W_B14Angle = 8,
    W_B12Zero1 = 9,
    W_B12Zero2 = 10,
    W_B12Magnitude = 11,
    W_B12Angle = 12,
    W_B13Zero1 = 13,
    W_B13Zero2 = 14,
    W_B13Angle = 15,
    W_B21Zero1 = 16,
    W_B21Zero2 = 17,
    W_B21Magnitude = 18,
    W_B21Angle = 19,
    W_B22Zero1 = 20,
    W_B22Zero2 = 21,
    W_B22Magnitude = 22,
    W_B22Angle = 23,
    W_B23Zero1 = 24,
    W_B23Zero2 = 25,
    W_B23Angle = 26,
    W_B24Zero1 = 27,
    W_B24Zero2 = 28,
    W_B24Angle = 29,
    W_B31Zero1 = 30,
    W_B31Zero2 = 31,
    W_B31Magnitude = 32,
    W_B31Angle = 33,
    W_B32Zero1 = 34,
    W_B32Zero2 = 35,
    W_B32Magnitude = 36,
    W_B32Angle = 37,
    W_B33Zero1 = 38,
    W_B33Zero2 = 39,
    W_B33Angle = 40,
    W_B34Zero1 = 41,
    W_B34Zero2 = 42,
    W_B34Angle = 43,
    W_L21ia = 44,        // L21.T1.ia
    W_Load1V = 45,
    W_Load2V = 46,
    W_Load3V = 47,
    W_T1va = 48,         // T1.Tr.T1.va: internal node of T1
    W_T1vb = 49,
    W_T1n = 50,          // T1.Tr.n: ratio
    W_T1One = 51,
    W_T1ia = 52,         // primary current
    W_T1ib = 53,
    W_T1R = 54,          // copies of T1.Imp.R, T1.Imp.X
    W_T1X = 55,
    W_T2va = 56,
    W_T2vb = 57,
    W_T2n = 58,
    W_T2One = 59,
    W_T2ia = 60,
    W_T2ib = 61,
    W_T2R = 62,
    W_T2X = 63,
    W_T3va = 64,
    W_T3vb = 65,
    W_T3n = 66,
    W_T3One = 67,
    W_T3ia = 68,
    W_T3ib = 69,
    W_T3R = 70,
    W_T3X = 71,
    W_Two1 = 72,
    W_Two2 = 73,
    W_Two3 = 74,
    W_TotalLoadP = 75,
    W_TotalLoadQ = 76,
};

// The 24 constant zeros of the bus records.
inline constexpr int kBusRecordZeros[24] = {
    W_B11Zero1, W_B11Zero2, W_B14Zero1, W_B14Zero2, W_B12Zero1, W_B12Zero2,
    W_B13Zero1, W_B13Zero2, W_B21Zero1, W_B21Zero2, W_B22Zero1, W_B22Zero2,
    W_B23Zero1, W_B23Zero2, W_B24Zero1, W_B24Zero2, W_B31Zero1, W_B31Zero2,
    W_B32Zero1, W_B32Zero2, W_B33Zero1, W_B33Zero2, W_B34Zero1, W_B34Zero2,
};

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

// Where an unknown lives between evaluations.
struct UnknownSlot {
    const char* name;  // the name handed to the solver
    bool inOutputs;    // output slot, else auxiliary slot
    int slot;
};

inline constexpr UnknownSlot kUnknownSlots[NumUnknowns] = {
    {"T1.Tr.T1.vb", false, W_T1vb}, {"Tie12ib", true, Y_Tie12ib},
    {"L21ib", true, Y_L21ib},       {"T2.Tr.T1.va", false, W_T2va},
    {"T2.Tr.T1.vb", false, W_T2vb}, {"Tie23ib", true, Y_Tie23ib},
    {"L31ib", true, Y_L31ib},       {"T3.Tr.T1.va", false, W_T3va},
    {"T3.Tr.T1.vb", false, W_T3vb}, {"Tie13ib", true, Y_Tie13ib},
    {"Tie13ia", true, Y_Tie13ia},   {"L31ia", true, Y_L31ia},
    {"Tie23ia", true, Y_Tie23ia},   {"L21.T1.ia", false, W_L21ia},
    {"Tie12ia", true, Y_Tie12ia},   {"L11ia", true, Y_L11ia},
    {"L11ib", true, Y_L11ib},       {"T1.Tr.T1.va", false, W_T1va},
};

// The unknowns of each area (a tie current belongs to both areas it joins).
inline constexpr int kArea1Unknowns[8] = {N_T1vb,    N_Tie12ib, N_Tie13ib, N_Tie13ia,
                                          N_Tie12ia, N_L11ia,   N_L11ib,   N_T1va};
inline constexpr int kArea2Unknowns[8] = {N_Tie12ib, N_L21ib,   N_T2va,  N_T2vb,
                                          N_Tie23ib, N_Tie23ia, N_L21ia, N_Tie12ia};
inline constexpr int kArea3Unknowns[8] = {N_Tie23ib, N_L31ib, N_T3va,  N_T3vb,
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
