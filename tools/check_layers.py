#!/usr/bin/env python3
"""Fails on an #include that reaches up the folder layers.

Each folder of C++ code may include its own files and those of the folders
below it, never those above:

    base <- assets <- scene <- model <- lighting <- render <- app
         <- programs <- tools <- tests <- bench

base is the numerics and the platform runtime; scene, what a frame reads;
model, reading and preparing meshes; app, the application loop the programs
share; programs, the window shells and the headless renderer (the test
helpers use the tools' model writers, the benchmarks the tests' prepared
scenes). A quoted include is looked up beside the including file
first, then from the top of the tree, as the compiler does. A folder holding
code that is not in the list fails too, so that a new one gets its place.

    python3 tools/check_layers.py [ROOT]
"""
import os
import re
import sys

LAYERS = ["base", "assets", "scene", "model", "lighting", "render", "app", "programs", "tools", "tests", "bench"]
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc")
SKIPPED = {"build", ".git"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def TopFolder(path, root):
    relative = os.path.relpath(path, root)
    return relative.split(os.sep)[0] if os.sep in relative else ""


def IncludedFolder(source, name, root):
    """The top folder of the file that `#include "name"` in `source` reads, or None if it is not in the tree."""
    for base in (os.path.dirname(source), root):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            return TopFolder(candidate, root)
    return None


def Violations(root):
    rank = {folder: i for i, folder in enumerate(LAYERS)}
    found = []
    for top in sorted(os.listdir(root)):
        if top in SKIPPED or not os.path.isdir(os.path.join(root, top)):
            continue
        for directory, subdirs, files in os.walk(os.path.join(root, top)):
            subdirs.sort()
            for file in sorted(files):
                if not file.endswith(SOURCE_SUFFIXES):
                    continue
                source = os.path.join(directory, file)
                shown = os.path.relpath(source, root)
                if top not in rank:
                    found.append(f"{shown}: folder {top}/ has no place in the layers")
                    break
                with open(source, encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        folder = IncludedFolder(source, match.group(1), root)
                        if folder is None:
                            found.append(f"{shown}:{number}: {match.group(1)} is not in the tree")
                        elif folder not in rank:
                            found.append(f"{shown}:{number}: {match.group(1)} is in {folder}/, which has no place in the layers")
                        elif rank[folder] > rank[top]:
                            found.append(f"{shown}:{number}: {top}/ includes {match.group(1)} from a layer above, {folder}/")
    return found


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    found = Violations(root)
    for line in found:
        print(line, file=sys.stderr)
    if found:
        print(f"check_layers: {len(found)} include(s) against the layers " + " <- ".join(LAYERS), file=sys.stderr)
        return 1
    print("check_layers: every include follows the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
