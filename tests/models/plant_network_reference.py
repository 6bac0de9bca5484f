#!/usr/bin/python3
"""Reference operating points of the plant's network, solved by an independent
nodal formulation (complex bus voltages, current balance at every bus) with
scipy. Writes plant_network_reference.inc, which the plant tests compare with
the block's outputs, auxiliaries and derivatives.

The parameters and inputs are decimal literals; the solution goes through the
C library's sin, cos, atan2 and pow, which differ in the last bit between
CPUs, so the check that the committed file is current compares it within a
tolerance (see tests/support/fixture_current.py).

Run with /usr/bin/python3 (numpy and scipy); the generated file is committed.
An argument names another folder to write it to.
"""
import math
import os
import sys
import numpy as np
from scipy.optimize import fsolve

DEFAULTS = [
    1.03, 0.0,
    0.0, 0.1, 0.0, 0.1, 0.0, 0.1,
    0.0, 0.1, 0.0, 0.1, 0.0, 0.1,
    0.0, 0.1, 0.0, 0.1, 0.0, 0.1,
    3.0, 1.0, 0.0, 0.8948, 0.84, 0.3, 7.0, 0.5,
    3.0, 1.0, 0.0, 0.8948, 0.84, 0.3, 7.0, 0.5,
    0.0, 0.5, 2.0, 0.1, 0.02, 60.0, 0.1,
    0.0, 0.5, 2.0, 1.0, 0.4, 60.0, 0.1,
    0.0, 0.5, 2.0, 1.3, 0.4, 60.0, 0.1,
    0.0, 0.1, 0.02, 0.0, 0.1, 0.02, 0.0, 0.1, 0.02,
    0.0, 0.2, 0.0, 0.2, 0.0, 0.2,
    0.0, 0.8, 0.0, 1.6, 0.0, 0.8,
]

def name_index():
    names = ["Vsrc", "Asrc"]
    for l in ["L11", "L12", "L13", "L21", "L22", "L23", "L31", "L32", "L33"]:
        names += [l + ".R", l + ".X"]
    for g in ["G2", "G3"]:
        names += [g + ".reserved1", g + ".reserved2", g + ".reserved3", g + ".xd", g + ".xq",
                  g + ".reserved4", g + ".reserved5", g + ".Pm0"]
    for k in [1, 2, 3]:
        names += ["Load%d.%s" % (k, s) for s in ["xp0", "as", "at", "P0", "Q0", "Tp", "ShedStep"]]
    for k in [1, 2, 3]:
        names += ["T%d.Imp.R" % k, "T%d.Imp.X" % k, "T%d.Tr.step" % k]
    for k in [1, 2, 3]:
        names += ["Shunt%d.G" % k, "Shunt%d.B" % k]
    for t in ["Tie12", "Tie13", "Tie23"]:
        names += [t + ".R", t + ".X"]
    assert len(names) == 78
    return {n: i for i, n in enumerate(names)}

IDX = name_index()

def field(V, Q, xd, xq, pm0):
    return (V**4 + V**2 * Q * (xd + xq) + xd * xq * (Q**2 + pm0**2)) / (
        V * math.sqrt((V**2 + Q * xq) ** 2 + (pm0 * xq) ** 2))

