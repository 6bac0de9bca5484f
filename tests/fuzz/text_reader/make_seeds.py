#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_text_reader into corpus/.

An input is four bytes that choose how the file is read (byte 0 mod 5: the
file decides, requirements, name first, caller's storage, resumed row matrix;
bytes 1-3: type, rows and columns of the requirement, or where a growing file
first stops; with the name first, byte 2 the matrices passed over by name),
then the text of the file after its "#1".
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

BODIES = {
    "double": "\ndouble A(2,3)\n  1 2 3\n  4.5 -6e-3 7E+10\n\n",
    "int": "\nint I(2,8)\n 1 -2 3 4 5 6 7\n    8\n 2.9 -2.9 1e10 nan 0 0 0\n    -0\n\n",
    "float": "\nfloat F(1,5)\n 0.1 100000 100001 -3.4028235E+38 1.17549435E-38\n\n",
    "char": "\nchar C(3,5)\nhello\n\n  # kept\n\n",
    "char_cut": "\nchar D(2,0)\nab\n\n",
    "comments": "\n# a comment\n\n#another\ndouble B(2,2) # trailing\n1 # one\n#line\n2\n3\n4.5#c\n",
    "special": "\ndouble S(2,3)\n NAN -NAN INF\n -inf infinity 0x1.8p3\n",
    "empty": "\ndouble E(0,3)\nint N(1,1)\n7\n",
    "crlf": "\r\nchar Aclass(3,0)\r\nClass\r\n1.0\r\n \r\ndouble R(1,2)\r\n1 2\r\n",
    "rowwise": "\ndouble T(3,2)                              \n  1.000000000000000E+00  2.000000000000000E+00\n"
               "  3.000000000000000E+00  4.000000000000000E+00\n  5.000000000000000E+00  6.000000000000000E+00\n\n",
    "rowwise_open": "\ndouble T (0,2)                             \n",
    "long_line": "\ndouble L(1,1)" + " " * 250 + "# rest\n9\n",
    "bad_decl": "\ndouble A (2,3)\n1 2 3\n",
    "huge_dims": "\ndouble H(100000,100000)\n1\n",
    "overflow_dims": "\ndouble O(4294967297,1)\n1\n",
    "negative": "\ndouble M(-1,3)\n",
    "truncated": "\ndouble A(2,2)\n1 2 3 -",
    "mixed": "\nint a(3,4)\n1 2 3 4\n5 6 7 8\n9 10 11 12\n\nchar names(2,3)\nabc\nde\n\nfloat f(2,2)\n1.5 2.5\n3.5 4.5\n",
    "passed_over": "\nchar A(2,3)\nabc\nint B(9,9)\ndouble C(2,2) # c\n1\n# 5 6\n2 3\n4\ndouble Z(4,0)\n"
                   "char W(2,0)\nlong\n\nint B(1,2)\n7 8\n",
}

CONFIGS = {
    "decide": bytes([0, 0, 0, 0]),
    "forced_float": bytes([0, 1, 0, 0]),
    "forced_double": bytes([0, 2, 0, 0]),
    "require_double": bytes([1, 3, 0, 0]),
    "require_char": bytes([1, 4, 0, 0]),
    "require_bounds": bytes([1, 5, 0xFD, 0xFC]),
    "name_first": bytes([2, 0, 0, 0]),
    "storage_double": bytes([3, 2, 1, 2]),
    "storage_chars": bytes([3, 3, 2, 4]),
    "storage_rows": bytes([3, 4, 2, 1]),
    "resume": bytes([4, 128, 0, 0]),
    "name_skip": bytes([2, 0, 0x55, 0]),
    "name_skip_odd": bytes([2, 0, 0xAA, 0]),
    "name_skip_all": bytes([2, 0, 0xFF, 0]),
}


def main():
    corpus = os.path.join(HERE, "corpus")
    os.makedirs(corpus, exist_ok=True)
    pairs = [(b, c) for b in BODIES for c in ("decide", "require_double", "name_first")]
    pairs += [("double", c) for c in CONFIGS] + [("rowwise", "resume"), ("rowwise", "storage_rows"),
                                                 ("char", "storage_chars"), ("char", "require_char"),
                                                 ("mixed", "require_bounds"), ("float", "forced_double"),
                                                 ("int", "forced_float")]
    pairs += [(b, c) for b in ("mixed", "passed_over", "char", "char_cut", "comments", "empty", "truncated",
                               "huge_dims", "negative", "crlf")
              for c in ("name_skip", "name_skip_odd", "name_skip_all")]
    for body, config in sorted(set(pairs)):
        with open(os.path.join(corpus, f"seed_{body}_{config}"), "wb") as f:
            f.write(CONFIGS[config] + BODIES[body].encode("latin-1"))


if __name__ == "__main__":
    main()
