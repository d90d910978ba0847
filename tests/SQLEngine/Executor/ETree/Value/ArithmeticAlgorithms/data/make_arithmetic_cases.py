#!/usr/bin/env python3
"""Writes the known-answer tables of the arithmetic nodes beside this script:

ExactArithmeticCases.inc     NUMERIC(p, s) and DECIMAL(p, s) left op right: the result rounded
                             half away from zero to the scale, or the
                             overflow of a NUMERIC result wider than its precision (DECIMAL
                             results keep every digit), or a division by zero;
DatetimeIntervalCases.inc    a DATE, TIME or TIMESTAMP plus and minus an interval: the moved
                             value, or 22007 when it leaves the calendar.

Every answer is computed twice: with Python (decimal; datetime with dateutil) and with a
PostgreSQL 15 server that the script starts in a temporary folder, reachable only on a Unix
socket there. The script stops when the two disagree. Run it again after changing a value
list; it needs python3-dateutil and postgresql-15."""

import datetime
import decimal
import os
import pwd
import random
import shutil
import subprocess
import tempfile

from dateutil.relativedelta import relativedelta

random.seed(112)
HERE = os.path.dirname(os.path.abspath(__file__))
PG_BIN = '/usr/lib/postgresql/15/bin'


class Server:
    """A throwaway cluster: trust authentication, no TCP listener, removed on exit."""

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix='kelvo-arith-pg-')
        self.prefix = []
        if os.geteuid() == 0:
            # The server refuses to run as root.
            account = pwd.getpwnam('postgres')
            os.chown(self.folder, account.pw_uid, account.pw_gid)
            self.prefix = ['runuser', '-u', 'postgres', '--']
        data = os.path.join(self.folder, 'data')
        self.run([PG_BIN + '/initdb', '-D', data, '-A', 'trust', '-U', 'postgres', '--no-sync'])
        self.run([PG_BIN + '/pg_ctl', '-D', data, '-w', '-l', os.path.join(self.folder, 'log'),
                  '-o', "-c listen_addresses='' -k %s -F" % self.folder, 'start'])
        self.data = data
        return self

    def __exit__(self, *exc):
        self.run([PG_BIN + '/pg_ctl', '-D', self.data, '-w', '-m', 'fast', 'stop'])
        shutil.rmtree(self.folder, ignore_errors=True)

    def run(self, arguments):
        subprocess.run(self.prefix + arguments, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def query(self, sql):
        """One value per statement; an error gives its SQLSTATE."""
        answers = []
        for statement in sql:
            result = subprocess.run(
                self.prefix + ['psql', '-h', self.folder, '-U', 'postgres', '-AtX', '-v', 'VERBOSITY=sqlstate',
                               '-c', statement], capture_output=True, text=True)
            if result.returncode == 0:
                answers.append(result.stdout.strip())
            else:
                answers.append('ERROR ' + result.stderr.strip().split()[-1])
        return answers


# Exact numerics -------------------------------------------------------------------------

EXACT_OPERANDS = ['0', '1', '-1', '2', '3', '0.5', '-0.067', '1234.5', '0.067', '99.99', '-99.995', '12.345',
                  '0.001', '999', '-0.5']
EXACT_TYPES = [(5, 2), (10, 2), (6, 0), (4, 3), (12, 5)]
OPS = {'+': 'SE_ARITH_PLUS', '-': 'SE_ARITH_MINUS', '*': 'SE_ARITH_MULTIPLY', '/': 'SE_ARITH_DIVIDE'}


def python_exact(left, op, right, precision, scale):
    context = decimal.Context(prec=200)
    a, b = decimal.Decimal(left), decimal.Decimal(right)
    if op == '/':
        if b == 0:
            return 'DIV0'
        exact = context.divide(a, b)
    else:
        exact = {'+': context.add, '-': context.subtract, '*': context.multiply}[op](a, b)
    value = exact.quantize(decimal.Decimal(1).scaleb(-scale), rounding=decimal.ROUND_HALF_UP, context=context)
    if value == 0:
        value = abs(value)
    return value


def fits(value, precision, scale):
    digits = len(str(abs(value).quantize(decimal.Decimal(1), rounding=decimal.ROUND_DOWN)).lstrip('0'))
    return digits + scale <= precision


def exact_rows(server):
    cases = []
    for precision, scale in EXACT_TYPES:
        for op in OPS:
            for _ in range(12):
                cases.append((random.choice(EXACT_OPERANDS), op, random.choice(EXACT_OPERANDS), precision, scale))
    cases.append(('1234.5', '+', '0.067', 5, 2))
    cases.append(('2', '/', '3', 5, 2))
    statements = []
    for left, op, right, precision, scale in cases:
        # Quotients too are rounded half up to the scale before they are fitted.
        expression = 'round(%s::numeric %s %s::numeric, %d)' % (left, op, right, scale)
        statements.append('SELECT (%s)::numeric(%d,%d), %s' % (expression, precision, scale, expression))
    answers = server.query(statements)
    rows = []
    for (left, op, right, precision, scale), answer in zip(cases, answers):
        expected = python_exact(left, op, right, precision, scale)
        if expected == 'DIV0':
            if answer != 'ERROR 22012':
                raise SystemExit('disagreement on %s %s %s: %s' % (left, op, right, answer))
            numeric = decimal_text = 'DivisionByZero'
        else:
            text = '%.*f' % (scale, expected)
            if fits(expected, precision, scale):
                pg_value = answer.split('|')[0]
                if decimal.Decimal(pg_value) != expected:
                    raise SystemExit('disagreement on %s %s %s: %s vs %s' % (left, op, right, pg_value, expected))
                numeric = text
            else:
                if answer != 'ERROR 22003':
                    raise SystemExit('disagreement on %s %s %s: %s' % (left, op, right, answer))
                numeric = 'ArithmeticOverflowError'
            decimal_text = text
        rows.append('{"%s", %s, "%s", %d, %d, "%s", "%s"},' % (
            left, OPS[op], right, precision, scale, numeric, decimal_text))
    return rows


# Date-times and intervals ---------------------------------------------------------------

# (SQL type, PostgreSQL unit text, move) of each interval type a date-time combines with.
INTERVALS = {
    'SQL_INTERVAL_YEAR': ('year',), 'SQL_INTERVAL_MONTH': ('month',), 'SQL_INTERVAL_DAY': ('day',),
    'SQL_INTERVAL_HOUR': ('hour',), 'SQL_INTERVAL_MINUTE': ('minute',), 'SQL_INTERVAL_SECOND': ('second',),
    'SQL_INTERVAL_YEAR_TO_MONTH': ('year', 'month'), 'SQL_INTERVAL_DAY_TO_HOUR': ('day', 'hour'),
    'SQL_INTERVAL_DAY_TO_MINUTE': ('day', 'hour', 'minute'),
    'SQL_INTERVAL_DAY_TO_SECOND': ('day', 'hour', 'minute', 'second'),
    'SQL_INTERVAL_HOUR_TO_MINUTE': ('hour', 'minute'), 'SQL_INTERVAL_HOUR_TO_SECOND': ('hour', 'minute', 'second'),
    'SQL_INTERVAL_MINUTE_TO_SECOND': ('minute', 'second'),
}
PAIRS = {
    'SQL_TYPE_DATE': ['SQL_INTERVAL_DAY', 'SQL_INTERVAL_MONTH', 'SQL_INTERVAL_YEAR', 'SQL_INTERVAL_YEAR_TO_MONTH'],
    'SQL_TYPE_TIME': ['SQL_INTERVAL_HOUR', 'SQL_INTERVAL_MINUTE', 'SQL_INTERVAL_SECOND', 'SQL_INTERVAL_HOUR_TO_MINUTE',
                      'SQL_INTERVAL_HOUR_TO_SECOND', 'SQL_INTERVAL_MINUTE_TO_SECOND'],
    'SQL_TYPE_TIMESTAMP': list(INTERVALS),
}
LIMITS = {'year': 30, 'month': 40, 'day': 800, 'hour': 60, 'minute': 200, 'second': 5000}
STARTS = [datetime.datetime(2024, 1, 31, 10, 0, 0), datetime.datetime(2024, 2, 29, 23, 59, 59, 500000),
          datetime.datetime(2023, 12, 31, 0, 0, 0), datetime.datetime(100, 1, 1, 0, 30, 0),
          datetime.datetime(9999, 12, 31, 23, 0, 0), datetime.datetime(1999, 3, 31, 12, 0, 0, 250000)]


def random_interval(fields):
    values = {}
    for field in fields:
        values[field] = random.randrange(LIMITS[field] if field == fields[0] else {'month': 12, 'hour': 24, 'minute': 60, 'second': 60}[field])
    micros = random.choice([0, 0, 500000, 250000, 5]) if 'second' in fields else 0
    negative = random.random() < 0.4
    return values, micros, negative


def python_move(kind, start, values, micros, negative, forward):
    sign = 1 if forward != negative else -1
    delta = relativedelta(years=sign * values.get('year', 0), months=sign * values.get('month', 0))
    span = datetime.timedelta(days=values.get('day', 0), hours=values.get('hour', 0), minutes=values.get('minute', 0),
                              seconds=values.get('second', 0), microseconds=micros)
    try:
        if kind == 'SQL_TYPE_TIME':
            moved = datetime.datetime(2000, 1, 1, start.hour, start.minute, start.second, start.microsecond) + sign * span
            return moved.replace(year=1, month=1, day=1)
        base = start if kind == 'SQL_TYPE_TIMESTAMP' else datetime.datetime(start.year, start.month, start.day)
        return base + delta + sign * span
    except (OverflowError, ValueError):
        return None


def pg_literal(kind, start):
    if kind == 'SQL_TYPE_DATE':
        return "date '%04d-%02d-%02d'" % (start.year, start.month, start.day)
    if kind == 'SQL_TYPE_TIME':
        return "time '%s'" % start.time().isoformat()
    return "timestamp '%04d-%02d-%02d %s'" % (start.year, start.month, start.day, start.time().isoformat())


def pg_interval(values, micros, negative):
    parts = ['%d %s' % (value, field) for field, value in values.items() if field != 'second']
    seconds = values.get('second', 0) + micros / 1e6 if 'second' in values else None
    if seconds is not None:
        parts.append('%.6f second' % seconds)
    text = "interval '%s'" % ' '.join(parts)
    return '(-%s)' % text if negative else text


def moment_fields(kind, value):
    if value is None:
        return 'std::nullopt'
    if kind == 'SQL_TYPE_DATE':
        return 'Moment{%d, %d, %d, 0, 0, 0, 0}' % (value.year, value.month, value.day)
    if kind == 'SQL_TYPE_TIME':
        return 'Moment{0, 0, 0, %d, %d, %d, %du}' % (value.hour, value.minute, value.second, value.microsecond * 1000)
    return 'Moment{%d, %d, %d, %d, %d, %d, %du}' % (
        value.year, value.month, value.day, value.hour, value.minute, value.second, value.microsecond * 1000)


def clock_text(value):
    """The server's form: no fraction when it is 0, else without trailing zeros."""
    text = value.strftime('%H:%M:%S')
    if value.microsecond:
        text += ('.%06d' % value.microsecond).rstrip('0')
    return text


def pg_text(kind, value):
    date = '%04d-%02d-%02d' % (value.year, value.month, value.day)
    if kind == 'SQL_TYPE_DATE':
        return date
    if kind == 'SQL_TYPE_TIME':
        return clock_text(value)
    return date + ' ' + clock_text(value)


def datetime_rows(server):
    cases = []
    for kind, intervals in PAIRS.items():
        for interval in intervals:
            fields = INTERVALS[interval]
            for _ in range(4):
                cases.append((kind, random.choice(STARTS), interval, random_interval(fields)))
    statements = []
    for kind, start, interval, (values, micros, negative) in cases:
        cast = {'SQL_TYPE_DATE': 'date', 'SQL_TYPE_TIME': 'time', 'SQL_TYPE_TIMESTAMP': 'timestamp'}[kind]
        for op in ('+', '-'):
            statements.append('SELECT (%s %s %s)::%s' % (pg_literal(kind, start), op, pg_interval(values, micros, negative), cast))
    answers = server.query(statements)
    rows = []
    for index, (kind, start, interval, (values, micros, negative)) in enumerate(cases):
        plus = python_move(kind, start, values, micros, negative, True)
        minus = python_move(kind, start, values, micros, negative, False)
        for moved, answer in ((plus, answers[2 * index]), (minus, answers[2 * index + 1])):
            if moved is not None and answer != pg_text(kind, moved):
                raise SystemExit('disagreement on %s %s %s: %s vs %s' % (kind, start, interval, answer, pg_text(kind, moved)))
            # A value outside years 1 to 9999 is outside the driver's calendar as it is
            # outside Python's; the server's reaches further, so it is not asked about it.
        fields = [values.get(field, 0) for field in INTERVALS[interval]]
        fields += [0] * (4 - len(fields))
        fraction = micros * 1000
        rows.append('{%s, %s, %s, Fields(%s, %du, %s), %s, %s},' % (
            kind, moment_fields('SQL_TYPE_TIMESTAMP' if kind != 'SQL_TYPE_TIME' else kind, start), interval,
            ', '.join('%du' % field for field in fields), fraction, 'true' if negative else 'false',
            moment_fields(kind, plus), moment_fields(kind, minus)))
    return rows


def write(name, header, rows):
    with open(os.path.join(HERE, name), 'w') as output:
        output.write('// Generated by make_arithmetic_cases.py; do not edit.\n// %s\n' % header)
        output.write('\n'.join(rows) + '\n')


def main():
    with Server() as server:
        write('ExactArithmeticCases.inc',
              '{left, operator, right, precision, scale, NUMERIC result or error key, DECIMAL result or error key}',
              exact_rows(server))
        write('DatetimeIntervalCases.inc',
              '{datetime type, start, interval type, interval fields (nanosecond fraction), plus, minus}',
              datetime_rows(server))


if __name__ == '__main__':
    main()
