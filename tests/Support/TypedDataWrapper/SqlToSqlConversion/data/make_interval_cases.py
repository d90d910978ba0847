#!/usr/bin/env python3
"""Writes the interval model tables beside this script:

IntervalToIntervalCases.inc  every interval-to-interval pair of one family (109), worked out
                             as total nanoseconds or total months and split again;
IntervalTextCases.inc        an interval value, its text (pad flag on and off) and what the
                             text gives back when read into the same type;
NumberToIntervalCases.inc    every number type into every interval type (182 pairs), worked
                             out with exact decimals (the shortest decimal text of a float or
                             double, as it reads back).

Run it again after changing a value list."""

import math
import struct
from decimal import Decimal

# Name, type index, leading unit, finest unit, has a fraction. Day-time units: day 0, hour
# 1, minute 2, second 3; year-month: year 0, month 1.
DAY_TIME = [
    ('DAY', 65, 0, 0, False), ('DAY_TO_HOUR', 66, 0, 1, False), ('DAY_TO_MINUTE', 67, 0, 2, False),
    ('DAY_TO_SECOND', 68, 0, 3, True), ('HOUR', 69, 1, 1, False), ('HOUR_TO_MINUTE', 70, 1, 2, False),
    ('HOUR_TO_SECOND', 71, 1, 3, True), ('MINUTE', 72, 2, 2, False), ('MINUTE_TO_SECOND', 73, 2, 3, True),
    ('SECOND', 75, 3, 3, True),
]
YEAR_MONTH = [('MONTH', 74, 1, 1, False), ('YEAR', 76, 0, 0, False), ('YEAR_TO_MONTH', 77, 0, 1, False)]

SECONDS_IN = [86400, 3600, 60, 1]   # seconds in a day, hour, minute, second
MONTHS_IN = [12, 1]                 # months in a year, month
LIMITS = [None, 23, 59, 59]         # largest non-leading day-time field
NS = 10 ** 9
UINT32_MAX = 2 ** 32 - 1


def name_of(shape):
    return 'TDW_SQL_INTERVAL_' + shape[0]


def digits(n):
    return len(str(n))


def c_fields(values):
    return '{%s}' % ', '.join('%du' % v for v in values)


# Interval values of a shape -------------------------------------------------------------

def day_time_values(shape):
    """(fields by unit 0..3, fraction digits as text) of a few sound values of the shape."""
    _, _, lead, fine, _ = shape
    values = []

    def make(leading, rest, fraction):
        fields = [0, 0, 0, 0]
        fields[lead] = leading
        for unit in range(lead + 1, fine + 1):
            fields[unit] = rest[unit]
        return fields, fraction

    values.append(make(0, [0, 0, 0, 0], '0'))
    values.append(make(1, [0, 2, 3, 4], '123456789'))
    values.append(make(25, [0, 23, 59, 59], '999999999'))
    values.append(make(7, [0, 0, 0, 0], '5'))
    # 32-bit limits: totals just below and above 2^32 seconds, minutes and hours.
    for leading in (49710, 49711, 1193046, 1193047, 71582788, 71582789):
        values.append(make(leading, [0, 0, 30, 0], '0'))
    values.append(make(999999999, [0, 23, 59, 59], '999999999'))
    return values


def year_month_values(shape):
    _, _, lead, fine, _ = shape
    values = []
    for leading, month in ((0, 0), (1, 6), (25, 11), (999999999, 11), (357913941, 3), (7, 0)):
        fields = [0, 0]
        fields[lead] = leading
        if fine > lead:
            fields[1] = month
        values.append(fields)
    return values


def image_fields(shape, fields, fraction=None):
    _, _, lead, fine, has_fraction = shape
    out = [fields[u] for u in range(lead, fine + 1)]
    if has_fraction:
        out.append(fraction)
    return out


def fraction_at(text, precision):
    """The first precision digits of the fraction text, filled with zeros."""
    return int((text + '0' * precision)[:precision] or '0')


