#!/usr/bin/env python3
"""Model of the texts the bulk SQL-to-C converters write for approximate numbers, dates,
timestamps, GUIDs and year-month intervals. Run once; its output is committed as
BulkModelFixtures.inc and read by the bulk conversion tests."""

import datetime
import struct
import uuid
from decimal import Decimal

FIXED_TOP = 2147483647


def c_string(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def real(value):
    """A value as single precision holds it; None beyond its range or lost below it."""
    try:
        single = struct.unpack('<f', struct.pack('<f', value))[0]
    except OverflowError:
        return None
    return None if (single == 0 and value != 0) else single


def approx_text(value, digits):
    """Significant digits, fixed notation in the fixed range, three-digit exponents."""
    if value == 0:
        return '0'
    magnitude = abs(value)
    floor = float('1e-%d' % min(digits, 22 - digits))
    rounded = Decimal(format(value, '.%de' % (digits - 1)))
    if floor <= magnitude <= FIXED_TOP:
        if magnitude >= 10 ** digits:
            # More integer digits than significant ones: the integer as it stands.
            return '%.0f' % value
        text = format(rounded, 'f')
        if '.' in text:
            text = text.rstrip('0').rstrip('.')
        return text
    text = format(value, '.%dg' % digits)
    if 'e' in text:
        mantissa, exponent = text.split('e')
        sign, number = exponent[0], exponent[1:]
        text = mantissa + 'e' + sign + number.rjust(3, '0')
    return text


def approx_at_capacity(value, digits, capacity):
    """(text kept, result) at a buffer of capacity bytes (NUL included)."""
    text = approx_text(value, digits)
    room = capacity - 1
    whole = len(text) if ('e' in text) else len(text.split('.')[0])
    if room < whole:
        return None, '22003/2'
    if room < len(text):
        return text[:room], '01S07/%d' % (0 if value < 0 else 1)
    return text, ''


APPROX_VALUES = [0.0, 1.0, -1.0, 0.5, -2.25, 123.456, -98765.4321, 1e9, 2147483647.0, 3e9, 1.5e20, -1.5e-15,
                 1e-7, 1.25e-8, 3.141592653589793, 1e100, -2.5e-300, 16777217.0, 0.1, 1e15, 123456789012345678.0]


def approx_fixtures(out):
    out.append('// value, REAL text (7 digits, the value rounded to single first; "" where single precision cannot hold it), DOUBLE text (15 digits)')
    out.append('inline const BulkApproxTextFixture BULK_APPROX_TEXTS[] = {')
    for value in APPROX_VALUES:
        r = real(value)
        if r is None:
            real_text = ''
        else:
            real_text = approx_text(r, 7)
        out.append('    {%r, %s, %s},' % (value, c_string(real_text), c_string(approx_text(value, 15))))
    out.append('};')
    out.append('// DOUBLE text at capacities 2 to 8: value, capacity, text kept ("" none), result')
    out.append('inline const BulkApproxCapacityFixture BULK_APPROX_CAPACITIES[] = {')
    for value in [1e20, 1.5, -1.5, 1.5e-15, 123.456, -1e-20, 12345.0, 2.5e+100]:
        for capacity in range(2, 9):
            text, result = approx_at_capacity(value, 15, capacity)
            out.append('    {%r, %d, %s, %s},' % (value, capacity, c_string(text or ''), c_string(result)))
    out.append('};')


def timestamp_text(year, month, day, hour, minute, second, fraction, precision, keep):
    if year > 0 and second < 60:
        # Years the calendar module knows: its own text, cut to the precision.
        stamp = datetime.datetime(year, month, day, hour, minute, second, fraction // 1000)
        text = stamp.isoformat(sep=' ', timespec='seconds')
    else:
        text = '%s%04d-%02d-%02d %02d:%02d:%02d' % ('-' if year < 0 else '', abs(year), month, day, hour, minute, second)
    if precision > 0 and (fraction != 0 or keep):
        text += '.' + ('%09d' % fraction)[:precision]
    return text


def date_text(year, month, day):
    if year > 0:
        return datetime.date(year, month, day).isoformat()
    return '-%04d-%02d-%02d' % (-year, month, day)


TIMESTAMPS = [(5, 1, 2, 3, 4, 5, 0), (-44, 3, 15, 12, 0, 0, 500000000), (2024, 2, 29, 23, 59, 59, 999999999),
              (1999, 12, 31, 0, 0, 61, 0), (2021, 3, 4, 5, 6, 7, 123456789), (9999, 12, 31, 23, 59, 59, 100)]


def datetime_fixtures(out):
    out.append('// year, month, day, hour, minute, second, fraction, precision, keep zero, text')
    out.append('inline const BulkTimestampFixture BULK_TIMESTAMP_TEXTS[] = {')
    for stamp in TIMESTAMPS:
        for precision in range(0, 10):
            for keep in (False, True):
                text = timestamp_text(*stamp, precision, keep)
                out.append('    {%d, %d, %d, %d, %d, %d, %du, %d, %s, %s},' %
                           (*stamp, precision, 'true' if keep else 'false', c_string(text)))
    out.append('};')
    out.append('inline const BulkDateFixture BULK_DATE_TEXTS[] = {')
    for (year, month, day) in [(5, 1, 2), (-44, 3, 15), (2024, 2, 29), (9999, 12, 31), (1, 1, 1)]:
        out.append('    {%d, %d, %d, %s},' % (year, month, day, c_string(date_text(year, month, day))))
    out.append('};')


GUIDS = ['12345678-9abc-def0-0123-456789abcdef', '00000000-0000-0000-0000-000000000000',
         'ffffffff-ffff-ffff-ffff-ffffffffffff', '6ba7b810-9dad-11d1-80b4-00c04fd430c8']


def guid_fixtures(out):
    out.append('// the 16 bytes of the value as stored (little-endian fields), its text')
    out.append('inline const BulkGuidFixture BULK_GUID_TEXTS[] = {')
    for text in GUIDS:
        stored = uuid.UUID(text).bytes_le
        back = str(uuid.UUID(bytes_le=stored)).upper()
        out.append('    {{%s}, %s},' % (', '.join('0x%02X' % b for b in stored), c_string(back)))
    out.append('};')


def year_month_text(years, months, negative, leading_precision, pad, shape):
    sign = '-' if negative else ''
    def lead(value):
        text = str(value)
        return text.rjust(leading_precision, '0') if pad else text
    if shape == 'YEAR':
        return sign + lead(years)
    if shape == 'MONTH':
        return sign + lead(months)
    return sign + lead(years) + '-' + '%02d' % months


def interval_fixtures(out):
    out.append('// shape, years, months, negative, pad, text (leading precision 2)')
    out.append('inline const BulkYearMonthFixture BULK_YEAR_MONTH_TEXTS[] = {')
    for shape, code in (('YEAR', 'TDW_SQL_INTERVAL_YEAR'), ('MONTH', 'TDW_SQL_INTERVAL_MONTH'),
                        ('YEAR_TO_MONTH', 'TDW_SQL_INTERVAL_YEAR_TO_MONTH')):
        for value, negative in ((14, False), (123, False), (1234, False), (123, True), (5, False), (0, False)):
            for pad in (False, True):
                years = value
                months = value if shape == 'MONTH' else (value % 12 if shape == 'YEAR_TO_MONTH' else 0)
                text = year_month_text(years, months, negative, 2, pad, shape)
                out.append('    {%s, %du, %du, %s, %s, %s},' % (code, years, months, 'true' if negative else 'false',
                                                              'true' if pad else 'false', c_string(text)))
    out.append('};')


def main():
    out = ['// Made by BulkConversionModel.py; do not edit by hand.', '#pragma once', '']
    approx_fixtures(out)
    datetime_fixtures(out)
    guid_fixtures(out)
    interval_fixtures(out)
    with open('BulkModelFixtures.inc', 'w') as f:
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