def network(P, U, X):
    p = lambda n: P[IDX[n]]
    Z = {l: complex(p(l + ".R"), p(l + ".X")) for l in
         ["L11", "L12", "L13", "L21", "L22", "L23", "L31", "L32", "L33"]}
    ZT = {k: complex(p("T%d.Imp.R" % k), p("T%d.Imp.X" % k)) for k in [1, 2, 3]}
    n = {k: 1 + p("T%d.Tr.step" % k) * U[5 + k] for k in [1, 2, 3]}
    Ysh = {k: U[k - 1] * complex(p("Shunt%d.G" % k), p("Shunt%d.B" % k)) for k in [1, 2, 3]}
    shed = {k: 1 - U[2 + k] * p("Load%d.ShedStep" % k) for k in [1, 2, 3]}
    # tie: name, from, to, fault input
    ties = {"Tie12": ("B22", "B12", U[11]), "Tie23": ("B22", "B32", U[12]),
            "Tie13": ("B12", "B32", U[13])}
    V11 = p("Vsrc") * complex(math.cos(p("Asrc")), math.sin(p("Asrc")))
    buses = ["B12", "B13", "B21", "B22", "B23", "B31", "B32", "B33", "E1", "E2", "E3"]

    def load(k, Eint):
        V4 = n[k] * Eint
        Vm = abs(V4)
        Pl = (p("Load%d.P0" % k) * Vm**2 + X[k - 1] / p("Load%d.Tp" % k)) * shed[k]
        Ql = Pl * p("Load%d.Q0" % k) / p("Load%d.P0" % k)
        IL = ((Pl + 1j * Ql) / V4).conjugate()
        return V4, Vm, Pl, Ql, IL

    def quantities(z):
        V = {"B11": V11}
        for i, b in enumerate(buses):
            V[b] = complex(z[2 * i], z[2 * i + 1])
        q = {"V": V}
        I = {}
        for l, (a, b) in {"L11": ("B11", "B12"), "L12": ("B11", "B13"), "L13": ("B12", "B13"),
                          "L21": ("B21", "B22"), "L22": ("B21", "B23"), "L23": ("B22", "B23"),
                          "L31": ("B31", "B32"), "L32": ("B31", "B33"),
                          "L33": ("B32", "B33")}.items():
            I[l] = (V[a] - V[b]) / Z[l]
        for t, (a, b, f) in ties.items():
            div = 2 - f
            I[t] = 0j if div == 0.0 else (V[a] - V[b]) * div / complex(p(t + ".R"), p(t + ".X"))
        q["I"] = I
        for k in [1, 2, 3]:
            V4, Vm, Pl, Ql, IL = load(k, V["E%d" % k])
            V["B%d4" % k] = V4
            q["Load%d" % k] = (Vm, Pl, Ql, IL)
            I["T%d" % k] = n[k] * IL
            I["Sh%d" % k] = Ysh[k] * V["B%d3" % k]
        return q

    def residual(z):
        q = quantities(z)
        V, I = q["V"], q["I"]
        r = []
        for k in [1, 2, 3]:
            r.append(V["B%d3" % k] - V["E%d" % k] - ZT[k] * I["T%d" % k])
        r.append(I["L11"] + I["Tie12"] - I["L13"] - I["Tie13"])
        r.append(I["L12"] + I["L13"] - I["Sh1"] - I["T1"])
        r.append(I["L21"] - I["L23"] - I["Tie12"] - I["Tie23"])
        r.append(I["L22"] + I["L23"] - I["Sh2"] - I["T2"])
        r.append(I["L31"] + I["Tie13"] + I["Tie23"] - I["L33"])
        r.append(I["L32"] + I["L33"] - I["Sh3"] - I["T3"])
        out = []
        for c in r:
            out += [c.real, c.imag]
        for g, bus, lines, efd in [("G2", "B21", ("L21", "L22"), U[9]),
                                   ("G3", "B31", ("L31", "L32"), U[10])]:
            S = V[bus] * (I[lines[0]] + I[lines[1]]).conjugate()
            out.append(S.real - p(g + ".Pm0"))
            out.append(efd - field(abs(V[bus]), S.imag, p(g + ".xd"), p(g + ".xq"), p(g + ".Pm0")))
        return out

    z0 = [1.0, 0.0] * len(buses)
    z, info, ier, msg = fsolve(residual, z0, xtol=1e-13, full_output=True)
    # fsolve may stop at its rounding floor; the residual decides.
    assert max(abs(v) for v in residual(z)) < 1e-12, msg
    q = quantities(z)
    V, I = q["V"], q["I"]
    ang = lambda b: math.atan2(V[b].imag, V[b].real)
    Y = [0.0] * 86
    Wx = {}
    for k in [1, 2, 3]:
        Y[k - 1] = q["Load%d" % k][0]
        Y[4 + k] = abs(V["B%d3" % k])
    Y[3] = abs(V["B21"])
    Y[4] = abs(V["B31"])
    for i, b in enumerate(["B11", "B12", "B13", "B14", "B21", "B22", "B23", "B24", "B31", "B32",
                           "B33", "B34"]):
        Y[8 + 2 * i] = V[b].real - 1
        Y[9 + 2 * i] = V[b].imag
    src = -(I["L11"] + I["L12"])
    g2 = -(I["L21"] + I["L22"])
    g3 = -(I["L31"] + I["L32"])
    Y[32:34] = [src.real, src.imag]
    Y[34:36] = [g2.real, g2.imag]
    Y[36:38] = [g3.real, g3.imag]
    for k in [1, 2, 3]:
        IL = q["Load%d" % k][3]
        Y[36 + 2 * k:38 + 2 * k] = [IL.real, IL.imag]
        Y[42 + 2 * k:44 + 2 * k] = [I["Sh%d" % k].real, I["Sh%d" % k].imag]
    for i, t in enumerate(["Tie12", "Tie13", "Tie23"]):
        Y[50 + 2 * i:52 + 2 * i] = [I[t].real, I[t].imag]
    Y[56:62] = [I["L11"].real, I["L11"].imag, I["L12"].real, I["L12"].imag, I["L13"].real,
                I["L13"].imag]
    Y[62] = I["L11"].real
    Y[63] = I["L21"].imag
    Y[64:68] = [I["L22"].real, I["L22"].imag, I["L23"].real, I["L23"].imag]
    Y[68:74] = [I["L31"].real, I["L31"].imag, I["L32"].real, I["L32"].imag, I["L33"].real,
                I["L33"].imag]
    Ssrc = V["B11"] * (-src).conjugate()
    Y[74:76] = [Ssrc.real, Ssrc.imag]
    Y[76] = p("G2.Pm0")
    Y[77] = (V["B21"] * (-g2).conjugate()).imag
    Y[78] = p("G3.Pm0")
    Y[79] = (V["B31"] * (-g3).conjugate()).imag
    for k in [1, 2, 3]:
        Y[78 + 2 * k:80 + 2 * k] = [q["Load%d" % k][1], q["Load%d" % k][2]]
    W = [0.0] * 77
    W[0], W[1] = Y[8], Y[9]
    W[4], W[5] = abs(V["B11"]), ang("B11")
    W[8] = ang("B14")
    W[11], W[12] = abs(V["B12"]), ang("B12")
    W[15] = ang("B13")
    W[18], W[19] = abs(V["B21"]), ang("B21")
    W[22], W[23] = abs(V["B22"]), ang("B22")
    W[26] = ang("B23")
    W[29] = ang("B24")
    W[32], W[33] = abs(V["B31"]), ang("B31")
    W[36], W[37] = abs(V["B32"]), ang("B32")
    W[40] = ang("B33")
    W[43] = ang("B34")
    W[44] = I["L21"].real
    for k in [1, 2, 3]:
        base = 48 + 8 * (k - 1)
        W[44 + k] = q["Load%d" % k][0]
        E = V["E%d" % k]
        W[base:base + 8] = [E.real - 1, E.imag, n[k], 1.0, I["T%d" % k].real, I["T%d" % k].imag,
                            p("T%d.Imp.R" % k), p("T%d.Imp.X" % k)]
    W[72:75] = [2.0, 2.0, 2.0]
    W[75] = q["Load1"][1] + q["Load2"][1] + q["Load3"][1]
    W[76] = q["Load1"][2] + q["Load2"][2] + q["Load3"][2]
    dX = []
    for k in [1, 2, 3]:
        Vm = q["Load%d" % k][0]
        dX.append(p("Load%d.P0" % k) * (Vm ** p("Load%d.as" % k) - Vm ** p("Load%d.at" % k))
                  - X[k - 1] / p("Load%d.Tp" % k))
    return Y, W, dX

