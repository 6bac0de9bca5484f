#!/usr/bin/env python3
"""Checks that committed fixtures are what their script writes today.

    fixture_current.py [--rtol R] [--atol A] SCRIPT FILE...

runs SCRIPT under /usr/bin/python3 (Debian's, with numpy and scipy) with a
fresh folder as its one argument, and compares each FILE written there with
the FILE committed beside SCRIPT (FILE is relative to both folders). Exits 0
when all agree, 1 when one differs (the first differences are printed) and 77
(skipped) when /usr/bin/python3 lacks numpy or scipy.

Why numbers are compared by value, and within a tolerance where a library
computes them: the verdict must be the same on every x86-64 machine, and the
numerical libraries are not. numpy picks SIMD loops by CPU at import (its
sin, cos, exp, log and power differ in the last bit with and without AVX-512,
as NPY_DISABLE_CPU_FEATURES shows); glibc's libm picks FMA variants of sin,
cos, tan, atan, atan2, exp, log and pow by CPU, so Python's math module and
float ** are no way out (GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA shows it:
10.0 ** 126 changes); another BLAS orders its sums otherwise. So the fixture
scripts build their inputs from what is exactly rounded everywhere: decimal
literals, + - * / sqrt fmod, exact integers and fractions, and the uniform
draws of numpy's Generator -- never from a transcendental function (nor from
numpy's normal draws, whose rare branches call exp and log1p, except where a
library computes the input from them anyway, as a QR factor). What an oracle
(numpy, scipy, LAPACK) computes from them is compared here with

    |regenerated - committed| <= rtol * max(|regenerated|, |committed|) + atol

where each check states rtol and atol, well below the tolerance of the tests
that read the fixture. Do not bring back byte comparisons of such numbers.

Text files are compared token by token: a decimal number with a point or an
exponent, on either side, is compared as a number; every other token (names,
hexadecimal words and floats, punctuation) must match exactly, and so must
integers and numbers too large for a double.
Other files (MAT level-4 files built from exact values) must match byte for
byte. With rtol and atol 0 (the default) numbers must be equal in value.
"""
import argparse
import math
import os
import re
import subprocess
import sys
import tempfile

PYTHON = "/usr/bin/python3"
# A decimal number standing alone (not part of a name, a hexadecimal word or
# float, or a longer number).
NUMBER = re.compile(r"(?<![\w.])[-+]?(?:\d+\.\d*|\.\d+|\d+)(?:[eE][-+]?\d+)?(?![\w.])")
SHOWN = 10  # differences printed per file


def is_integer(token):
    return not any(c in token for c in ".eE")


def split(text):
    """Alternating text and number tokens, with the line of each number."""
    pieces, numbers, lines = [], [], []
    last, line = 0, 1
    for m in NUMBER.finditer(text):
        pieces.append(text[last:m.start()])
        line += pieces[-1].count("\n")
        numbers.append(m.group())
        lines.append(line)
        last = m.end()
    pieces.append(text[last:])
    return pieces, numbers, lines


def agree(a, b, rtol, atol):
    if not (math.isfinite(a) and math.isfinite(b)):
        return False  # a word like 1e999 (or a hexadecimal word 12e34567...)
    return a == b or abs(a - b) <= rtol * max(abs(a), abs(b)) + atol


def compare_text(name, new, old, rtol, atol):
    new_pieces, new_numbers, _ = split(new)
    old_pieces, old_numbers, lines = split(old)
    if new_pieces != old_pieces or len(new_numbers) != len(old_numbers):
        for k, (a, b) in enumerate(zip(new.splitlines(), old.splitlines())):
            if split(a)[0] != split(b)[0]:
                print(f"{name}:{k + 1}: the text differs\n  regenerated: {a[:200]}\n  committed:   {b[:200]}")
                return False
        print(f"{name}: the text differs (regenerated {new.count(chr(10))} lines, committed {old.count(chr(10))})")
        return False
    bad = 0
    worst = 0.0
    for a, b, line in zip(new_numbers, old_numbers, lines):
        if a == b:
            continue
        if is_integer(a) and is_integer(b):
            ok = False
        else:
            x, y = float(a), float(b)
            ok = agree(x, y, rtol, atol)
            if ok and x != y:
                worst = max(worst, abs(x - y) / max(abs(x), abs(y)))
        if not ok:
            bad += 1
            if bad <= SHOWN:
                print(f"{name}:{line}: regenerated {a}, committed {b}")
    if bad:
        print(f"{name}: {bad} of {len(new_numbers)} numbers differ beyond rtol {rtol:g}, atol {atol:g}")
        return False
    print(f"{name}: {len(new_numbers)} numbers agree (largest relative difference {worst:.3g})")
    return True


def compare(name, new_path, old_path, rtol, atol):
    if not os.path.exists(new_path):
        print(f"{name}: the script did not write it")
        return False
    if not os.path.exists(old_path):
        print(f"{name}: not committed")
        return False
    with open(new_path, "rb") as f:
        new = f.read()
    with open(old_path, "rb") as f:
        old = f.read()
    try:
        new_text, old_text = new.decode("utf-8"), old.decode("utf-8")
        binary = "\0" in new_text or "\0" in old_text
    except UnicodeDecodeError:
        binary = True
    if not binary:
        return compare_text(name, new_text, old_text, rtol, atol)
    if new != old:
        print(f"{name}: the bytes differ")
        return False
    print(f"{name}: {len(new)} bytes agree")
    return True


def main():
    parser = argparse.ArgumentParser(description="Compares regenerated fixtures with the committed ones.")
    parser.add_argument("--rtol", type=float, default=0.0)
    parser.add_argument("--atol", type=float, default=0.0)
    parser.add_argument("script")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    probe = subprocess.run([PYTHON, "-c", "import numpy, scipy"], capture_output=True)
    if probe.returncode != 0:
        print(f"skipped: {PYTHON} lacks numpy or scipy")
        return 77
    here = os.path.dirname(os.path.abspath(args.script))
    with tempfile.TemporaryDirectory() as folder:
        run = subprocess.run([PYTHON, args.script, folder], stdout=subprocess.DEVNULL)
        if run.returncode != 0:
            print(f"{args.script} failed (exit {run.returncode})")
            return 1
        ok = True
        for name in args.files:
            ok = compare(name, os.path.join(folder, name), os.path.join(here, name), args.rtol, args.atol) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
