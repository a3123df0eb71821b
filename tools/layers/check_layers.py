#!/usr/bin/env python3
"""Fails on any #include that points from a folder of the program to one above it or beside it.

The layer order is read from layers.txt beside this script. Every folder of the tree that holds
C++ sources, other than the tests, the tools and the build trees, must be listed there, so that a
new folder is placed before it can grow includes in either direction.

  check_layers.py [--root DIR]   check the tree (default: the repository around this script)
  check_layers.py --self-test    plant an upward include in a copy of the tree and expect it named
"""
import argparse
import os
import re
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "layers.txt")
SOURCE_ENDINGS = (".h", ".cpp", ".inc")
NOT_LAYERED = {"tests", "tools", "cmake", ".git", ".ci"}
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')


def read_table(path):
    """Layer index of every folder, and the allowed exceptions as (file, include) pairs."""
    layers, exceptions = {}, set()
    line_index = 0
    for number, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        if "->" in line:
            file_part, rest = line.split("->", 1)
            include, _, reason = rest.partition(":")
            if not reason.strip():
                sys.exit(f"{path}:{number}: an exception needs a reason after ':'")
            exceptions.add((file_part.strip(), include.strip()))
            continue
        for folder in line.split():
            if folder in layers:
                sys.exit(f"{path}:{number}: folder {folder} is listed twice")
            # Folders on one line share its layer.
            layers[folder] = line_index
        line_index += 1
    return layers, exceptions


def source_folders(root):
    for name in sorted(os.listdir(root)):
        path = os.path.join(root, name)
        if name in NOT_LAYERED or name.startswith("build") or not os.path.isdir(path):
            continue
        for _, _, files in os.walk(path):
            if any(f.endswith(SOURCE_ENDINGS) for f in files):
                yield name
                break


def violations(root, layers, exceptions):
    found = []
    for folder in source_folders(root):
        if folder not in layers:
            found.append(f"{folder}/: folder with sources is not listed in {os.path.relpath(TABLE, root)}")
    for folder in sorted(layers):
        base = os.path.join(root, folder)
        for directory, _, files in sorted(os.walk(base)):
            for name in sorted(files):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = match.group(1)
                        target_folder = target.split("/", 1)[0]
                        if "/" not in target or target_folder not in layers or target_folder == folder:
                            continue
                        if layers[target_folder] < layers[folder] or (relative, target) in exceptions:
                            continue
                        where = "beside" if layers[target_folder] == layers[folder] else "above"
                        found.append(f"{relative}:{number}: includes {target}, which lies {where} {folder}/")
    return found


def check(root):
    layers, exceptions = read_table(TABLE)
    found = violations(root, layers, exceptions)
    for line in found:
        print(line)
    print(f"layers: {len(found)} include(s) out of order" if found else "layers: every include points down")
    return 1 if found else 0


def self_test(root):
    """A copy of the tree passes; the same copy with one include planted upward fails, naming it."""
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "tree")
        for folder in source_folders(root):
            shutil.copytree(os.path.join(root, folder), os.path.join(copy, folder),
                            ignore=lambda d, names: [n for n in names if os.path.isfile(os.path.join(d, n))
                                                     and not n.endswith(SOURCE_ENDINGS)])
        layers, exceptions = read_table(TABLE)
        if violations(copy, layers, exceptions):
            print("self-test: the unchanged copy already fails")
            return 1
        lowest = min(layers, key=layers.get)
        highest = max(layers, key=layers.get)
        planted = os.path.join(copy, lowest, "planted.h")
        with open(planted, "w", encoding="utf-8") as out:
            out.write(f'#pragma once\n#include "{highest}/anything.h"\n')
        found = violations(copy, layers, exceptions)
        expected = f"{lowest}/planted.h:2: includes {highest}/anything.h"
        if not any(line.startswith(expected) for line in found):
            print(f"self-test: the planted include was not reported; got {found}")
            return 1
        os.remove(planted)
        os.makedirs(os.path.join(copy, "unlisted"))
        with open(os.path.join(copy, "unlisted", "x.cpp"), "w", encoding="utf-8") as out:
            out.write("int x;\n")
        if not any(line.startswith("unlisted/") for line in violations(copy, layers, exceptions)):
            print("self-test: a folder missing from the table was not reported")
            return 1
    print("self-test: the planted include and the unlisted folder were reported")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(HERE)))
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    return self_test(args.root) if args.self_test else check(args.root)


if __name__ == "__main__":
    sys.exit(main())