def inputs(efd1=1.5578, efd2=1.6254, shunt=(1, 1, 1), step=(0, 0, 0), tap=(0, 0, 0),
           faulted=(0, 0, 0)):
    return list(shunt) + list(step) + list(tap) + [efd1, efd2] + list(faulted)

def case(name, changes=None, states=(0.0, 0.0, 0.0), **kw):
    P = list(DEFAULTS)
    for k, v in (changes or {}).items():
        P[IDX[k]] = v
    # the block takes its states from the start-value parameters
    for k in [1, 2, 3]:
        P[IDX["Load%d.xp0" % k]] = states[k - 1]
    U = inputs(**kw)
    Y, W, dX = network(P, U, list(states))
    return name, P, U, list(states), Y, W, dX

CASES = [
    case("defaults"),
    case("taps, field voltages and recovery states", tap=(-1, 3, 3), efd1=1.6, efd2=1.7,
         states=(0.01, -0.05, 0.08)),
    case("load step on load 3", step=(0, 0, -5), efd1=1.78, efd2=1.78),
    case("resistances everywhere and a source angle",
         {"L11.R": 0.01, "L12.R": 0.02, "L13.R": 0.015, "L21.R": 0.01, "L22.R": 0.012,
          "L23.R": 0.02, "L31.R": 0.011, "L32.R": 0.013, "L33.R": 0.017, "T1.Imp.R": 0.005,
          "T2.Imp.R": 0.006, "T3.Imp.R": 0.007, "Tie12.R": 0.05, "Tie13.R": 0.08,
          "Tie23.R": 0.04, "Shunt1.G": 0.01, "Shunt2.G": 0.02, "Shunt3.G": 0.015, "Asrc": 0.1,
          "Vsrc": 1.05}),
    case("one circuit of Tie12 out, Tie13 open", faulted=(1, 0, 2)),
    case("Tie23 open, half a circuit of Tie13 out", faulted=(0, 2, 0.5), shunt=(1, 0, 0.5)),
    case("Tie12 open, load 1 shed completely", faulted=(2, 0, 0), step=(10, 0, 0),
         tap=(2, -2, 1)),
]

def fmt(v):
    return repr(float(v))

def main():
    here = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    lines = ["// Generated by plant_network_reference.py: operating points of the plant's",
             "// network solved by an independent nodal formulation. Do not edit.", ""]
    lines.append("static const PlantReferenceCase kPlantReferenceCases[] = {")
    for name, P, U, X, Y, W, dX in CASES:
        lines.append("    {\"%s\"," % name)
        for label, vec in [("parameters", P), ("inputs", U), ("states", X), ("outputs", Y),
                           ("auxiliaries", W), ("derivatives", dX)]:
            lines.append("     // %s" % label)
            lines.append("     {" + ", ".join(fmt(v) for v in vec) + "},")
        lines.append("    },")
    lines.append("};")
    with open(os.path.join(here, "plant_network_reference.inc"), "w") as f:
        f.write("\n".join(lines) + "\n")

if __name__ == "__main__":
    main()
