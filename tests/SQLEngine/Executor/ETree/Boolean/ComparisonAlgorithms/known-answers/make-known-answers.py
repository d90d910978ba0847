#!/usr/bin/env python3
"""Writes the known answers of the comparison tests (ETComparisonKnownAnswers.inc).

- ALL, ANY and IN over small integer subqueries with NULLs: PostgreSQL 15, a throw-away
  cluster in a temporary folder, reached on its Unix socket only (no TCP).
- IN and plain comparisons over integers: SQLite (the Python module).
- GUID order: Python's uuid module.

Run it by hand after changing the cases; the output is committed. As root, the cluster runs
as the user "postgres" (initdb refuses root).
"""

import itertools
import os
import random
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import uuid

OPS = ["=", "<>", ">", ">=", "<", "<="]
KINDS = ["SE_COMP_EQ", "SE_COMP_NE", "SE_COMP_GT", "SE_COMP_GE", "SE_COMP_LT", "SE_COMP_LE"]
VALUES = [None, 1, 3, 9]
ROW_SETS = [(), (None,), (1,), (3,), (None, 3), (None, 4), (1, 9, 2), (4, 5), (3, 3), (None, None), (9, None, 1)]
BIN = "/usr/lib/postgresql/15/bin"

OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ETComparisonKnownAnswers.inc")


def sql_value(value):
    return "NULL::int" if value is None else str(value)


def subquery(rows):
    if not rows:
        return "(SELECT v FROM (VALUES (1)) AS t(v) WHERE false)"
    return "(SELECT v FROM (VALUES %s) AS t(v))" % ", ".join("(%s)" % sql_value(r) for r in rows)


def truth(value):
    if value is None:
        return "ET_UNKNOWN"
    return "ET_TRUE" if value in (True, 1, "t", "true") else "ET_FALSE"


class Cluster:
    """A PostgreSQL cluster in a temporary folder, listening on its socket only."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="kelvo-pg-")
        self.data = os.path.join(self.folder, "data")
        self.prefix = []
        if os.geteuid() == 0:
            shutil.chown(self.folder, "postgres")
            self.prefix = ["runuser", "-u", "postgres", "--"]

    def run(self, *args, **kwargs):
        return subprocess.run(self.prefix + list(args), check=True, capture_output=True, text=True, **kwargs)

    def __enter__(self):
        self.run(os.path.join(BIN, "initdb"), "-D", self.data, "-A", "trust", "-E", "UTF8", "--no-locale")
        self.run(os.path.join(BIN, "pg_ctl"), "-D", self.data, "-w", "-l", os.path.join(self.folder, "log"),
                 "-o", "-c listen_addresses='' -k %s" % self.folder, "start")
        return self

    def query(self, statement):
        out = self.run(os.path.join(BIN, "psql"), "-h", self.folder, "-d", "postgres", "-At", "-c", statement)
        return out.stdout.strip()

    def __exit__(self, *exc):
        try:
            self.run(os.path.join(BIN, "pg_ctl"), "-D", self.data, "-m", "immediate", "stop")
        finally:
            shutil.rmtree(self.folder, ignore_errors=True)


def rows_literal(rows):
    return "{%s}" % ", ".join("null" if r is None else str(r) for r in rows)


def value_literal(value):
    return "null" if value is None else str(value)


def main():
    lines = ["// Written by make-known-answers.py; do not edit.", ""]

    cases = list(itertools.product(VALUES, ROW_SETS))
    with Cluster() as cluster:
        statements = []
        for value, rows in cases:
            for op in OPS:
                for quantifier in ("ALL", "ANY"):
                    statements.append("%s %s %s %s" % (sql_value(value), op, quantifier, subquery(rows)))
            statements.append("%s IN %s" % (sql_value(value), subquery(rows)))
        answers = cluster.query("SELECT " + ", ".join("(%s)::text" % s for s in statements)).split("|")
        version = cluster.query("SHOW server_version").split()[0]
    lines.append("// PostgreSQL %s: {form, kind, x, rows, answer}." % version)
    lines.append("#define KELVO_PG_QUANTIFIED_ANSWERS \\")
    index = 0
    entries = []
    for value, rows in cases:
        for kind in KINDS:
            for form in ("Form::ALL", "Form::ANY"):
                answer = answers[index]
                index += 1
                entries.append("    {%s, %s, %s, %s, %s}" % (form, kind, value_literal(value), rows_literal(rows),
                                                          truth(None if answer == "" else answer)))
        answer = answers[index]
        index += 1
        entries.append("    {Form::IN, SE_COMP_EQ, %s, %s, %s}" % (value_literal(value), rows_literal(rows),
                                                               truth(None if answer == "" else answer)))
    lines.append(", \\\n".join(entries))
    lines.append("")

    db = sqlite3.connect(":memory:")
    db.execute("CREATE TABLE t(id INTEGER, v INTEGER)")
    entries = []
    for number, rows in enumerate(ROW_SETS):
        db.executemany("INSERT INTO t VALUES (?, ?)", [(number, r) for r in rows])
    for value, (number, rows) in itertools.product(VALUES, enumerate(ROW_SETS)):
        (answer,) = db.execute("SELECT ? IN (SELECT v FROM t WHERE id = ?)", (value, number)).fetchone()
        entries.append("    {Form::IN, SE_COMP_EQ, %s, %s, %s}" % (value_literal(value), rows_literal(rows), truth(answer)))
    lines.append("// SQLite %s: IN over the same subqueries." % sqlite3.sqlite_version)
    lines.append("#define KELVO_SQLITE_IN_ANSWERS \\")
    lines.append(", \\\n".join(entries))
    lines.append("")

    entries = []
    for left, right in itertools.product(VALUES, repeat=2):
        for op, kind in zip(OPS, KINDS):
            (answer,) = db.execute("SELECT ? %s ?" % op, (left, right)).fetchone()
            entries.append("    {%s, %s, %s, %s}" % (kind, value_literal(left), value_literal(right), truth(answer)))
    lines.append("// SQLite %s: {kind, left, right, answer}." % sqlite3.sqlite_version)
    lines.append("#define KELVO_SQLITE_COMPARISON_ANSWERS \\")
    lines.append(", \\\n".join(entries))
    lines.append("")

    generator = random.Random(113)
    pool = [uuid.UUID(int=generator.getrandbits(128)) for _ in range(24)]
    # Neighbours that differ only in one group, so every group's order is exercised.
    base = pool[0]
    for shift in (0, 16, 48, 64, 96, 112):
        pool.append(uuid.UUID(int=base.int ^ (1 << shift)))
    entries = []
    for left, right in zip(pool, pool[1:] + pool[:1]):
        order = (left > right) - (left < right)
        entries.append('    {"%s", "%s", %d}' % (left, right, order))
    lines.append("// Python uuid: {left, right, order}.")
    lines.append("#define KELVO_UUID_ORDER_ANSWERS \\")
    lines.append(", \\\n".join(entries))
    lines.append("")

    with open(OUTPUT, "w") as out:
        out.write("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
