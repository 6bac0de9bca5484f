#!/usr/bin/python3
"""Writes the seed inputs of fuzz_table_files into corpus/.

An input is one byte (bit 0: spline, bits 1-2: the time tables'
extrapolation) and then a table file, in the text format or as MAT level-4
(written by scipy.io), holding matrices named as the harness asks: "a",
"b" and "tab".
"""
import io
import os

import numpy as np
import scipy.io

HERE = os.path.dirname(os.path.abspath(__file__))

TEXT = {
    "tables": "#1\ndouble a(3,2)\n0 0\n1 1\n2 4\ndouble b(4,2)\n0 0\n1 1\n1 2\n3 0\n"
              "double tab(4,4)\n0 0 2 4\n0 0 5 15\n1 3 10 20\n2 6 15 25\n",
    "one_row": "#1\ndouble a(1,2)\n3 4\ndouble tab(2,2)\n0 1\n1 5\ndouble b(1,2)\n0 7\n",
    "unsuitable": "#1\nint a(3,2)\n0 0\n1 1\n2 4\nchar b(1,3)\nabc\ndouble tab(2,5)\n0 1 2 3 4\n5 6 7 8 9\n",
    "unordered": "#1\ndouble a(3,2)\n0 0\n2 1\n1 4\ndouble b(3,2)\n2 0\n1 1\n0 2\n"
                 "double tab(3,3)\n0 1 1\n0 1 2\n1 3 4\n",
    "special": "#1\ndouble a(3,2)\nnan 0\n1 inf\n2 -inf\ndouble tab(3,3)\n0 0 1e308\n0 1 2\n1e308 3 4\n",
    "truncated": "#1\ndouble a(3,2)\n0 0\n1 1\n2",
    "classed": "#1\nchar Aclass(3,24)\nAclass\n1.0\ntables\ndouble a(2,2)\n0 1\n1 2\n",
}

MAT = {
    "mat4": {"a": np.array([[0.0, 0], [1, 1], [2, 4]]),
             "b": np.array([[0.0, 0], [1, 1], [1, 2], [3, 0]]),
             "tab": np.array([[0.0, 0, 2, 4], [0, 0, 5, 15], [1, 3, 10, 20], [2, 6, 15, 25]])},
    "mat4_types": {"a": np.array([[1, 2], [3, 4]], dtype=np.int32),
                   "b": np.array([[0.0, 1.0], [1.0, 2.0]], dtype=np.float32),
                   "tab": np.array(["table"])},
}

os.makedirs(os.path.join(HERE, "corpus"), exist_ok=True)
for name, text in TEXT.items():
    for selector in (0, 1, 4, 5):
        with open(os.path.join(HERE, "corpus", f"{name}_{selector}"), "wb") as f:
            f.write(bytes([selector]) + text.encode())
for name, matrices in MAT.items():
    buffer = io.BytesIO()
    scipy.io.savemat(buffer, matrices, format="4")
    for selector in (0, 3):
        with open(os.path.join(HERE, "corpus", f"{name}_{selector}"), "wb") as f:
            f.write(bytes([selector]) + buffer.getvalue())
