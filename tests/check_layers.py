#!/usr/bin/env python3
"""Checks that every include of the run-time, the models and the gateway runs
down the layers, never up or sideways.

From the bottom: runtime/core; runtime/solvers; runtime/modellib (its matrix
inverse calls the linear solver); runtime/matfile; runtime/tables;
runtime/block; the models (each model may use models/common, never another
model); the gateway. The platform stand-in (host_block.h and friends) is the
host's own interface, below everything. The host, the tests and the
benchmarks stand apart and are not checked.

Inside a folder of the run-time and of models/common the pieces stand in an
order too: a piece (a header with the source file of the same name) that
includes another piece of its folder stands on it, and no chain of such
includes may come back to where it began. A build's own model folder is left
out of this: its sections, memory and relations are one generated model and
call each other. The includes show what a piece stands on only where each
header's declarations are defined in the source file of its name;
check_calls.py follows the calls themselves, through the compiled objects.
"""
import os
import re
import sys

RANK = {
    "runtime/core": 0,
    "runtime/solvers": 1,
    "runtime/modellib": 2,
    "runtime/matfile": 3,
    "runtime/tables": 4,
    "runtime/block": 5,
    "models/common": 6,
    "models": 7,
    "gateway": 8,
}
PLATFORM_HEADERS = {"host_block.h", "host_console.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(folder):
    if folder.startswith("models/") and folder != "models/common":
        return "models"
    return folder


def piece_of(name):
    return os.path.splitext(name)[0]


def loops_of(uses):
    """The loops of a graph (uses: node -> the nodes it stands on), each as a
    chain that ends where it began."""
    loops = []
    state = {}

    def visit(node, chain):
        state[node] = "open"
        for other in sorted(uses.get(node, ())):
            if state.get(other) == "open":
                loops.append(chain[chain.index(other):] + [other])
            elif other not in state:
                visit(other, chain + [other])
        state[node] = "done"

    for node in sorted(uses):
        if node not in state:
            visit(node, [node])
    return loops


def loops_inside(folder, uses):
    """The include loops between the pieces of one folder."""
    return [f"{folder}: the pieces include each other in a loop: {' -> '.join(c)}"
            for c in loops_of(uses)]


def main(root):
    problems = []
    checked = 0
    for top in ("runtime", "models", "gateway"):
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            folder = os.path.relpath(dirpath, root)
            if folder in ("runtime", "models"):
                continue
            layer = layer_of(folder)
            uses = {}
            if layer not in RANK:
                problems.append(f"{folder}: a folder outside the known layers")
                continue
            for name in files:
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                for inc in INCLUDE.findall(text):
                    checked += 1
                    where = f"{folder}/{name}: #include \"{inc}\""
                    same_folder = os.path.dirname(inc) == os.path.relpath(folder, "runtime") or (
                        inc.startswith("common/") and folder == "models/common")
                    if "/" not in inc and os.path.exists(os.path.join(dirpath, inc)):
                        same_folder = True
                    if same_folder and piece_of(os.path.basename(inc)) != piece_of(name):
                        uses.setdefault(piece_of(name), set()).add(piece_of(os.path.basename(inc)))
                    if "/" not in inc:
                        if inc in PLATFORM_HEADERS or os.path.exists(os.path.join(dirpath, inc)):
                            continue
                        problems.append(f"{where}: a header of another folder without its folder")
                        continue
                    target = "runtime/" + os.path.dirname(inc)
                    if inc.startswith("common/"):
                        target = "models/common"
                    if target not in RANK:
                        problems.append(f"{where}: not a run-time or model-support header")
                    elif not os.path.exists(os.path.join(root, target, os.path.basename(inc))):
                        problems.append(f"{where}: no such header")
                    elif target != folder and RANK[target] >= RANK[layer]:
                        problems.append(f"{where}: runs from {layer} up or sideways to {target}")
            if folder.startswith("runtime/") or folder == "models/common":
                problems.extend(loops_inside(folder, uses))
    for p in problems:
        print(p)
    print(f"{checked} includes checked, {len(problems)} against the layers")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