# Interval into interval -----------------------------------------------------------------

def split_day_time(shape, total_units, precision):
    """The fields of a total counted in the shape's finest unit (10^-precision seconds for
    the shapes with seconds)."""
    _, _, lead, fine, has_fraction = shape
    fields = [0, 0, 0, 0]
    fraction = 0
    rest = total_units
    if has_fraction:
        fraction = rest % (10 ** precision)
        rest //= 10 ** precision
    for unit in range(fine, lead, -1):
        ratio = SECONDS_IN[unit - 1] // SECONDS_IN[unit]
        fields[unit] = rest % ratio
        rest //= ratio
    fields[lead] = rest
    return fields, fraction


def interval_to_interval(source, source_seconds, fields, fraction_text, negative, target, leading, seconds):
    if source in YEAR_MONTH:
        total = sum(f * MONTHS_IN[u] for u, f in enumerate(fields))
        _, _, lead, fine, _ = target
        unit = MONTHS_IN[fine]
        kept, dropped = divmod(total, unit)
        out = [0, 0]
        if fine > lead:
            out[0], out[1] = divmod(kept, 12)
        else:
            out[lead] = kept
        lead_value = out[lead]
        result = image_fields(target, out)
    else:
        has_fraction = source[4]
        fraction = fraction_at(fraction_text, source_seconds) if has_fraction else 0
        total_ns = sum(f * SECONDS_IN[u] for u, f in enumerate(fields)) * NS
        if has_fraction:
            total_ns += fraction * 10 ** (9 - source_seconds)
        unit_ns = (10 ** (9 - seconds)) if target[4] else SECONDS_IN[target[3]] * NS
        kept, dropped = divmod(total_ns, unit_ns)
        out, out_fraction = split_day_time(target, kept, seconds)
        lead_value = out[target[2]]
        result = image_fields(target, out, out_fraction)
    if lead_value > UINT32_MAX or digits(lead_value) > leading:
        return '22015/%d' % (1 if negative else 0), []
    if dropped:
        return '01S07/%d' % (0 if negative else 1), result
    return '', result


def interval_rows():
    rows = []
    variants = [(9, 9), (9, 0), (2, 3)]
    for family in (DAY_TIME, YEAR_MONTH):
        for source in family:
            values = day_time_values(source) if family is DAY_TIME else [(v, '0') for v in year_month_values(source)]
            for index, (fields, fraction_text) in enumerate(values):
                source_seconds = (0, 3, 6, 9)[index % 4] if source[4] else 0
                negative = index % 3 == 1
                source_image = image_fields(source, fields, fraction_at(fraction_text, source_seconds))
                for target in family:
                    for leading, seconds in variants:
                        seconds = seconds if target[4] else 0
                        outcome, expected = interval_to_interval(
                            source, source_seconds, fields, fraction_text, negative, target, leading, seconds)
                        rows.append('{%s, %d, %s, %s, %s, %d, %d, "%s", %s},' % (
                            name_of(source), source_seconds, c_fields(source_image), 'true' if negative else 'false',
                            name_of(target), leading, seconds, outcome, c_fields(expected)))
    return rows


# Interval text and back -----------------------------------------------------------------

def interval_text(shape, fields, fraction, negative, leading, seconds, pad, year_month):
    _, _, lead, fine, has_fraction = shape
    text = str(fields[lead])
    if pad:
        text = text.rjust(leading, '0')
    if negative:
        text = '-' + text
    for unit in range(lead + 1, fine + 1):
        separator = '-' if year_month else (' ' if unit == 1 else ':')
        text += separator + '%02d' % fields[unit]
    if has_fraction and seconds > 0:
        text += '.' + str(fraction).rjust(seconds, '0')
    return text


