"""Tests of scripts/check-layers.py: small trees with a README table of their own, and this tree."""

import importlib.util
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

_spec = importlib.util.spec_from_file_location("check_layers", os.path.join(ROOT, "scripts", "check-layers.py"))
check_layers = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check_layers)

# Top to bottom: app -> mid -> low; low/room, a subfolder with a row of its own, over low.
TABLE = """# A tree

## Where things are

| folder | what it holds | layer | may include |
|---|---|---|---|
| `app/` | the program | top | `mid/` |
| `mid/` | the middle | middle | `low/` |
| `low/room/` | a room of its own | bottom | `low/` |
| `low/` | the bottom | bottom | the C library |
| `tests/` | tests | | everything |

## Next
"""
CMAKE = "set(KELVO_SOURCE_FOLDERS\n  low mid app)\n"


def make_tree(root, files, table=TABLE, cmake=CMAKE):
    for path, text in {"README.md": table, "CMakeLists.txt": cmake, **files}.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


class CheckLayersTest(unittest.TestCase):
    def run_check(self, files, exceptions=(), **tree):
        saved = check_layers.KNOWN_EXCEPTIONS
        check_layers.KNOWN_EXCEPTIONS = list(exceptions)
        try:
            with tempfile.TemporaryDirectory() as root:
                make_tree(root, files, **tree)
                faults, _ = check_layers.check(root)
        finally:
            check_layers.KNOWN_EXCEPTIONS = saved
        return faults

    def test_includes_against_the_table(self):
        # (files, the faults expected: each a text the fault line must hold)
        cases = [
            # Down, and down through the row below (app -> mid -> low), pass; so do system headers.
            ({"app/A.cpp": '#include "mid/M.h"\n#include "low/L.h"\n#include <vector>\n',
              "mid/M.h": '#pragma once\n#include "low/L.h"\n'}, []),
            # Up, by either form of include, fails with file, line and include.
            ({"low/L.cpp": '// one\n#  include <mid/M.h>\n'},
             ['low/L.cpp:2: includes "mid/M.h": `low/` may not include `mid/`']),
            ({"mid/M.cpp": '#include "app/A.h"\n', "low/L.cpp": '#include "app/A.h"\n'},
             ['low/L.cpp:1: includes "app/A.h"', 'mid/M.cpp:1: includes "app/A.h"']),
            # A subfolder with a row of its own: the rest of its folder may not include it ...
            ({"low/L.cpp": '#include "low/room/R.h"\n'},
             ['low/L.cpp:1: includes "low/room/R.h": `low/` may not include `low/room/`']),
            # ... it may include its folder, and its own files are read under its own row.
            ({"low/room/R.cpp": '#include "low/L.h"\n#include "low/room/R.h"\n'}, []),
            ({"low/room/R.cpp": '#include "mid/M.h"\n'}, ['`low/room/` may not include `mid/`']),
            ({"mid/M.cpp": '#include "low/room/R.h"\n'}, ['`mid/` may not include `low/room/`']),
            # Rows that may include everything are not read.
            ({"tests/T.cpp": '#include "app/A.h"\n'}, []),
        ]
        for files, expected in cases:
            with self.subTest(files=files):
                faults = self.run_check(files)
                self.assertEqual(len(faults), len(expected), faults)
                for fault, text in zip(faults, expected):
                    self.assertIn(text, fault)

    def test_known_exceptions(self):
        files = {"low/L.cpp": '#include "mid/M.h"\n'}
        self.assertEqual(self.run_check(files, [("low", "mid/M.h", "waits for M.h to move")]), [])
        # Another header of the same folder is still a fault.
        faults = self.run_check({"low/L.cpp": '#include "mid/N.h"\n'}, [("low", "mid/M.h", "why")])
        self.assertEqual(len(faults), 2, faults)
        self.assertIn('includes "mid/N.h"', faults[0])
        # An exception no include needs (or one the table already allows) is a fault of its own.
        for exception in [("low", "mid/M.h", "why"), ("mid", "low/L.h", "why")]:
            with self.subTest(exception=exception):
                faults = self.run_check({"mid/M.cpp": '#include "low/L.h"\n'}, [exception])
                self.assertEqual(len(faults), 1, faults)
                self.assertIn("no longer needed", faults[0])

    def test_table_faults(self):
        # (table text replaced, CMake text, the fault expected)
        cases = [
            # A row naming a folder above it would let the layers run in a circle.
            (TABLE.replace("| bottom | the C library |", "| bottom | `app/` |"), CMAKE,
             "low may call `app/`, which does not stand below it"),
            (TABLE.replace("| top | `mid/` |", "| top | `nowhere/` |"), CMAKE, "`nowhere/` has no row of its own"),
            (TABLE, CMAKE.replace("app)", "app extra)"), "the build's folder `extra/` has no row"),
            (TABLE.replace("| `tests/` |", "| `mid/` |"), CMAKE, "`mid/` has two rows"),
        ]
        for table, cmake, expected in cases:
            with self.subTest(expected=expected):
                faults = self.run_check({"app/A.cpp": '#include "mid/M.h"\n'}, table=table, cmake=cmake)
                self.assertTrue(any(expected in fault for fault in faults), faults)
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {}, table="# A tree without the section\n")
            with self.assertRaises(check_layers.LayerTableError):
                check_layers.check(root)

    def test_this_tree_holds_its_table(self):
        faults, summary = check_layers.check(ROOT)
        self.assertEqual(faults, [])
        self.assertIn("includes between folders", summary)


if __name__ == "__main__":
    unittest.main()
