#!/usr/bin/env /usr/bin/python3
"""Writes the seed inputs of fuzz_mat4_reader and fuzz_amat_open.

fuzz_mat4_reader: four bytes that choose how the file is read (byte 0: bit 0
the transposed layout, bits 1-3 the mode: the file decides, requirements,
name first, caller's storage, strip 0, resumed row matrix; bytes 1-3 the
type and dimensions of a requirement; with the name first, byte 2 the
matrices passed over by name), then the file.
fuzz_amat_open: one byte (bits 0-1 the class name NoClass, MyClass, none,
K; bits 2-3 the version none, "1.0", "", " "; bit 4 the read-all list),
then the file.

The files: records of every type and layout built from the record layout,
the golden files of tests/matfile/fixtures/mat4, files written by
scipy.io.savemat(format='4'), truncated and refused records, and text files.
"""
import glob
import os
import struct
import tempfile

import numpy as np
import scipy.io

HERE = os.path.dirname(os.path.abspath(__file__))
FUZZ = os.path.dirname(HERE)
GOLDENS = os.path.join(FUZZ, "..", "matfile", "fixtures", "mat4")


def record(code, name, mrows, ncols, payload, namlen=None):
    name = name.encode() + b"\0"
    namlen = len(name) if namlen is None else namlen
    return struct.pack("<5i", code, mrows, ncols, 0, namlen) + name + payload


def files():
    out = {}
    d = struct.pack("<6d", 1.0, -2.5, 3.0, 0.1, float("nan"), -1e300)
    out["double"] = record(0, "D", 2, 3, d)
    out["float"] = record(10, "F", 2, 3, struct.pack("<6f", 2.7, -2.7, 1e38, 0, 1, 2))
    out["int"] = record(20, "I", 3, 2, struct.pack("<6i", 1, -2, 3, -2147483648, 2147483647, 0))
    out["chars"] = record(51, "C", 3, 3, b"a a bbb\0\0")
    out["chars_p0"] = record(1, "C", 1, 3, struct.pack("<3d", 72, 105, float("nan")))
    out["empty"] = record(0, "E", 0, 3, b"") + record(0, "N", 1, 1, struct.pack("<d", 7))
    out["zero_width_chars"] = record(51, "Z", 5000, 0, b"")
    out["machine"] = record(1010, "M", 1, 1, struct.pack("<d", 1))
    out["precision"] = record(30, "P", 1, 1, b"\0" * 8)
    out["type_flag"] = record(2, "T", 1, 1, b"\0" * 8)
    out["negative_namlen"] = record(0, "", 1, 1, b"\0" * 8, namlen=-1)
    out["huge_namlen"] = record(0, "", 1, 1, b"", namlen=0x7FFFFFFF)
    out["long_name"] = record(0, "n" * 150, 1, 1, struct.pack("<d", 4))
    out["huge_dims"] = record(0, "H", 65536, 65536, b"\0" * 16)
    out["negative_dims"] = record(0, "H", -1, 3, b"")
    out["cut_header"] = record(0, "A", 1, 1, struct.pack("<d", 1))[:7]
    out["cut_data"] = record(0, "A", 2, 2, struct.pack("<3d", 1, 2, 3))
    out["several"] = out["double"] + out["chars"] + out["int"] + out["float"]
    rows = struct.pack("<6d", 0, 1, 2, 0.5, -1, 1e-3)
    out["row_wise"] = record(0, "rows", 3, 2, rows)
    for path in sorted(glob.glob(os.path.join(GOLDENS, "*.mat"))):
        out["golden_" + os.path.basename(path)[:-4]] = open(path, "rb").read()
    with tempfile.TemporaryDirectory() as folder:
        samples = {
            "D": np.array([[1.0, -0.0], [np.nan, -np.inf]]),
            "F": np.array([[0.1, -3.5]], dtype=np.float32),
            "I": np.array([[1, -2]], dtype=np.int32),
            "T": np.array(["ab", "abc"]),
            "A16": np.array([[1, 2]], dtype=np.int16),
        }
        for name, value in samples.items():
            path = os.path.join(folder, name + ".mat")
            scipy.io.savemat(path, {name: value}, format="4")
            out["scipy_" + name] = open(path, "rb").read()
        path = os.path.join(folder, "all.mat")
        scipy.io.savemat(path, samples, format="4")
        out["scipy_all"] = open(path, "rb").read()
    return out


def text_files():
    return {
        "text_class": b"#1\nchar Aclass(3,7)\nMyClass\n1.0\n \n\ndouble a(1,2)\n1 2\n\ndouble b(2,2)\n1 2\n3 4\n",
        "text_plain": b"#1\nint a(2,1)\n 1\n 2\n\nchar Aclass(3,3)\nK\n1\nd\n",
        "hash_only": b"#",
        "hash_two": b"#2\n",
    }


def write(target, name, data):
    folder = os.path.join(FUZZ, target, "corpus")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed_" + name), "wb") as f:
        f.write(data)


def main():
    binary = files()
    configs = {
        "decide": bytes([0, 0, 0, 0]),
        "trans": bytes([1, 0, 0, 0]),
        "require": bytes([2, 3, 0xFE, 0]),
        "require_rows": bytes([3, 5, 0, 0]),
        "name_first": bytes([4, 0, 0, 0]),
        "storage": bytes([6, 4, 1, 2]),
        "strip0": bytes([8, 0, 0, 0]),
        "resume": bytes([11, 128, 0, 0]),
        "name_skip": bytes([4, 0, 0x55, 0]),
        "name_skip_trans": bytes([5, 0, 0xAA, 0]),
        "name_skip_all": bytes([4, 0, 0xFF, 0]),
    }
    for name, data in binary.items():
        for config in ("decide", "trans", "name_first"):
            write("mat4_reader", name + "_" + config, configs[config] + data)
    for name in ("double", "chars", "several", "golden_chars_nul_normal", "scipy_T", "row_wise"):
        for config in ("require", "require_rows", "storage", "strip0", "resume"):
            write("mat4_reader", name + "_" + config, configs[config] + binary[name])
    # Names asked for and matrices passed over: every type and precision,
    # data cut short or beyond the file, a negative dimension.
    for name in ("several", "chars_p0", "empty", "zero_width_chars", "cut_data", "huge_dims", "negative_dims",
                 "long_name", "scipy_all", "golden_double_rows_trans"):
        for config in ("name_skip", "name_skip_trans", "name_skip_all"):
            write("mat4_reader", name + "_" + config, configs[config] + binary[name])
    # Opening: class files (text and binary), plain files, each asked with
    # and without a class, and through the read-all list.
    opened = dict(text_files())
    for name in ("golden_class_normal", "golden_class_trans", "golden_row_wise", "several", "scipy_all",
                 "double", "empty"):
        opened[name] = binary[name]
    for name, data in opened.items():
        for flags in (0, 1, 2 | 4, 1 | 16, 0 | 16):
            write("amat_open", "%s_%d" % (name, flags), bytes([flags]) + data)


if __name__ == "__main__":
    main()
