// The auxiliaries that the whole model and the plant carry in the same
// places, slots 0 to 74: the source bus and the bus records, L21's current,
// the load voltages, the three transformers with their internal nodes,
// ratios and impedance copies, and the constants 2.0. Each model's slot
// namespace W takes them in (whole_slots.h, plant_slots.h); the names are
// the models' variables with "." as "_", the "System." prefix of the whole
// model left out.
#pragma once

namespace common::NetworkW {

// Source bus B11 and the bus records (zeros, magnitude, angle).
inline constexpr int B11va = 0;
inline constexpr int B11vb = 1;
inline constexpr int B11_zero1 = 2;
inline constexpr int B11_zero2 = 3;
inline constexpr int B11_V = 4;        // magnitude of B11
inline constexpr int B11_angle = 5;
inline constexpr int B14_zero1 = 6;
inline constexpr int B14_zero2 = 7;
inline constexpr int B14_angle = 8;
inline constexpr int B12_zero1 = 9;
inline constexpr int B12_zero2 = 10;
inline constexpr int B12_V = 11;
inline constexpr int B12_angle = 12;
inline constexpr int B13_zero1 = 13;
inline constexpr int B13_zero2 = 14;
inline constexpr int B13_angle = 15;
inline constexpr int B21_zero1 = 16;
inline constexpr int B21_zero2 = 17;
inline constexpr int B21_V = 18;       // copy of Vgen[1]
inline constexpr int B21_angle = 19;
inline constexpr int B22_zero1 = 20;
inline constexpr int B22_zero2 = 21;
inline constexpr int B22_V = 22;
inline constexpr int B22_angle = 23;
inline constexpr int B23_zero1 = 24;
inline constexpr int B23_zero2 = 25;
inline constexpr int B23_angle = 26;
inline constexpr int B24_zero1 = 27;
inline constexpr int B24_zero2 = 28;
inline constexpr int B24_angle = 29;
inline constexpr int B31_zero1 = 30;
inline constexpr int B31_zero2 = 31;
inline constexpr int B31_V = 32;       // copy of Vgen[2]
inline constexpr int B31_angle = 33;
inline constexpr int B32_zero1 = 34;
inline constexpr int B32_zero2 = 35;
inline constexpr int B32_V = 36;
inline constexpr int B32_angle = 37;
inline constexpr int B33_zero1 = 38;
inline constexpr int B33_zero2 = 39;
inline constexpr int B33_angle = 40;
inline constexpr int B34_zero1 = 41;
inline constexpr int B34_zero2 = 42;
inline constexpr int B34_angle = 43;
// The 24 constant zeros of the bus records, in slot order.
inline constexpr int BusRecordZeros[24] = {
    B11_zero1, B11_zero2, B14_zero1, B14_zero2, B12_zero1, B12_zero2, B13_zero1, B13_zero2,
    B21_zero1, B21_zero2, B22_zero1, B22_zero2, B23_zero1, B23_zero2, B24_zero1, B24_zero2,
    B31_zero1, B31_zero2, B32_zero1, B32_zero2, B33_zero1, B33_zero2, B34_zero1, B34_zero2};

inline constexpr int L21_T1_ia = 44;
inline constexpr int Load1_V = 45;
inline constexpr int Load2_V = 46;
inline constexpr int Load3_V = 47;

// Transformers: eight slots each, T1 from 48, T2 from 56, T3 from 64.
inline constexpr int T1_Tr_T1_va = 48;  // the internal node of T1
inline constexpr int T1_Tr_T1_vb = 49;
inline constexpr int T1_Tr_n = 50;      // its ratio
inline constexpr int T1_one = 51;       // 1.0
inline constexpr int T1ia = 52;         // its primary current
inline constexpr int T1ib = 53;
inline constexpr int T1_Imp_R = 54;     // copy of T1.Imp.R
inline constexpr int T1_Imp_X = 55;     // copy of T1.Imp.X
inline constexpr int T2_Tr_T1_va = 56;
inline constexpr int T2_Tr_T1_vb = 57;
inline constexpr int T2_Tr_n = 58;
inline constexpr int T2_one = 59;       // 1.0
inline constexpr int T2ia = 60;
inline constexpr int T2ib = 61;
inline constexpr int T2_Imp_R = 62;     // copy of T2.Imp.R
inline constexpr int T2_Imp_X = 63;     // copy of T2.Imp.X
inline constexpr int T3_Tr_T1_va = 64;
inline constexpr int T3_Tr_T1_vb = 65;
inline constexpr int T3_Tr_n = 66;
inline constexpr int T3_one = 67;       // 1.0
inline constexpr int T3ia = 68;
inline constexpr int T3ib = 69;
inline constexpr int T3_Imp_R = 70;     // copy of T3.Imp.R
inline constexpr int T3_Imp_X = 71;     // copy of T3.Imp.X
// Ratio of transformer k: Tk.Tr.n.
constexpr int Tr_n(int k) { return k == 1 ? T1_Tr_n : k == 2 ? T2_Tr_n : T3_Tr_n; }

inline constexpr int two1 = 72;        // 2.0
inline constexpr int two2 = 73;        // 2.0
inline constexpr int two3 = 74;        // 2.0

}  // namespace common::NetworkW