def text_rows():
    rows = []
    for family in (DAY_TIME, YEAR_MONTH):
        year_month = family is YEAR_MONTH
        for shape in family:
            values = day_time_values(shape) if not year_month else [(v, '0') for v in year_month_values(shape)]
            # A leading field of 1000 and the largest one: written whole whatever the precision.
            samples = [values[0], values[1], values[2], max(values, key=lambda v: v[0][shape[2]])]
            thousand = list(values[1][0])
            thousand[shape[2]] = 1000
            samples.append((thousand, values[1][1]))
            for leading in (2, 9):
                for seconds in ((0, 6, 9) if shape[4] else (0,)):
                    for pad in (False, True):
                        for index, (fields, fraction_text) in enumerate(samples):
                            negative = index % 2 == 1
                            fraction = fraction_at(fraction_text, seconds)
                            text = interval_text(shape, fields, fraction, negative, leading, seconds, pad, year_month)
                            lead_value = fields[shape[2]]
                            back = '' if digits(lead_value) <= leading else '22015/%d' % (1 if negative else 0)
                            rows.append('{%s, %d, %d, %s, %s, %s, "%s", "%s"},' % (
                                name_of(shape), leading, seconds, c_fields(image_fields(shape, fields, fraction)),
                                'true' if negative else 'false', 'true' if pad else 'false', text, back))
    return rows


# Numbers into intervals -----------------------------------------------------------------

INTEGERS = [
    ('TDW_SQL_STINYINT', -2 ** 7, 2 ** 7 - 1), ('TDW_SQL_UTINYINT', 0, 2 ** 8 - 1),
    ('TDW_SQL_SSMALLINT', -2 ** 15, 2 ** 15 - 1), ('TDW_SQL_USMALLINT', 0, 2 ** 16 - 1),
    ('TDW_SQL_SINTEGER', -2 ** 31, 2 ** 31 - 1), ('TDW_SQL_UINTEGER', 0, 2 ** 32 - 1),
    ('TDW_SQL_SBIGINT', -2 ** 63, 2 ** 63 - 1), ('TDW_SQL_UBIGINT', 0, 2 ** 64 - 1),
    ('TDW_SQL_BIT', 0, 1),
]
INTEGER_VALUES = [0, 1, -1, 9, 10, 99, 100, -100, 127, -128, 999999999, -999999999, 1000000000]
EXACT_VALUES = ['0', '0.000', '12.75', '-12.75', '12.00', '3.25', '-0.5', '2.75319', '1.500', '99.9',
                '100', '999999999.999999999', '1000000000', '-1000000000.5', '0.0000000001', '7']
DOUBLE_VALUES = [0.0, -0.0, 0.5, -2.5, 1.25, 0.3, 0.1, 12.345678, 1.2345, 99.99, 100.0, 1e-7, 1e-10,
                 999999999.0, 999999999.5, 1e9, 1e10, -1e10, 5e-324, math.inf, -math.inf, math.nan]
FLOAT_VALUES = [0.0, 0.75, 0.1, -1.5, 99.5, 100.0, 123456.789, 1e-7, 999999936.0, 1e9, math.inf, math.nan]
SINGLE_TARGETS = [s for s in DAY_TIME + YEAR_MONTH if s[2] == s[3]]
VARIANTS = [(2, 0), (9, 3), (9, 9)]


def shortest_float(value):
    """The shortest decimal text that reads back as the same float."""
    for count in range(1, 10):
        text = '%.*e' % (count - 1, value)
        if struct.unpack('<f', struct.pack('<f', float(text)))[0] == value:
            return text
    return repr(value)


def leading_field(negative, whole, fraction_digits, scale_cuts, target, leading, seconds):
    """The model of a number's decimal digits into the leading field of the target."""
    if whole > 999999999 or digits(whole) > leading:
        return '22015/%d' % (1 if negative else 0), []
    precision = seconds if target[4] else 0
    kept = fraction_at(fraction_digits, precision)
    cut = any(c != '0' for c in fraction_digits[precision:]) or (scale_cuts and target[4] and len(fraction_digits) > precision)
    fields = [whole, kept] if target[4] else [whole]
    return ('01S07/%d' % (0 if negative else 1)) if cut else '', fields


