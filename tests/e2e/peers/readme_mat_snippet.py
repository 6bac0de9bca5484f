#!/usr/bin/env python3
"""Runs the README's Python snippet for MAT results, as printed there, on
the file run.mat of each folder given (run it with /usr/bin/python3, whose
scipy is the Debian one).

  readme_mat_snippet.py README FOLDER...

prints a line per folder, tab-separated: the folder, then
  "missing"                      when the folder has no run.mat,
  "error" and the exception      when the snippet fails on it, or
  "ok", the rows and columns of `data`, the size of run.mat in bytes, the
  names joined by commas and the elements of `data` row after row (one row
  per output time) as little-endian hex bytes.
"""
import os
import re
import sys

import numpy as np


def snippet(readme):
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    for block in re.findall(r"```python\n(.*?)```", text, re.S):
        if 'loadmat("run.mat"' in block:
            return block
    sys.exit("no snippet reading run.mat in " + readme)


def main():
    code = compile(snippet(sys.argv[1]), "README.md", "exec")
    for folder in sys.argv[2:]:
        os.chdir(folder)
        if not os.path.exists("run.mat"):
            print("%s\tmissing" % folder)
            continue
        scope = {}
        try:
            exec(code, scope)
        except Exception as e:  # the verdict of the calling test
            print("%s\terror\t%s: %s" % (folder, type(e).__name__, str(e).replace("\n", " ")))
            continue
        data = np.ascontiguousarray(scope["data"], dtype="<f8")
        print("%s\tok\t%d\t%d\t%d\t%s\t%s" % (folder, data.shape[0], data.shape[1], os.path.getsize("run.mat"),
                                            ",".join(scope["names"]), data.tobytes().hex()))


if __name__ == "__main__":
    main()
