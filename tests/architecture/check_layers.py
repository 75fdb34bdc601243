#!/usr/bin/env python3
"""Checks the direction of dependence between the folders of src/.

The build already refuses an include of app/ or cli/ from below (the libraries' include folder
holds no link to them). This check reads the includes themselves and also catches what an
include folder cannot: a relative include that climbs out of its folder, a folder that includes
one on a higher floor, and a circle between folders or between files.

Usage: check_layers.py SRC_DIR
       check_layers.py --self-test   (the check finds each kind of fault in a small made-up tree)
"""
import os
import re
import sys

# The floors from the ground up. A folder includes folders of its own floor or of lower ones;
# nothing includes the top.
FLOORS = [
    ["base"],
    ["storage", "web"],
    ["capture"],
    ["ui", "dialogs"],
    ["run", "sites", "tasks"],
    ["wizard"],
    ["app", "cli"],
]
FLOOR = {folder: i for i, names in enumerate(FLOORS) for folder in names}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def module_of(folder, name, files):
    """A header and its sources are one module; "createtask_list.cpp" belongs to "createtask"."""
    stem = os.path.splitext(name)[0]
    while stem and stem + ".h" not in files:
        if "_" not in stem:
            return folder + "/" + os.path.splitext(name)[0]
        stem = stem.rsplit("_", 1)[0]
    return folder + "/" + stem


def find_cycle(graph):
    """One circle of the graph as a list of nodes, or None."""
    state = {}
    for start in sorted(graph):
        if start in state:
            continue
        stack = [(start, iter(sorted(graph[start])))]
        path = [start]
        state[start] = 1
        while stack:
            node, edges = stack[-1]
            nxt = next(edges, None)
            if nxt is None:
                stack.pop()
                path.pop()
                state[node] = 2
            elif state.get(nxt) == 1:
                return path[path.index(nxt):] + [nxt]
            elif nxt not in state:
                state[nxt] = 1
                path.append(nxt)
                stack.append((nxt, iter(sorted(graph.get(nxt, ())))))
    return None


def check(src):
    """The faults of the tree under `src`, as lines."""
    faults = []
    folders = {}
    modules = {}
    # Each folder's file names, read once: includes look up the module they point at.
    listing = {folder: set(os.listdir(os.path.join(src, folder)))
               for folder in os.listdir(src) if os.path.isdir(os.path.join(src, folder))}
    for folder in sorted(listing):
        path = os.path.join(src, folder)
        if folder not in FLOOR:
            faults.append(f"{folder}/: a folder on no floor (add it to FLOORS and to docs/architecture.md)")
            continue
        files = listing[folder]
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            here = f"{folder}/{name}"
            mod = module_of(folder, name, files)
            modules.setdefault(mod, set())
            with open(os.path.join(path, name), encoding="utf-8") as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                if ".." in target.split("/"):
                    faults.append(f"{here}: relative include \"{target}\" leaves its folder")
                    continue
                if "/" not in target:
                    continue  # a generated header beside the build ("buildconfig.h")
                to_folder = target.split("/", 1)[0]
                if to_folder not in FLOOR:
                    continue
                if FLOOR[to_folder] > FLOOR[folder]:
                    faults.append(f"{here}: includes \"{target}\" from a higher floor")
                if to_folder != folder:
                    folders.setdefault(folder, set()).add(to_folder)
                to_mod = module_of(to_folder, os.path.basename(target), listing.get(to_folder, set()))
                if to_mod != mod:
                    modules[mod].add(to_mod)
    cycle = find_cycle(folders)
    if cycle:
        faults.append("folders include each other: " + " -> ".join(cycle))
    cycle = find_cycle(modules)
    if cycle:
        faults.append("files include each other: " + " -> ".join(cycle))
    return faults, len(modules)


def self_test():
    import tempfile

    cases = {
        "upward": ({"run/a.cpp": '#include "app/mainwindow.h"', "app/mainwindow.h": ""}, "from a higher floor"),
        "relative": ({"run/a.cpp": '#include "../app/mainwindow.h"'}, "relative include"),
        "folders": ({"storage/a.h": '#include "web/b.h"', "web/b.h": '#include "storage/c.h"', "storage/c.h": ""},
                    "folders include each other"),
        "files": ({"web/a.h": '#include "web/b.h"', "web/b.cpp": '#include "web/a.h"', "web/b.h": ""},
                  "files include each other"),
        "clean": ({"web/a.h": '#include "base/b.h"', "web/a.cpp": '#include "web/a.h"', "base/b.h": ""}, None),
    }
    failed = 0
    for name, (tree, expected) in cases.items():
        with tempfile.TemporaryDirectory() as src:
            for path, text in tree.items():
                os.makedirs(os.path.join(src, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(src, path), "w", encoding="utf-8") as f:
                    f.write(text + "\n")
            faults, _ = check(src)
            found = any(expected in fault for fault in faults) if expected else not faults
            if not found:
                failed += 1
                print(f"self-test {name}: expected {expected or 'no fault'}, got {faults}")
    print(f"self-test: {len(cases) - failed} of {len(cases)} cases as expected")
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    faults, modules = check(sys.argv[1])
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"{modules} modules in {len(FLOOR)} folders on {len(FLOORS)} floors: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
