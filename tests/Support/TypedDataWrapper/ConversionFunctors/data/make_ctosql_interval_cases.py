#!/usr/bin/env python3
"""Writes CToSqlIntervalModelCases.inc: interval, FLOAT and DOUBLE parameters into text,
NUMERIC and SQL intervals, with the result and value an independent model gives
(datetime for day-time totals, decimal for fractions and exact numbers, struct for the
bits of floats and doubles and single-precision rounding). Run it again after changing
the value lists."""

import math
import struct
from datetime import timedelta
from decimal import Decimal, ROUND_DOWN, getcontext

getcontext().prec = 60

UINT32_MAX = 2 ** 32 - 1
LEADING_MAX = 999999999

# Kind: family, its fields (coarsest first), whether it has a fraction.
KINDS = {
    'YEAR': ('ym', ['year'], False),
    'MONTH': ('ym', ['month'], False),
    'YEAR_TO_MONTH': ('ym', ['year', 'month'], False),
    'DAY': ('dt', ['day'], False),
    'HOUR': ('dt', ['hour'], False),
    'MINUTE': ('dt', ['minute'], False),
    'SECOND': ('dt', ['second'], True),
    'DAY_TO_HOUR': ('dt', ['day', 'hour'], False),
    'DAY_TO_MINUTE': ('dt', ['day', 'hour', 'minute'], False),
    'DAY_TO_SECOND': ('dt', ['day', 'hour', 'minute', 'second'], True),
    'HOUR_TO_MINUTE': ('dt', ['hour', 'minute'], False),
    'HOUR_TO_SECOND': ('dt', ['hour', 'minute', 'second'], True),
    'MINUTE_TO_SECOND': ('dt', ['minute', 'second'], True),
}

# Where each field sits in the application's structure (MONTH and HOUR share 12).
OFFSET = {'year': 8, 'month': 12, 'day': 8, 'hour': 12, 'minute': 16, 'second': 20}
# Each unit in the family's finest unit of measure (seconds, months).
UNIT = {
    'day': timedelta(days=1), 'hour': timedelta(hours=1), 'minute': timedelta(minutes=1),
    'second': timedelta(seconds=1), 'year': 12, 'month': 1,
}
ORDER = ['year', 'month', 'day', 'hour', 'minute', 'second']
LIMIT = {'month': 11, 'hour': 23, 'minute': 59, 'second': 59}


def digits(value):
    return len(str(value))


