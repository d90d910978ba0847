#!/usr/bin/env python3
"""Lists the message keys that the ODBC layer, the data-source interface, the Support
runtime and the tools raise (components 1, 2 and 3, all read from "ODBCMessages").

A key is a wide literal of message-key shape (u"CamelCase"), or the generated constant
that names one (MessageKeys::CamelCase), in a statement that names a component or an
exception or helper bound to one. Each key comes out once per component
with the parameter counts its throw sites pass (where the site shows them) and the first
site, so that a test can hold the message file against the code.

Usage: KelvoMessageKeys.py <source root> <output .inc>    (C++ initializer rows)
       KelvoMessageKeys.py <source root>                  (a readable list)
       KelvoMessageKeys.py --check-every-folder <source root>
           (every folder: each key given to a raising call is in its component's message
           file; the missing ones are listed and the exit status is 1)
"""
import os
import re
import sys

FOLDERS = ("ODBC", "DSI", "Support", "tools")

ODBC_ERROR, DSI_ERROR, SUPPORT_ERROR = 1, 2, 3

# Names in a statement that fix the component of the keys it raises.
COMPONENT_NAMES = {"ODBC_ERROR": ODBC_ERROR, "DSI_ERROR": DSI_ERROR, "SUPPORT_ERROR": SUPPORT_ERROR}

# Exceptions and helpers whose messages always belong to one component.
COMPONENT_CALLS = {
    "ODBCInternalException": ODBC_ERROR,
    "DSIException": DSI_ERROR,
    "BadColumnException": DSI_ERROR,
    "InvalidCatalogException": DSI_ERROR,
    "FileError::Throw": SUPPORT_ERROR,
    "ProductException": SUPPORT_ERROR,
}

# Literals of key shape that are not message keys: message file names, file class and
# operation names passed as parameters, setting and registry names.
NOT_KEYS = {
    "ODBCMessages", "SQLEngineMessages", "CSCommonMessages", "ServerMessages", "OLEDBMessages",
    # The vendor name and the names of the settings branches.
    "Kelvo", "Driver", "Server",
    # File class names passed as message parameters outside a parameter list.
    "MemoryFile",
    # A parameter text (an unknown value's name), not a key.
    "Unknown",
}

# Keys whose statement names no component take their folder's.
FOLDER_COMPONENTS = {"ODBC": ODBC_ERROR, "DSI": DSI_ERROR, "Support": SUPPORT_ERROR, "tools": SUPPORT_ERROR}

KEY_SHAPE = re.compile(r'^[A-Z][A-Za-z0-9]*[a-z][A-Za-z0-9]*$')
WIDE_LITERAL = re.compile(r'u"([A-Za-z0-9_]*)"')
# A key named through its generated constant (Support/MessageKeys.h) counts as the key written
# there; the qualifiers belong to the match, so the code around it reads as around a literal.
KEY_CONSTANT = re.compile(r'(?<![A-Za-z0-9_:])(?:(?:Kelvo::)?(?:ODBC|Support)::)?MessageKeys::([A-Za-z0-9_]+)')
# A key written as a narrow literal made wide where it is raised (kelvo_wstring("Key")).
NARROW_WIDENED = re.compile(r'(?<![A-Za-z0-9_:])(?:(?:Kelvo::)?Support::)?kelvo_wstring\(\s*"([A-Za-z0-9_]*)"\s*\)')
KEY_REFERENCE = re.compile(WIDE_LITERAL.pattern + '|' + KEY_CONSTANT.pattern + '|' + NARROW_WIDENED.pattern)
# Helpers that take a key as a narrow literal and raise it in one component with a fixed
# number of parameters: name -> (component, parameters).
KEY_HELPERS = {"ThrowOutOfRange": (SUPPORT_ERROR, 1)}
KEY_HELPER_CALL = re.compile(r'\b(' + '|'.join(KEY_HELPERS) + r')\(\s*"([A-Za-z0-9]+)"')
NARROW_TABLE_ROW = re.compile(r'\{\s*KV_ERR_[A-Z0-9_]+\s*,\s*DIAG_[A-Z0-9_]+\s*,\s*"([A-Za-z0-9]+)"\s*\}')
NARROW_CONSTANT = re.compile(r'Constant\(\s*"([A-Za-z0-9]+)"\s*,\s*(ODBC_ERROR|DSI_ERROR|SUPPORT_ERROR)')


