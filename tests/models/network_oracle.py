#!/usr/bin/python3
"""Independent solution of the whole model's network at the initial point.

Formulated on the 11 complex bus voltages with plain nodal current balances
(not the model's 18 torn unknowns), solved with scipy's hybrid method. Writes
network_oracle_cases.inc, the fixture that network_oracle_test.cpp compares
the model's initial-call outputs against.

The parameters are decimal literals; the solution goes through the C
library's exp, sin, cos and pow, which differ in the last bit between CPUs, so
the check that the committed file is current compares it within a tolerance
(see tests/support/fixture_current.py).

Run: /usr/bin/python3 tests/models/network_oracle.py (an argument names
another folder to write network_oracle_cases.inc to)
"""
import os
import sys

import numpy as np
from scipy.optimize import fsolve

# Default parameters (index: value) of the network and exciters.
def defaults():
    p = {3: 1.03, 4: 0.0}
    for i in range(5, 23, 2):
        p[i], p[i + 1] = 0.0, 0.1
    p.update({26: 0.8948, 27: 0.84, 30: 0.5, 34: 0.8948, 35: 0.84, 38: 0.5})
    for k, (p0, q0) in enumerate([(0.1, 0.02), (1.0, 0.4), (1.3, 0.4)]):
        b = 39 + 7 * k
        p.update({b: 0.0, b + 1: 0.5, b + 2: 2.0, b + 3: p0, b + 4: q0, b + 5: 60.0, b + 6: 0.1})
    for k in range(3):
        p.update({60 + 3 * k: 0.0, 61 + 3 * k: 0.1, 62 + 3 * k: 0.02})
        p.update({69 + 2 * k: 0.0, 70 + 2 * k: 0.2})
    p.update({75: 0.0, 76: 0.8, 77: 0.0, 78: 1.6, 79: 0.0, 80: 0.8})
    p.update({81: 1.55, 82: 1.55, 83: 1.78, 84: 1.78, 91: 1.03, 92: 1.03})
    p.update({102: -1.0, 103: 3.0, 104: 3.0})
    return p


def base_inputs():
    u = [0.0] * 12
    u[0] = u[1] = u[2] = 1.0
    u[6] = u[7] = u[8] = 1.0
    return u


def field(v, q, xd, xq, pm0):
    return (v**4 + v * v * q * (xd + xq) + xd * xq * (q * q + pm0 * pm0)) / (
        v * np.sqrt((v * v + q * xq) ** 2 + (pm0 * xq) ** 2))


