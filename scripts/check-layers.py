#!/usr/bin/env python3
"""Checks that every source folder includes only the folders the layer table lets it.

The table is the README's own ("Where things are"): a row names a folder (its first cell) and,
in its last cell, the folders it may include; "everything" there lets a row include anything.
A folder may include its own headers, those of the folders its row names and, through them,
those that their rows name in turn. Every folder a row names stands lower in the table, so the
layers cannot run in a circle, and every folder of the build (KELVO_SOURCE_FOLDERS in
CMakeLists.txt) has a row.

Includes that break the layers today and wait for their header to move are listed below as
known exceptions, each with its reason; one that no include needs any more is an error too, so
the list shrinks as the headers move.

Usage: python3 scripts/check-layers.py [--root DIR] (scripts/test.sh runs it before the builds)
Ends with 0 when the layers hold; otherwise prints one line per fault (file:line: the include
and the rule it breaks) and ends with 1.
"""

import argparse
import os
import re
import sys

# (folder that includes, header it includes, why the include is there and what ends it)
KNOWN_EXCEPTIONS = []

SOURCE_SUFFIXES = (".h", ".hpp", ".hh", ".inl", ".c", ".cc", ".cpp", ".y", ".l")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
TABLE_TITLE = "## Where things are"
EVERYTHING = "everything"


class LayerTableError(Exception):
    """The README's table cannot serve as the check's table."""


def read_table(readme_path):
    """The rows of the README's layer table, top to bottom: (folders, may-call folders or None)."""
    with open(readme_path, encoding="utf-8") as readme:
        lines = readme.read().splitlines()
    try:
        start = lines.index(TABLE_TITLE)
    except ValueError:
        raise LayerTableError(f'{readme_path}: no section "{TABLE_TITLE}"') from None
    rows = []
    in_table = False
    for number, line in enumerate(lines[start + 1:], start + 2):
        if line.startswith("## "):
            break
        if not line.startswith("|"):
            if in_table:
                break
            continue
        in_table = True
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if set(cells[0]) <= set("-: "):
            continue
        folders = [name.rstrip("/") for name in re.findall(r"`([^`]+)`", cells[0])]
        if not folders or cells[0] == "folder":
            continue
        last = cells[-1]
        may_call = None if last == EVERYTHING else [n.rstrip("/") for n in re.findall(r"`([^`]+)`", last)]
        rows.append((folders, may_call, number))
    if not rows:
        raise LayerTableError(f'{readme_path}: no table under "{TABLE_TITLE}"')
    return rows


def read_build_folders(cmake_path):
    """The source folders the build adds (KELVO_SOURCE_FOLDERS)."""
    with open(cmake_path, encoding="utf-8") as cmake:
        found = re.search(r"set\(KELVO_SOURCE_FOLDERS\s+([^)]*)\)", cmake.read())
    if not found:
        raise LayerTableError(f"{cmake_path}: no KELVO_SOURCE_FOLDERS")
    return found.group(1).split()


def layer_rules(rows, build_folders):
    """Folder -> the set of folders it may include; faults of the table itself as texts."""
    faults = []
    position = {}
    for index, (folders, _, number) in enumerate(rows):
        for folder in folders:
            if folder in position:
                faults.append(f"README.md:{number}: `{folder}/` has two rows")
            position[folder] = index
    for folder in build_folders:
        if folder not in position:
            faults.append(f"README.md: the build's folder `{folder}/` has no row in the layer table")
    allowed = {}
    for index in range(len(rows) - 1, -1, -1):
        folders, may_call, number = rows[index]
        if may_call is None:
            reach = None
        else:
            reach = set()
            for target in may_call:
                if target not in position:
                    faults.append(f"README.md:{number}: `{target}/` has no row of its own")
                elif position[target] <= index:
                    faults.append(f"README.md:{number}: {', '.join(folders)} may call `{target}/`, "
                                  "which does not stand below it")
                elif reach is not None:
                    reach.add(target)
                    # A row that may include everything lets those above it do so too.
                    reach = None if allowed[target] is None else reach | allowed[target]
        for folder in folders:
            allowed[folder] = reach
    return allowed, faults


def owner(path, folders):
    """The row folder a path (from the root) belongs to: the longest folder it lies in."""
    best = None
    for folder in folders:
        if (path == folder or path.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def check(root):
    """Every fault as a text line, in file order, and a summary of what was read."""
    rows = read_table(os.path.join(root, "README.md"))
    build_folders = read_build_folders(os.path.join(root, "CMakeLists.txt"))
    allowed, faults = layer_rules(rows, build_folders)
    if faults:
        return faults, ""
    folders = list(allowed)
    exceptions = {(source, header): reason for source, header, reason in KNOWN_EXCEPTIONS}
    for source, header in exceptions:
        if source not in allowed:
            faults.append(f"scripts/check-layers.py: the known exception for `{source}/` names no row")
    used = set()
    files = 0
    between = 0
    for folder in sorted(folders):
        if allowed[folder] is None:
            continue
        top = os.path.join(root, folder)
        for directory, subdirectories, names in os.walk(top):
            subdirectories.sort()
            for name in sorted(names):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                source = owner(relative, folders)
                if source != folder:
                    continue  # a subfolder with a row of its own is read under that row
                files += 1
                with open(path, encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        included = match.group(1)
                        target = owner(included, folders)
                        if target is None or target == source:
                            continue
                        between += 1
                        if target in allowed[source]:
                            continue
                        if (source, included) in exceptions:
                            used.add((source, included))
                            continue
                        faults.append(f'{relative}:{number}: includes "{included}": `{source}/` may not '
                                      f'include `{target}/` (README.md, "Where things are")')
    for key in exceptions:
        if key not in used and key[0] in allowed:
            faults.append(f'scripts/check-layers.py: the known exception `{key[0]}/` -> "{key[1]}" is no '
                          "longer needed: remove it")
    summary = (f"{files} files, {between} includes between folders, "
               f"{len(used)} known exceptions in use")
    return faults, summary


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="the source tree (default: the one this script is in)")
    arguments = parser.parse_args()
    try:
        faults, summary = check(arguments.root)
    except (LayerTableError, OSError) as error:
        print(f"check-layers: {error}", file=sys.stderr)
        return 1
    for fault in faults:
        print(f"check-layers: {fault}", file=sys.stderr)
    if faults:
        print(f"check-layers: {len(faults)} faults", file=sys.stderr)
        return 1
    print(f"check-layers: the layers hold ({summary})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