def strip_comments(text):
    """Blanks comments (keeping line breaks) but not string contents."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def statement_around(text, start, end):
    """The statement holding text[start:end]: from after the previous ';', '{' or '}' at
    the literal's own nesting to the next ';'."""
    depth = 0
    i = start - 1
    while i >= 0:
        c = text[i]
        if c in ")]":
            depth += 1
        elif c in "([":
            if depth == 0:
                pass
            else:
                depth -= 1
        elif c == ';':
            break
        elif c in "{}" and depth == 0:
            # An initializer list inside a call is not a statement boundary: a '{' right
            # after '(' or ',' opens one.
            k = i - 1
            while k >= 0 and text[k].isspace():
                k -= 1
            if c == '{' and k >= 0 and text[k] in "(,=":
                i -= 1
                continue
            if c == '}':
                # Skip back over a balanced initializer list.
                level = 1
                i -= 1
                while i >= 0 and level:
                    level += {"}": 1, "{": -1}.get(text[i], 0)
                    i -= 1
                continue
            break
        i -= 1
    stop = text.find(';', end)
    return i + 1, (len(text) if stop < 0 else stop)


def skip_space(text, i):
    while i < len(text) and text[i].isspace():
        i += 1
    return i


def string_end(text, i):
    """The index of the closing quote of the string literal opening at i."""
    i += 1
    while i < len(text) and text[i] != '"':
        i += 2 if text[i] == '\\' else 1
    return i


def balanced_end(text, i, open_char, close_char):
    level = 0
    while i < len(text):
        c = text[i]
        if c == '"':
            i = string_end(text, i)
        elif c == open_char:
            level += 1
        elif c == close_char:
            level -= 1
            if level == 0:
                return i
        i += 1
    return -1


def count_list(body):
    """Top-level elements of an initializer list's body."""
    if not body.strip():
        return 0
    level, count = 0, 1
    i = 0
    while i < len(body):
        c = body[i]
        if c == '"':
            i = string_end(body, i)
        elif c in "([{":
            level += 1
        elif c in ")]}":
            level -= 1
        elif c == ',' and level == 0:
            count += 1
        i += 1
    return count


def parameter_count(text, literal_start, literal_end, statement):
    """The parameters a throw site passes with the key, or None when the site does not
    show them (a list built elsewhere)."""
    builders = statement.count(".AddParameter(")
    if "LocalizableDiagnosticBuilder" in statement:
        return builders
    i = skip_space(text, literal_end)
    # kelvo_wstring(u"Key") closes its own parenthesis first.
    if i < len(text) and text[i] == ')' and text[:literal_start].rstrip().endswith("kelvo_wstring("):
        i = skip_space(text, i + 1)
    if i >= len(text):
        return None
    if text[i] == ')':
        # Nothing follows the key: no parameters when the call is an exception's
        # constructor; a helper may add its own.
        before = re.sub(r'(?:Support::)?kelvo_wstring\(\s*$', '', text[:literal_start])
        return 0 if re.search(r'Exception\(\s*(?:[^()]|\([^()]*\))*$', before) else None
    if text[i] != ',':
        return None
    i = skip_space(text, i + 1)
    vector = re.match(r'(?:Support::)?std::vector<[^>]*>\s*', text[i:])
    if vector:
        i += vector.end()
    if text[i] == '{':
        close = balanced_end(text, i, '{', '}')
        return count_list(text[i + 1:close])
    if re.match(r'(-1\s*,\s*-1|in_rowNumber|in_row)', text[i:]):
        return 0
    match = re.match(r'LocalizableStringVecBuilder\((\d+)\)', text[i:])
    if match:
        return int(match.group(1))
    return None


def component_of(statement):
    named = {value for name, value in COMPONENT_NAMES.items() if re.search(r'\b' + name + r'\b', statement)}
    if len(named) == 1:
        return named.pop()
    calls = {value for name, value in COMPONENT_CALLS.items() if re.search(r'\b' + re.escape(name) + r'\b', statement)}
    if len(calls) == 1:
        return calls.pop()
    return None