def decimal_parts(text):
    """Sign, whole part and fraction digits of a plain decimal text."""
    value = Decimal(text)
    negative = value < 0
    digits_text = format(abs(value), 'f')
    whole, _, fraction = digits_text.partition('.')
    return negative, int(whole), fraction


def number_rows():
    rows = []
    multi = [s for s in DAY_TIME + YEAR_MONTH if s[2] != s[3]]

    def add(source, literal, negative_whole_fraction, scale_cuts):
        for target in SINGLE_TARGETS:
            for leading, seconds in VARIANTS:
                seconds = seconds if target[4] else 0
                if negative_whole_fraction is None:
                    outcome, fields, negative = '22015/2', [], False
                elif isinstance(negative_whole_fraction, str):
                    outcome, fields, negative = negative_whole_fraction, [], False
                else:
                    negative, whole, fraction = negative_whole_fraction
                    outcome, fields = leading_field(negative, whole, fraction, scale_cuts, target, leading, seconds)
                rows.append('{%s, %s, %s, %d, %d, "%s", %s, %s},' % (
                    source, literal, name_of(target), leading, seconds, outcome, c_fields(fields),
                    'true' if negative else 'false'))
        for target in multi:
            rows.append('{%s, %s, %s, 9, 0, "22015/2", {}, false},' % (source, literal, name_of(target)))

    for name, low, high in INTEGERS:
        for value in INTEGER_VALUES + [low, high]:
            if low <= value <= high:
                add(name, '"%d"' % value, (value < 0, abs(value), ''), False)
    for name in ('TDW_SQL_NUMERIC', 'TDW_SQL_DECIMAL'):
        for text in EXACT_VALUES:
            add(name, '"%s"' % text, decimal_parts(text), True)
    for name in ('TDW_SQL_FLOAT', 'TDW_SQL_DOUBLE'):
        for value in DOUBLE_VALUES:
            add(name, '"%s"' % repr(value), approx_parts(value, repr(value), 999999999), False)
    for value in FLOAT_VALUES:
        stored = struct.unpack('<f', struct.pack('<f', value))[0]
        text = shortest_float(stored) if math.isfinite(stored) else repr(stored)
        add('TDW_SQL_REAL', '"%s"' % text, approx_parts(stored, text, 1e9), False)
    return rows


def approx_parts(value, text, limit):
    if math.isnan(value):
        return None
    if abs(value) > limit:
        return '22015/%d' % (1 if value < 0 else 0)
    # The whole part is the value truncated (a float above 2^24 is whole, though its
    # shortest text rounds its last digits: 999999936 reads back from 9.9999994e+08); the
    # fraction digits are those of the shortest text.
    whole = int(abs(value))
    fraction = '' if whole == abs(value) else decimal_parts(text)[2]
    return value < 0, whole, fraction


def write(name, header, rows):
    with open(name, 'w') as out:
        out.write('// Generated by make_interval_cases.py: %s\n' % header)
        # Variants that differ only in a precision the target does not have give one row.
        out.write('\n'.join(dict.fromkeys(rows)) + '\n')


def main():
    write('IntervalToIntervalCases.inc',
          'source, source seconds precision, source image fields, negative, target, target leading\n'
          '// and seconds precision, outcome, expected image fields (none: nothing written).',
          interval_rows())
    write('IntervalTextCases.inc',
          'type, leading and seconds precision, image fields, negative, pad flag, the text, and\n'
          '// the outcome of reading the text back into the same type.',
          text_rows())
    write('NumberToIntervalCases.inc',
          'source, value text, target, leading and seconds precision, outcome,\n'
          '// expected image fields (none: nothing written), negative.',
          number_rows())


if __name__ == '__main__':
    main()
