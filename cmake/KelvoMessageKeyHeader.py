#!/usr/bin/env python3
"""Writes the message keys of a message file as C++ constants, one per key, so that code
names a key the file holds instead of typing its text: a key missing from the file no
longer compiles.

Each constant is named as its key (a search for a key seen in a log finds the file and
the raise sites alike) and holds the key as a wide literal. A key written in more than one
package comes out once: the component is chosen where the key is raised.

Usage: KelvoMessageKeyHeader.py <message file .xml> <namespace> <output .h>
"""
import os
import re
import sys

from KelvoMessageKeys import write_if_changed

ERROR_KEY = re.compile(r'<Error\s+Key="([^"]*)"')
IDENTIFIER = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*$')


def main():
    source, namespace, output = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(source, encoding="utf-8") as stream:
        keys = ERROR_KEY.findall(stream.read())
    if not keys:
        sys.exit(f"{source}: no message keys")
    unique = []
    for key in keys:
        if not IDENTIFIER.match(key):
            sys.exit(f"{source}: the key \"{key}\" cannot name a constant")
        if key not in unique:
            unique.append(key)
    lines = [
        f"// Generated at build time from {os.path.basename(source)} by",
        "// cmake/KelvoMessageKeyHeader.py; do not edit.",
        "#pragma once",
        "",
        f"namespace {namespace}",
        "{",
    ]
    lines += [f'    inline constexpr char16_t {key}[] = u"{key}";' for key in sorted(unique)]
    lines += ["}", ""]
    write_if_changed(output, "\n".join(lines))


if __name__ == "__main__":
    main()