def words_of(kind, fields, fraction):
    words = [0, 0, 0, 0, 0]
    for name, value in zip(KINDS[kind][1], fields):
        words[(OFFSET[name] - 8) // 4] = value
    if KINDS[kind][2]:
        words[4] = fraction
    return words


def in_units(name, finest):
    """How many of unit finest make one of unit name."""
    return UNIT[name] // UNIT[finest]


def total(kind, fields, finest):
    """The whole fields in the given unit: a timedelta sum for day-time values."""
    family, names, _ = KINDS[kind]
    if family == 'ym':
        return sum(v * in_units(n, finest) for n, v in zip(names, fields))
    span = timedelta(0)
    for name, value in zip(names, fields):
        span += value * UNIT[name]
    return span // UNIT[finest]


def rescale(fraction, a, b):
    if a < 0 or b < 0:
        return None
    if a == 0 or b == 0:
        return 0 if fraction == 0 else None
    if a >= b:
        q = 10 ** (a - b)
        return fraction // q if fraction % q == 0 else None
    q = 10 ** (b - a)
    return fraction * q if q <= UINT32_MAX and fraction <= UINT32_MAX // q else None


def interval_to_interval(src, fields, fraction, negative, src_fp, tgt, lp, tgt_fp):
    """The result posted last and the target's fields as "[-]f1:f2:..."."""
    s_names, t_names = KINDS[src][1], KINDS[tgt][1]
    finest = max(s_names[-1], t_names[-1], key=ORDER.index)
    amount = total(src, fields, finest)
    out = []
    for name in t_names:
        factor = in_units(name, finest)
        out.append(amount // factor)
        amount %= factor
    dropped = amount != 0 or (KINDS[src][2] and not KINDS[tgt][2] and fraction != 0)
    posts = []
    folded = ORDER.index(s_names[0]) < ORDER.index(t_names[0])
    too_long = digits(out[0]) > lp
    sum_failed = out[0] > UINT32_MAX or (folded and too_long)
    if sum_failed:
        posts.append('22015/2')
        out[0] = 0
    if dropped:
        posts.append('22015/2')
    frac = 0
    if KINDS[src][2] and KINDS[tgt][2]:
        # A fraction wider than its precision counts no 10^-fp seconds.
        frac = rescale(fraction, src_fp, tgt_fp) if src_fp == 0 or digits(fraction) <= src_fp else None
        if frac is None:
            posts.append('22015/2')
            frac = 0
    if not sum_failed and too_long:
        posts.append('22015/1' if negative else '22015/0')
    if KINDS[tgt][2]:
        out.append(frac)
    out = [v & UINT32_MAX for v in out]
    sign = '-' if negative and any(out) else ''
    return (posts[-1] if posts else ''), sign + ':'.join(str(v) for v in out)


def interval_text(kind, fields, fraction, negative, p, fp, pad, capacity):
    family, names, has_fraction = KINDS[kind]
    if fields[0] > LEADING_MAX or any(v > LIMIT[n] for n, v in zip(names[1:], fields[1:])) or \
            (has_fraction and fp > 0 and fraction > LEADING_MAX):
        return '22015/2', ''
    if digits(fields[0]) > p:
        return 'LeadingPrecision', ''
    result = ''
    lead = str(fields[0]).rjust(p, '0') if pad else str(fields[0])
    text = ('-' if negative else '') + lead
    for name, value in zip(names[1:], fields[1:]):
        text += ('-' if family == 'ym' else (' ' if name == 'hour' else ':')) + '%02d' % value
    if has_fraction and fp > 0:
        if digits(fraction) > fp:
            result, fraction = 'FractionalPrecision', 0
        text += '.' + str(fraction).rjust(fp, '0')
    if len(text) > capacity:
        return '22001', ''
    return result, text


def second_to_numeric(seconds, fraction, negative, fp, precision, scale):
    if fraction != 0 and digits(fraction) > fp:
        return '22015/2', ''
    integer_digits = precision - scale if scale < precision else 0
    if seconds != 0 and digits(seconds) > integer_digits:
        return '22003/2', ''
    exact = Decimal(seconds) + Decimal(fraction) / (Decimal(10) ** fp)
    kept = exact.quantize(Decimal(1).scaleb(-scale), rounding=ROUND_DOWN)
    is_negative = negative and exact != 0
    result = ''
    if kept != exact:
        result = '01S07/0' if is_negative else '01S07/1'
    if is_negative and kept != 0:
        kept = -kept
    return result, format(kept, 'f')


def to_single(value):
    return struct.unpack('<f', struct.pack('<f', value))[0]


def approx_to_interval(is_float, value, tgt, lp, fp):
    if math.isnan(value):
        return '22003/2', ''
    negative = value < 0
    magnitude = abs(value)
    if magnitude > LEADING_MAX or digits(int(magnitude)) > lp:
        return '22015/0', ''
    whole = math.trunc(magnitude)
    if tgt != 'SECOND':
        result = '' if magnitude == whole else '01S07/1'
        return result, ('-' if negative and whole else '') + str(whole)
    if is_float:
        product = to_single(to_single(magnitude - whole) * to_single(float(10 ** fp)))
    else:
        product = (magnitude - whole) * float(10 ** fp)
    fraction = min(math.floor(product), 10 ** fp - 1)
    result = '' if product == math.floor(product) else '01S07/1'
    sign = '-' if negative and (whole or fraction) else ''
    return result, '%s%d:%d' % (sign, whole, fraction)


def c_words(words):
    return ', '.join('%dU' % w for w in words)


def main():
    lines = ['// Generated by make_ctosql_interval_cases.py; do not edit.', '']

    lines.append('// {C type, sign, words at 8..24, source seconds precision, SQL type, leading precision,')
    lines.append('//  seconds precision, result, fields}')
    lines.append('#define CTOSQL_INTERVAL_TO_INTERVAL_CASES \\')
    samples = {
        'ym': [([1, 2], 0), ([0, 14], 0), ([357913941, 11], 0), ([83333333, 3], 0), ([12, 30], 0), ([0, 0], 0)],
        'dt': [([1, 2, 3, 4], 500), ([0, 25, 61, 59], 5), ([0, 0, 1, 1], 1000), ([178956970, 0, 0, 0], 0), ([41666666, 23, 59, 59], 999),
               ([0, 0, 0, 86400], 100), ([99, 99, 99, 99], 0), ([0, 0, 0, 0], 0), ([0, 4294967295, 4294967295, 0], 0),
               ([178956971, 0, 0, 49711], 0)],
    }
    rows = []
    for src, (family, s_names, _) in KINDS.items():
        for tgt, (t_family, _, t_fraction) in KINDS.items():
            if family != t_family:
                continue
            for sample_fields, sample_fraction in samples[family]:
                pool = dict(zip(['year', 'month'] if family == 'ym' else ['day', 'hour', 'minute', 'second'], sample_fields))
                fields = [pool[n] for n in s_names]
                for negative, lp, src_fp, tgt_fp in ((False, 2, 3, 1), (True, 9, 3, 6)):
                    if not t_fraction:
                        tgt_fp = 0
                    result, shown = interval_to_interval(src, fields, sample_fraction, negative, src_fp, tgt, lp, tgt_fp)
                    rows.append('    {SQL_C_INTERVAL_%s, %d, {%s}, %d, SQL_INTERVAL_%s, %d, %d, "%s", "%s"}, \\' % (
                        src, 1 if negative else 0, c_words(words_of(src, fields, sample_fraction)), src_fp, tgt, lp,
                        tgt_fp, result, shown))
    lines += rows
    lines += ['', '']

    lines.append('// {C type, sign, words at 8..24, leading precision, seconds precision, pad, column size,')
    lines.append('//  result, text}')
    lines.append('#define CTOSQL_INTERVAL_TEXT_CASES \\')
    text_samples = [([7, 3, 5, 9], 70), ([12, 23, 59, 59], 999999), ([100, 0, 0, 0], 5), ([0, 24, 60, 60], 0),
                    ([999999999, 11, 1, 2], 1234567), ([5, 12, 0, 0], 0)]
    for kind, (family, names, _) in KINDS.items():
        for sample_fields, sample_fraction in text_samples:
            fields = sample_fields[:len(names)]
            for negative in (False, True):
                for p, fp, pad, capacity in ((2, 3, True, 30), (5, 0, True, 30), (9, 6, False, 30), (2, 1, False, 4)):
                    result, text = interval_text(kind, fields, sample_fraction, negative, p, fp, pad, capacity)
                    lines.append('    {SQL_C_INTERVAL_%s, %d, {%s}, %d, %d, %s, %d, "%s", "%s"}, \\' % (
                        kind, 1 if negative else 0, c_words(words_of(kind, fields, sample_fraction)), p, fp,
                        'true' if pad else 'false', capacity, result, text))
    lines += ['', '']

    lines.append('// {sign, seconds, fraction, source seconds precision, precision, scale, result, text}')
    lines.append('#define CTOSQL_SECOND_TO_NUMERIC_CASES \\')
    for seconds, fraction in ((12, 5), (12, 500000), (0, 5), (0, 0), (999999, 999999), (4294967295, 999999999), (7, 1),
                              (1, 123456789), (0, 1000000)):
        for fp in (1, 6, 9):
            for precision, scale in ((6, 3), (10, 0), (2, 2), (20, 9), (38, 12)):
                for negative in (False, True):
                    result, text = second_to_numeric(seconds, fraction, negative, fp, precision, scale)
                    lines.append('    {%d, %dU, %dU, %d, %d, %d, "%s", "%s"}, \\' % (
                        1 if negative else 0, seconds, fraction, fp, precision, scale, result, text))
    lines += ['', '']

    lines.append('// {C type, value bits, SQL type, leading precision, seconds precision, result, fields}')
    lines.append('#define CTOSQL_APPROX_TO_INTERVAL_CASES \\')
    values = [0.0, -0.0, 0.1, -0.1, 0.5, 2.5, -7.25, 59.999, 99.0, 99.5, 100.0, 123456.789, 999999936.0, 999999999.0,
              999999999.25, 1e9, 4294967296.0, 1e300, 1.401298464324817e-45, math.nan, math.inf, -math.inf, 0.999999999,
              16777217.0, 0.3333333333333333]
    for is_float in (True, False):
        for value in values:
            held = to_single(value) if is_float and not (math.isnan(value) or math.isinf(value)) and abs(value) < 3.4e38 else value
            if is_float and not (math.isnan(held) or math.isinf(held)) and abs(held) > 3.4e38:
                continue
            bits = struct.unpack('<I', struct.pack('<f', held))[0] if is_float else struct.unpack('<Q', struct.pack('<d', held))[0]
            for tgt in ('YEAR', 'MONTH', 'DAY', 'HOUR', 'MINUTE', 'SECOND'):
                for lp, fp in ((2, 3), (9, 9), (9, 0)):
                    result, shown = approx_to_interval(is_float, held, tgt, lp, fp)
                    lines.append('    {%s, 0x%016XULL, SQL_INTERVAL_%s, %d, %d, "%s", "%s"}, \\' % (
                        'SQL_C_FLOAT' if is_float else 'SQL_C_DOUBLE', bits, tgt, lp, fp, result, shown))
    lines += ['', '']

    with open(__file__.rsplit('/', 1)[0] + '/CToSqlIntervalModelCases.inc', 'w') as out:
        out.write('\n'.join(lines))


if __name__ == '__main__':
    main()
