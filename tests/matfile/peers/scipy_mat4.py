#!/usr/bin/env python3
"""scipy.io as a peer of the MAT level-4 reader and writers (run it with
/usr/bin/python3, whose scipy is the Debian one).

  scipy_mat4.py write DIR      writes the files the reader must read, made
                               by scipy.io.savemat(..., format='4')
  scipy_mat4.py describe FILE  prints what scipy.io.loadmat finds in FILE,
                               one matrix per line, tab-separated: name,
                               kind (f8, f4, i4 or char), rows, columns and
                               the elements column after column as hex bytes
                               (char: the rows, each as hex, comma-separated)
"""
import sys

import numpy as np
import scipy.io
import scipy.sparse

LONG_NAME = "n" * 100 + "y" * 50


def write(folder):
    numbers = {
        "D": np.array([[1.0, -0.0], [-2.5e-310, 1.7976931348623157e308], [np.nan, -np.inf]]),
        "F": np.array([[0.1, -3.5], [1.0e-40, 3.4028235e38]], dtype=np.float32),
        "I": np.array([[1, -2, 2147483647], [-2147483648, 0, 7]], dtype=np.int32),
        "row": np.arange(5.0),
        "col": np.arange(3.0).reshape(3, 1),
        "E": np.zeros((0, 3)),
        "S": "hello",
        "T": np.array(["ab", "abc"]),
        LONG_NAME: np.array([[42.0]]),
    }
    # One file per matrix keeps the order on file known, and one with all.
    for name, value in numbers.items():
        scipy.io.savemat("%s/scipy_%s.mat" % (folder, name[:10]), {name: value}, format="4", oned_as="row")
    # Matrices of every kind in one file, in this order.
    several = {name: numbers[name] for name in ("D", "T", "F", "E", "I", "S")}
    scipy.io.savemat("%s/scipy_several.mat" % folder, several, format="4", oned_as="row")
    scipy.io.savemat("%s/scipy_int16.mat" % folder, {"A": np.array([[1, 2]], dtype=np.int16)}, format="4")
    scipy.io.savemat("%s/scipy_uint8.mat" % folder, {"A": np.array([[1, 2]], dtype=np.uint8)}, format="4")
    scipy.io.savemat("%s/scipy_sparse.mat" % folder, {"A": scipy.sparse.csc_matrix(np.eye(2))}, format="4")


def describe(path):
    contents = scipy.io.loadmat(path, chars_as_strings=False, squeeze_me=False)
    for name, value in contents.items():
        if name.startswith("__"):
            continue
        value = np.asarray(value)
        if value.dtype.kind == "U":
            rows = ["".join(r).encode("latin-1").hex() for r in value]
            print("%s\tchar\t%d\t%d\t%s" % (name, value.shape[0], value.shape[1], ",".join(rows)))
            continue
        kind = {"float64": "f8", "float32": "f4", "int32": "i4"}.get(str(value.dtype), str(value.dtype))
        data = np.asfortranarray(value).tobytes(order="F").hex()
        print("%s\t%s\t%d\t%d\t%s" % (name, kind, value.shape[0], value.shape[1], data))


def main():
    if sys.argv[1] == "write":
        write(sys.argv[2])
    elif sys.argv[1] == "describe":
        describe(sys.argv[2])
    else:
        sys.exit("unknown command " + sys.argv[1])


if __name__ == "__main__":
    main()