def scan(root):
    """{(component, key): {"counts": set, "site": "file:line"}} and the unbound literals."""
    found = {}
    unbound = {}

    def note(component, key, count, path, line):
        entry = found.setdefault((component, key), {"counts": set(), "site": f"{path}:{line}"})
        if count is not None:
            entry["counts"].add(count)

    for folder in FOLDERS:
        for directory, _, files in sorted(os.walk(os.path.join(root, folder))):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root)
                with open(path, encoding="utf-8") as stream:
                    text = strip_comments(stream.read())
                for match in NARROW_TABLE_ROW.finditer(text):
                    note(SUPPORT_ERROR, match.group(1), None, relative, text.count("\n", 0, match.start()) + 1)
                for match in NARROW_CONSTANT.finditer(text):
                    note(COMPONENT_NAMES[match.group(2)], match.group(1), None, relative,
                         text.count("\n", 0, match.start()) + 1)
                for match in KEY_HELPER_CALL.finditer(text):
                    component, count = KEY_HELPERS[match.group(1)]
                    note(component, match.group(2), count, relative, text.count("\n", 0, match.start()) + 1)
                for match in KEY_REFERENCE.finditer(text):
                    key = next(group for group in match.groups() if group is not None)
                    if not KEY_SHAPE.match(key) or key in NOT_KEYS:
                        continue
                    line = text.count("\n", 0, match.start()) + 1
                    first, stop = statement_around(text, match.start(), match.end())
                    statement = text[first:stop]
                    prefix = text[first:match.start()]
                    if KEY_REFERENCE.search(prefix) and (prefix.count("{") > prefix.count("}")):
                        # A parameter in the list that follows the key.
                        continue
                    component = component_of(statement)
                    if component is None:
                        unbound.setdefault(key, f"{relative}:{line}")
                        component = FOLDER_COMPONENTS[folder]
                    note(component, key, parameter_count(text, match.start(), match.end(), statement), relative, line)
    return found, unbound


# The check of every folder: which component a folder's keys belong to when the raising
# call names none, and the message files, read for their packages' component ids.
EVERY_FOLDER_COMPONENTS = {
    "ODBC": ODBC_ERROR, "DSI": DSI_ERROR, "Support": SUPPORT_ERROR, "tools": SUPPORT_ERROR,
    "SQLEngine": 4, "SQLizer": 4,
    "Core": 100, "DriverCommon": 100, "DataEngine": 100, "HiveClient": 100, "Utils": 100, "Setup": 100, "DriverConfig": 100,
    "shared-driversupport": 110, "shared-thriftextension": 200, "shared-hadoop-driveroauthsupport": 870,
}
COMPONENT_WORDS = {"ODBC_ERROR": ODBC_ERROR, "DSI_ERROR": DSI_ERROR, "SUPPORT_ERROR": SUPPORT_ERROR}
# A call that raises or posts the key it is given (an exception's constructor, a throwing
# helper, a diagnostic, a posted warning).
RAISING_CALL = re.compile(r'(Exception|Throw\w*|\w*Throw|ThrowError|LocalizableDiagnostic|PostWarning|PostError)$')
# Wrappers around the key itself.
KEY_WRAPPERS = {"kelvo_wstring", "Support::kelvo_wstring", "Kelvo::Support::kelvo_wstring"}
PACKAGE = re.compile(r'<Package[^>]*\bID="(\d+)"[^>]*>(.*?)</Package>', re.S)
MESSAGE_KEY = re.compile(r'<Error\s+Key="([A-Za-z0-9_]+)"')


def message_keys(root):
    """{component id: set of keys}: the keys of the en-US message file that holds the
    component's package (a message is found in any package of its component's file)."""
    keys = {}
    for directory, folders, files in os.walk(root):
        # Build trees and hidden folders hold no message file of the sources.
        folders[:] = [name for name in folders if not name.startswith(("build", ".", "tests"))]
        if not directory.endswith(os.path.join("Resources", "Messages", "en-US")):
            continue
        for name in files:
            if name.endswith(".xml"):
                with open(os.path.join(directory, name), encoding="utf-8") as stream:
                    content = stream.read()
                file_keys = set(MESSAGE_KEY.findall(content))
                for package in PACKAGE.finditer(content):
                    keys.setdefault(int(package.group(1)), set()).update(file_keys)
    return keys


def raising_call(text, position):
    """The call the key at the position is given to, past the wrappers around the key
    (kelvo_wstring): (name, index of its "("), or None when the key stands in a brace list
    (a parameter of another key) or in no call."""
    level = 0
    i = position - 1
    while i >= 0:
        c = text[i]
        if c == '"':
            # Back over a string literal.
            i -= 1
            while i > 0 and not (text[i] == '"' and text[i - 1] != '\\'):
                i -= 1
        elif c in ")]}":
            level += 1
        elif c in "([{":
            if level > 0:
                level -= 1
            elif c != '(':
                return None
            else:
                j = i - 1
                while j >= 0 and text[j].isspace():
                    j -= 1
                end = j + 1
                while j >= 0 and (text[j].isalnum() or text[j] in "_:"):
                    j -= 1
                name = text[j + 1:end]
                if name not in KEY_WRAPPERS:
                    return name, i
        elif c == ';' and level == 0:
            return None
        i -= 1
    return None


