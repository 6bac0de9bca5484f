#!/usr/bin/env python3
"""Checks that the source files of a run-time folder (and of models/common)
call each other in no loop, from the symbols their compiled objects define
and need.

check_layers.py sees the includes; it relies on each header's declarations
being defined in the source file of the same name. A function declared in one
piece's header but defined in another piece's source breaks that, and a loop
of calls through it stays hidden from the include check. Here an object
stands on every other object of its folder that defines a symbol it needs
(strong definitions only: inline functions and template instances, emitted
weak wherever they are used, join no two objects), and no chain of such
needs may come back to where it began.

Usage: check_calls.py NM OBJECT... (the objects of the run-time and of
models/common, as CMake lists them).
"""
import os
import subprocess
import sys

from check_layers import loops_of

STRONG = set("TDBR")


def symbols(nm, path):
    """The global symbols the object defines strongly, and those it needs."""
    defined, needed = set(), set()
    listing = subprocess.run([nm, path], capture_output=True, text=True, check=True).stdout
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in STRONG:
            defined.add(fields[2])
        elif len(fields) == 2 and fields[0] == "U":
            needed.add(fields[1])
    return defined, needed


def folder_of(path):
    """The source folder of an object that CMake built under
    <folder>/CMakeFiles/<target>.dir/<subfolder>/: runtime/tables, common."""
    head, _, tail = os.path.normpath(path).partition("/CMakeFiles/")
    return "/".join([os.path.basename(head)] + os.path.dirname(tail).split("/")[1:])


def source_of(path):
    """The source file an object was built from, as its folder names it."""
    name = os.path.basename(path)
    return name[:-2] if name.endswith(".o") else name


def main(nm, objects):
    folders = {}
    for path in objects:
        folders.setdefault(folder_of(path), []).append(path)
    problems = []
    for folder, paths in sorted(folders.items()):
        table = {p: symbols(nm, p) for p in paths}
        uses = {source_of(p): {source_of(q) for q in paths if q != p and table[p][1] & table[q][0]}
                for p in paths}
        for chain in loops_of(uses):
            problems.append(f"{folder}: the files call each other in a loop: {' -> '.join(chain)}")
    for p in problems:
        print(p)
    print(f"{len(objects)} objects in {len(folders)} folders checked, {len(problems)} call loops")
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2:]))