def solve(p, u, up):
    z = lambda r: complex(p[r], p[r + 1])
    vsrc = p[3] * np.exp(1j * p[4])
    ties = {'12': (75, u[9]), '13': (77, u[11]), '23': (79, u[10])}

    def tie_current(name, va, vb):
        r, f = ties[name]
        if 2.0 - f == 0.0:
            return 0.0
        return (va - vb) / (z(r) / (2.0 - f))

    names = ['B12', 'B13', 'B14', 'B21', 'B22', 'B23', 'B24', 'B31', 'B32', 'B33', 'B34']

    def unpack(v):
        return {n: complex(v[2 * i], v[2 * i + 1]) for i, n in enumerate(names)}

    def load(k, vl):
        b = 39 + 7 * k
        shed = 1.0 - u[3 + k] * p[b + 6]
        pl = p[b + 3] * abs(vl) ** 2 * shed
        ql = pl * p[b + 4] / p[b + 3]
        return np.conj(complex(pl, ql) / vl), pl, ql

    def ratio(k):
        return 1.0 + p[62 + 3 * k] * p[102 + k]

    def equations(v):
        V = unpack(v)
        out = []
        # Transformer k: V_high - V_low / n = Z_T * n * I_load.
        trans = []
        for k, (hi, lo) in enumerate([('B13', 'B14'), ('B23', 'B24'), ('B33', 'B34')]):
            n = ratio(k)
            il, _, _ = load(k, V[lo])
            trans.append(n * il)
            out.append(V[hi] - V[lo] / n - z(60 + 3 * k) * n * il)
        sh = [u[k] * complex(p[69 + 2 * k], p[70 + 2 * k]) for k in range(3)]
        # Current balances (currents leaving the bus).
        out.append((V['B12'] - vsrc) / z(5) + (V['B12'] - V['B13']) / z(9)
                   - tie_current('12', V['B22'], V['B12']) + tie_current('13', V['B12'], V['B32']))
        out.append((V['B13'] - vsrc) / z(7) + (V['B13'] - V['B12']) / z(9) + sh[0] * V['B13'] + trans[0])
        out.append((V['B22'] - V['B21']) / z(11) + (V['B22'] - V['B23']) / z(15)
                   + tie_current('12', V['B22'], V['B12']) + tie_current('23', V['B22'], V['B32']))
        out.append((V['B23'] - V['B21']) / z(13) + (V['B23'] - V['B22']) / z(15) + sh[1] * V['B23'] + trans[1])
        out.append((V['B32'] - V['B31']) / z(17) + (V['B32'] - V['B33']) / z(21)
                   - tie_current('13', V['B12'], V['B32']) - tie_current('23', V['B22'], V['B32']))
        out.append((V['B33'] - V['B31']) / z(19) + (V['B33'] - V['B32']) / z(21) + sh[2] * V['B33'] + trans[2])
        res = []
        for c in out:
            res += [c.real, c.imag]
        # Generators: P = Pm0 and the field relation equals the exciter law.
        for m, (g, l1, l2, xd, xq, pm0) in enumerate([('B21', (11, 'B22'), (13, 'B23'), 26, 27, 30),
                                                      ('B31', (17, 'B32'), (19, 'B33'), 34, 35, 38)]):
            vg = V[g]
            i_out = (vg - V[l1[1]]) / z(l1[0]) + (vg - V[l2[1]]) / z(l2[0])
            s = vg * np.conj(i_out)
            res.append(s.real - p[pm0])
            law = p[83 + m] if up[m] else 50.0 * (p[91 + m] - abs(vg)) + p[81 + m]
            res.append(field(abs(vg), s.imag, p[xd], p[xq], p[pm0]) - law)
        return res

    x0 = np.array([1.0, 0.0] * 11)
    x, info, ier, msg = fsolve(equations, x0, xtol=1e-13, full_output=True)
    # Polish: a few more starts from the solution until the residual is at
    # rounding level.
    for _ in range(3):
        x, info, ier, msg = fsolve(equations, x, xtol=1e-13, full_output=True)
    assert max(abs(np.array(equations(x)))) < 1e-12
    V = unpack(x)
    vload = [abs(V[b]) for b in ('B14', 'B24', 'B34')]
    vgen = [abs(V['B21']), abs(V['B31'])]
    vhigh = [abs(V[b]) for b in ('B13', 'B23', 'B33')]
    efd = [p[83 + m] if up[m] else 50.0 * (p[91 + m] - vgen[m]) + p[81 + m] for m in range(2)]
    return vload + vgen + vhigh + efd


# name, parameter overrides, input overrides, limiter states the model must reach
cases = [
    ('defaults', {}, {}, (0, 0)),
    ('losses', {5: 0.01, 7: 0.015, 9: 0.02, 11: 0.01, 13: 0.012, 15: 0.02, 17: 0.01, 19: 0.011, 21: 0.02,
                75: 0.08, 77: 0.12, 79: 0.05, 60: 0.01, 63: 0.015, 66: 0.02, 69: 0.01, 71: 0.02, 73: 0.015,
                4: 0.05}, {}, (0, 0)),
    ('shunts off', {}, {0: 0.0, 1: 0.0, 2: 0.0}, (0, 0)),
    ('Tie13 open', {}, {11: 2.0}, (1, 0)),
    ('Tie23 on one circuit, Tie12 at 0.5', {}, {10: 1.0, 9: 0.5}, (0, 0)),
    ('taps moved, load 3 shed', {102: 2.0, 103: -4.0, 104: 7.0}, {5: 3.0}, (0, 0)),
]

lines = ['// Generated by network_oracle.py; do not edit.',
         '// name, parameter overrides, input overrides, up_limit[1..2],',
         '// expected Vload[1..3], Vgen[1..2], Vhigh[1..3], Efd[1..2].']
for name, po, uo, up in cases:
    p = defaults()
    p.update(po)
    u = base_inputs()
    for k, v in uo.items():
        u[k] = v
    y = solve(p, u, up)
    pstr = ', '.join('{%d, %.17g}' % kv for kv in po.items())
    ustr = ', '.join('{%d, %.17g}' % kv for kv in uo.items())
    ystr = ', '.join('%.17g' % v for v in y)
    lines.append('{"%s", {%s}, {%s}, {%d, %d}, {%s}},' % (name, pstr, ustr, up[0], up[1], ystr))
here = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, 'network_oracle_cases.inc'), 'w') as f:
    f.write('\n'.join(lines) + '\n')