# Helpers and exceptions outside the ODBC folders bound to one component, and the names of
# component constants.
EVERY_FOLDER_CALLS = dict(COMPONENT_CALLS, **{"ThrowTEError": 200, "ThriftExtension::ThrowTEError": 200,
                                              "ThrowDSError": 110, "DriverSupport::ThrowDSError": 110,
                                              "Support::FileError::Throw": SUPPORT_ERROR,
                                              "DSI::DSIException": DSI_ERROR, "DSI::BadColumnException": DSI_ERROR,
                                              "ThrowTemporaryTableError": DSI_ERROR,
                                              "DSI::ThrowTemporaryTableError": DSI_ERROR})
EVERY_FOLDER_WORDS = dict(COMPONENT_WORDS, STATEMENT_TEXT_TE_COMPONENT=200)


def raised_keys(root):
    """{(component, key): first site} of every key a raising call of any folder is given."""
    found = {}
    for folder, default in EVERY_FOLDER_COMPONENTS.items():
        for directory, _, files in sorted(os.walk(os.path.join(root, folder))):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8") as stream:
                    text = strip_comments(stream.read())
                for match in KEY_HELPER_CALL.finditer(text):
                    line = text.count("\n", 0, match.start()) + 1
                    found.setdefault((KEY_HELPERS[match.group(1)][0], match.group(2)), f"{os.path.relpath(path, root)}:{line}")
                for match in KEY_REFERENCE.finditer(text):
                    key = next(group for group in match.groups() if group is not None)
                    if not KEY_SHAPE.match(key) or key in NOT_KEYS:
                        continue
                    call = raising_call(text, match.start())
                    if call is None or not RAISING_CALL.search(call[0]):
                        continue
                    component = EVERY_FOLDER_CALLS.get(call[0], EVERY_FOLDER_CALLS.get(call[0].split("::")[-1], default))
                    for word in re.findall(r'\b([A-Z_]+_(?:ERROR|COMPONENT)|\d{1,3})\s*,', text[call[1]:match.start()]):
                        if word in EVERY_FOLDER_WORDS:
                            component = EVERY_FOLDER_WORDS[word]
                        elif word.isdigit() and int(word) in (4, 100, 110, 200, 870):
                            component = int(word)
                    line = text.count("\n", 0, match.start()) + 1
                    found.setdefault((component, key), f"{os.path.relpath(path, root)}:{line}")
    return found


def check_every_folder(root):
    """Prints each raised key that its component's message file lacks; 1 when any."""
    keys = message_keys(root)
    missing = [(site, component, key) for (component, key), site in raised_keys(root).items()
               if key not in keys.get(component, set())]
    for site, component, key in sorted(missing):
        print(f"{site}: message key {key} (component {component}) is in no message file of its component")
    return 1 if missing else 0


def write_if_changed(output, content):
    """Writes a generated file unless it already holds content, so that its time, and what
    compiles against it, stays as it is."""
    os.makedirs(os.path.dirname(output) or ".", exist_ok=True)
    old = None
    if os.path.exists(output):
        with open(output, encoding="utf-8") as stream:
            old = stream.read()
    if old != content:
        with open(output, "w", encoding="utf-8") as stream:
            stream.write(content)


def main():
    if sys.argv[1] == "--check-every-folder":
        sys.exit(check_every_folder(sys.argv[2]))
    root = sys.argv[1]
    found, unbound = scan(root)
    if len(sys.argv) > 2:
        rows = []
        for (component, key), entry in sorted(found.items()):
            counts = sorted(entry["counts"])
            rows.append('{%d, u"%s", {%s}, "%s"},' % (component, key, ", ".join(map(str, counts)), entry["site"]))
        content = "// Generated from the sources by cmake/KelvoMessageKeys.py; do not edit.\n" + "\n".join(rows) + "\n"
        write_if_changed(sys.argv[2], content)
        return
    for (component, key), entry in sorted(found.items()):
        print(component, key, sorted(entry["counts"]), entry["site"])
    print("-- unbound literals of key shape --")
    for key, site in sorted(unbound.items()):
        print(key, site)


if __name__ == "__main__":
    main()
