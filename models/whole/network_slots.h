// Slots of the network quantities in the whole model's vectors: parameters
// (p), inputs (u), auxiliaries (w), counted from 0.
#pragma once

namespace network_slots {

// Parameters.
inline constexpr int pVsrc = 3, pAsrc = 4;
// Every line has its resistance directly before its reactance.
inline constexpr int pL11R = 5, pL11X = 6, pL12R = 7, pL12X = 8, pL13R = 9, pL13X = 10;
inline constexpr int pL21R = 11, pL21X = 12, pL22R = 13, pL22X = 14, pL23R = 15, pL23X = 16;
inline constexpr int pL31R = 17, pL31X = 18, pL32R = 19, pL32X = 20, pL33R = 21, pL33X = 22;
// The two generator blocks are laid out alike, 8 slots apart: G2's 26, 27 and 30 become 34, 35 and
// 38 for G3.
inline constexpr int pG2xd = 26, pG2xq = 27, pG2Pm0 = 30;
inline constexpr int pG3xd = 34, pG3xq = 35, pG3Pm0 = 38;
// The load blocks repeat every 7 slots, so P0 is at 42, 49 and 56. Slots 46 and 53 between the
// blocks have no name here.
inline constexpr int pLoad1as = 40, pLoad1at = 41, pLoad1P0 = 42, pLoad1Q0 = 43, pLoad1Tp = 44,
                     pLoad1ShedStep = 45;
inline constexpr int pLoad2as = 47, pLoad2at = 48, pLoad2P0 = 49, pLoad2Q0 = 50, pLoad2Tp = 51,
                     pLoad2ShedStep = 52;
inline constexpr int pLoad3as = 54, pLoad3at = 55, pLoad3P0 = 56, pLoad3Q0 = 57, pLoad3Tp = 58,
                     pLoad3ShedStep = 59;
// Three slots per transformer: resistance, reactance, step.
inline constexpr int pT1ImpR = 60, pT1ImpX = 61, pT1step = 62;
inline constexpr int pT2ImpR = 63, pT2ImpX = 64, pT2step = 65;
inline constexpr int pT3ImpR = 66, pT3ImpX = 67, pT3step = 68;
inline constexpr int pShunt1G = 69, pShunt1B = 70, pShunt2G = 71, pShunt2B = 72, pShunt3G = 73,
                     pShunt3B = 74;
// The ties are listed as 12, 13, 23. The network equations read the faulted inputs in another
// order: 1 for tie 12, 2 for tie 23 and 3 for tie 13.
inline constexpr int pTie12R = 75, pTie12X = 76, pTie13R = 77, pTie13X = 78, pTie23R = 79,
                     pTie23X = 80;
inline constexpr int pEfd01 = 81, pEfd02 = 82, pEfmax1 = 83, pEfmax2 = 84;
// Not contiguous with the Efmax slots: 85 to 90 are unnamed here.
inline constexpr int pGenVref1 = 91, pGenVref2 = 92;

// Inputs.
inline constexpr int uShuntOn1 = 0, uShuntOn2 = 1, uShuntOn3 = 2;
inline constexpr int uLoadStep1 = 3, uLoadStep2 = 4, uLoadStep3 = 5;
// Inputs 6 to 8 are skipped, so the faulted inputs do not follow on from the load steps.
inline constexpr int uFaulted1 = 9, uFaulted2 = 10, uFaulted3 = 11;

// Auxiliaries.
inline constexpr int wB11va = 0, wB11vb = 1;
// Buses B13, B14, B23, B24, B33 and B34 have only an angle slot in this group, so the spacing is
// uneven and no stride can be used.
inline constexpr int wB11Magnitude = 4, wB11Angle = 5, wB14Angle = 8, wB12Magnitude = 11,
                     wB12Angle = 12, wB13Angle = 15, wB21Magnitude = 18, wB21Angle = 19,
                     wB22Magnitude = 22, wB22Angle = 23, wB23Angle = 26, wB24Angle = 29,
                     wB31Magnitude = 32, wB31Angle = 33, wB32Magnitude = 36, wB32Angle = 37,
                     wB33Angle = 40, wB34Angle = 43;
// The real part of this current stands alone at 44, while its imaginary part is at 140. It is the
// one current pair here that cannot be addressed as ia and ia + 1.
inline constexpr int wL21ia = 44;
inline constexpr int wLoad1V = 45, wLoad2V = 46, wLoad3V = 47;
// Transformer blocks repeat every 8 slots, so n is at 50, 58 and 66. The slot after n (51, 59, 67)
// has no name here.
inline constexpr int wT1nodeVa = 48, wT1nodeVb = 49, wT1n = 50, wT1ia = 52, wT1ib = 53,
                     wT1ImpR = 54, wT1ImpX = 55;
inline constexpr int wT2nodeVa = 56, wT2nodeVb = 57, wT2n = 58, wT2ia = 60, wT2ib = 61,
                     wT2ImpR = 62, wT2ImpX = 63;
inline constexpr int wT3nodeVa = 64, wT3nodeVb = 65, wT3n = 66, wT3ia = 68, wT3ib = 69,
                     wT3ImpR = 70, wT3ImpX = 71;
inline constexpr int wVload1 = 75, wVload2 = 76, wVload3 = 77, wVgen1 = 78, wVgen2 = 79,
                     wVhigh1 = 80, wVhigh2 = 81, wVhigh3 = 82;
inline constexpr int wTotalLoadP = 83, wTotalLoadQ = 84;
// Bus voltage pairs (va, vb).
inline constexpr int wB11vaCopy = 85, wB11vbCopy = 86, wB12va = 87, wB12vb = 88, wB13va = 89,
                     wB13vb = 90, wB14va = 91, wB14vb = 92, wB21va = 93, wB21vb = 94,
                     wB22va = 95, wB22vb = 96, wB23va = 97, wB23vb = 98, wB24va = 99,
                     wB24vb = 100, wB31va = 101, wB31vb = 102, wB32va = 103, wB32vb = 104,
                     wB33va = 105, wB33vb = 106, wB34va = 107, wB34vb = 108;
// From here on currents are stored as ia directly followed by ib, L21 excepted.
inline constexpr int wSrcia = 109, wSrcib = 110, wG2ia = 111, wG2ib = 112, wG3ia = 113,
                     wG3ib = 114;
inline constexpr int wLoad1ia = 115, wLoad1ib = 116, wLoad2ia = 117, wLoad2ib = 118,
                     wLoad3ia = 119, wLoad3ib = 120;
inline constexpr int wShunt1ia = 121, wShunt1ib = 122, wShunt2ia = 123, wShunt2ib = 124,
                     wShunt3ia = 125, wShunt3ib = 126;
inline constexpr int wTie12ia = 127, wTie12ib = 128, wTie13ia = 129, wTie13ib = 130,
                     wTie23ia = 131, wTie23ib = 132;
// Slot 139 holds a second copy of L11's real part and separates the lines of area 1 from those of
// area 2.
inline constexpr int wL11ia = 133, wL11ib = 134, wL12ia = 135, wL12ib = 136, wL13ia = 137,
                     wL13ib = 138, wL11iaCopy = 139;
// Slot 140 is the other half of slot 44; the slot before it belongs to L11.
inline constexpr int wL21ib = 140, wL22ia = 141, wL22ib = 142, wL23ia = 143, wL23ib = 144;
inline constexpr int wL31ia = 145, wL31ib = 146, wL32ia = 147, wL32ib = 148, wL33ia = 149,
                     wL33ib = 150;
inline constexpr int wPsrc = 151, wQsrc = 152;
// Active and reactive power alternate here and in the load slots below, so Q is one slot after P.
inline constexpr int wG2Pg = 153, wG2Qg = 154, wG3Pg = 155, wG3Qg = 156;
inline constexpr int wLoad1Pl = 157, wLoad1Ql = 158, wLoad2Pl = 159, wLoad2Ql = 160,
                     wLoad3Pl = 161, wLoad3Ql = 162;
inline constexpr int wEfd1 = 164, wEfd2 = 165;
// The limit flags lie well apart from the Efd slots they affect, at 164 and 165.
inline constexpr int wUpLimit1 = 181, wUpLimit2 = 182;

}  // namespace network_slots
