#!/usr/bin/env python3
"""Writes CToSqlModelCases.inc: parameters bound as SQL_C_NUMERIC, SQL_C_DATE, SQL_C_TIME,
SQL_C_TIMESTAMP and SQL_C_BINARY with the outcome an independent model gives (decimal for the
numbers, datetime for the calendar, struct for the value images, uuid for the GUID text).

Each row: C type, source bytes (hex), C precision and scale, SQL type, unsigned flag, column
size, precision, scale, leading precision, flags (1 keep leading zero, 2 truncate zero,
4 keep zero timestamp fraction), then the result ("" or SQLSTATE[/kind]), the value as the
test describes it (only for a result that stores one) and the converted length (-1: not
compared). Run it again after changing the case lists."""

import datetime
import os
import struct
import uuid
from decimal import Decimal, getcontext

getcontext().prec = 200

KEEP_ZERO, TRUNC_ZERO, KEEP_TS_ZERO = 1, 2, 4

# ODBC names of the types the rows use.
SQL = {
    'CHAR': 'SQL_CHAR', 'VARCHAR': 'SQL_VARCHAR', 'WCHAR': 'SQL_WCHAR', 'WVARCHAR': 'SQL_WVARCHAR',
    'BIT': 'SQL_BIT', 'NUMERIC': 'SQL_NUMERIC', 'DECIMAL': 'SQL_DECIMAL', 'TINYINT': 'SQL_TINYINT',
    'SMALLINT': 'SQL_SMALLINT', 'INTEGER': 'SQL_INTEGER', 'BIGINT': 'SQL_BIGINT', 'REAL': 'SQL_REAL',
    'FLOAT': 'SQL_FLOAT', 'DOUBLE': 'SQL_DOUBLE', 'DATE': 'SQL_TYPE_DATE', 'TIME': 'SQL_TYPE_TIME',
    'TIMESTAMP': 'SQL_TYPE_TIMESTAMP', 'BINARY': 'SQL_BINARY', 'VARBINARY': 'SQL_VARBINARY',
    'GUID': 'SQL_GUID', 'I_YEAR': 'SQL_INTERVAL_YEAR', 'I_MONTH': 'SQL_INTERVAL_MONTH',
    'I_DAY': 'SQL_INTERVAL_DAY', 'I_HOUR': 'SQL_INTERVAL_HOUR', 'I_MINUTE': 'SQL_INTERVAL_MINUTE',
    'I_SECOND': 'SQL_INTERVAL_SECOND', 'I_DAY_TO_HOUR': 'SQL_INTERVAL_DAY_TO_HOUR',
    'I_DAY_TO_MINUTE': 'SQL_INTERVAL_DAY_TO_MINUTE', 'I_DAY_TO_SECOND': 'SQL_INTERVAL_DAY_TO_SECOND',
    'I_HOUR_TO_MINUTE': 'SQL_INTERVAL_HOUR_TO_MINUTE', 'I_HOUR_TO_SECOND': 'SQL_INTERVAL_HOUR_TO_SECOND',
    'I_MINUTE_TO_SECOND': 'SQL_INTERVAL_MINUTE_TO_SECOND', 'I_YEAR_TO_MONTH': 'SQL_INTERVAL_YEAR_TO_MONTH',
}
WIDE = {'WCHAR', 'WVARCHAR'}
TEXT = {'CHAR', 'VARCHAR'} | WIDE
INTEGERS = {  # name, unsigned -> lowest, highest
    ('TINYINT', False): (-2 ** 7, 2 ** 7 - 1), ('TINYINT', True): (0, 2 ** 8 - 1),
    ('SMALLINT', False): (-2 ** 15, 2 ** 15 - 1), ('SMALLINT', True): (0, 2 ** 16 - 1),
    ('INTEGER', False): (-2 ** 31, 2 ** 31 - 1), ('INTEGER', True): (0, 2 ** 32 - 1),
    ('BIGINT', False): (-2 ** 63, 2 ** 63 - 1), ('BIGINT', True): (0, 2 ** 64 - 1),
}
INTEGER_SIZE = {'TINYINT': 1, 'SMALLINT': 2, 'INTEGER': 4, 'BIGINT': 8}
FLT_MAX = struct.unpack('<f', bytes.fromhex('ffff7f7f'))[0]

ROWS = []


def row(c_type, source, target, result, value, length, c_precision=0, c_scale=0, unsigned=False,
        column=-1, precision=-1, scale=-1, leading=-1, flags=0):
    ROWS.append('{%s, "%s", %d, %d, %s, %s, %d, %d, %d, %d, %d, "%s", "%s", %d},' % (
        c_type, source.hex(), c_precision, c_scale, SQL[target], 'true' if unsigned else 'false', column,
        precision, scale, leading, flags, result, value, length))


def kind(negative):
    return '1' if negative else '0'


# Numbers ----------------------------------------------------------------------------------

def numeric_struct(sign, magnitude):
    """The 19-byte ODBC numeric structure; its own precision and scale bytes are junk on
    purpose, since only the bound C type's scale counts."""
    return struct.pack('<BBB', 38, 5, sign) + magnitude.to_bytes(16, 'little')


def digits(n):
    return len(str(n))


def exact_precision(magnitude, scale):
    """Precision as the exact value counts it: digits less the scale for a scale of 0 or
    below, else the larger of the digit count and the scale."""
    return digits(magnitude) - scale if scale <= 0 else max(digits(magnitude), scale)


def value_of(sign, magnitude, scale):
    v = Decimal(magnitude).scaleb(-scale)
    return -v if (sign != 1 and magnitude != 0) else v


def plain_text(v, scale, keep):
    """Plain decimal text with exactly scale fraction digits (a negative scale: zeros)."""
    negative = v < 0
    a = -v if negative else v
    if scale > 0:
        body = format(a.quantize(Decimal(1).scaleb(-scale)), 'f')
        if body.startswith('0.') and not keep:
            body = body[1:]
    else:
        body = str(int(a))
    return ('-' if negative else '') + body


def numeric_text(v, magnitude, scale, cap, keep, trunc):
    if magnitude == 0:
        text = '0' if (trunc or scale <= 0) else ('0' if keep else '') + '.' + '0' * scale
    else:
        text = plain_text(v, scale, keep)
    negative = v < 0 and magnitude != 0
    integer = int(abs(v))
    has_integer = integer != 0
    width = (digits(integer) if has_integer else 1) + (1 if negative and has_integer else 0)
    if width > cap:
        return '22003/2', None
    if not has_integer and len(text) > 1 and (1 if negative else 0) + 3 > cap:
        # A value without integer digits whose sign, leading 0, full stop and first digit do
        # not all fit is written as 0 (the leading 0 counts whatever the flag says).
        return '01004', '0'
    if len(text) <= cap:
        return '', text
    cut = text[:cap]
    if cut.endswith('.'):
        cut = cut[:-1]
    return '01004', cut


def numeric_cases():
    values = [  # sign byte, magnitude, C scale
        (1, 12345, 2), (0, 12345, 2), (2, 12345, 2), (1, 7, -2), (1, 5, 1), (0, 5, 1), (1, 0, 2), (0, 0, 2),
        (1, 0, 0), (1, 1234, 1), (1, 15, 1), (1, 12, 1), (1, 125, 2), (1, 120, 2), (1, 125, 1), (1, 3009, 1),
        (0, 9, 1), (0, 15, 1), (1, 1279, 1), (0, 1275, 2), (1, 1275, 2), (1, 10 ** 9, 0), (1, 120, 0),
        (1, 2 ** 128 - 1, 0), (1, 2 ** 128 - 1, 38), (1, 99999999999999999999, 10), (1, 12345678, 0),
        (0, 5, 6), (1, 150, 2), (1, 2 ** 63, 0), (0, 2 ** 63, 0), (0, 2 ** 63 + 1, 0), (1, 2 ** 64, 0),
        (1, 255, 0), (1, 256, 0), (0, 128, 0), (0, 129, 0), (1, 4294967295, 0), (1, 4294967296, 0),
        (1, 1, -39), (0, 1, -39), (1, 123, 2), (1, 5, 0), (0, 1, 0),
        (1, 1, 0), (1, 2, 0), (1, 19, 1), (1, 1, 1), (1, 2 ** 128 - 1, 200), (0, 2 ** 128 - 1, 200),
        (1, 5, -140), (1, 5, -134), (0, 5, -135), (1, 5, -135),
    ]
    for sign, magnitude, scale in values:
        source = numeric_struct(sign, magnitude)
        v = value_of(sign, magnitude, scale)
        negative = v < 0

        def add(target, result, value, length, **kw):
            row('SQL_C_NUMERIC', source, target, result, value, length, c_precision=38, c_scale=scale, **kw)

        # Text: narrow and wide, several column sizes and the two flags.
        for target in ('VARCHAR', 'WVARCHAR'):
            unit = 2 if target in WIDE else 1
            bound = 137 if target in WIDE else 136
            for column in (2, 3, 4, 5, 6, 500):
                for flags in (0, KEEP_ZERO, TRUNC_ZERO):
                    result, text = numeric_text(v, magnitude, scale, min(bound, column), flags & KEEP_ZERO, flags & TRUNC_ZERO)
                    add(target, result, text or '', len(text) * unit if text is not None else -1, column=column, flags=flags)
        # BIT
        if negative:
            add('BIT', '22003/1', '', -1)
        elif v >= 2:
            add('BIT', '22003/0', '', -1)
        elif v == int(v):
            add('BIT', '', str(int(v)), 1)
        else:
            add('BIT', '01S07/%d' % int(v), str(int(v)), 1)
        # NUMERIC and DECIMAL: rescale by truncation, then the precision at the target scale.
        for target in ('NUMERIC', 'DECIMAL'):
            for precision, target_scale in ((5, 1), (5, 3), (3, 1), (9, 2), (38, 0), (38, 10), (38, 38)):
                scaled = abs(v).scaleb(target_scale)
                new_magnitude = int(scaled)
                if target_scale != scale and (scaled != new_magnitude):
                    result = '22003/' + kind(negative)
                elif exact_precision(new_magnitude if target_scale != scale else magnitude, target_scale) > precision:
                    result = '22003/' + kind(negative)
                else:
                    result = ''
                value = plain_text(v, target_scale, True) if result == '' else ''
                if value.startswith('-') and new_magnitude == 0:
                    value = value[1:]
                add(target, result, value, 68 if result == '' else -1, precision=precision, scale=target_scale)
        # Integers
        for (name, unsigned), (lowest, highest) in sorted(INTEGERS.items()):
            n = int(v)
            if lowest <= n <= highest:
                add(name, '', str(n), INTEGER_SIZE[name], unsigned=unsigned)
            else:
                add(name, '22003/' + kind(negative), '', -1, unsigned=unsigned)
        # REAL, FLOAT, DOUBLE
        try:
            single = struct.pack('<f', float(v))
            if float(v) != 0 and struct.unpack('<f', single)[0] == 0:
                raise OverflowError
            add('REAL', '', single.hex(), 4)
        except OverflowError:
            add('REAL', '22003/' + kind(negative), '', -1)
        for target in ('FLOAT', 'DOUBLE'):
            add(target, '', struct.pack('<d', float(v)).hex(), 8)
        # Single-field intervals: the digits counted include the fraction's.
        a = abs(v)
        n = int(a)
        for target in ('I_YEAR', 'I_MONTH', 'I_DAY', 'I_HOUR', 'I_MINUTE'):
            for leading in (2, 9):
                if n > 2 ** 31 - 1 or n > 999999999 or exact_precision(magnitude, scale) > leading:
                    add(target, '22015/0', '', -1, leading=leading)
                else:
                    value = ('-' if negative and n != 0 else '') + str(n)
                    add(target, '01S07/1' if a != n else '', value, 8, leading=leading)
        # SECOND: the integer part's digits against the leading precision, the fraction cut.
        for leading, fraction_digits in ((2, 6), (9, 1), (9, 9), (9, 0)):
            if n > 2 ** 31 - 1 or n > 999999999 or digits(n) > leading:
                add('I_SECOND', '22015/0', '', -1, leading=leading, precision=fraction_digits)
                continue
            fraction = 0
            cut = False
            if scale > 0:
                shifted = (a - n).scaleb(fraction_digits)
                fraction = int(shifted)
                cut = shifted != fraction
            value = '%s%d:%d' % ('-' if negative and (n or fraction) else '', n, fraction)
            add('I_SECOND', '01S07/1' if cut else '', value, 12, leading=leading, precision=fraction_digits)


# Dates, times and timestamps --------------------------------------------------------------

def is_valid_date(y, m, d):
    if y == 0 or y < -9999 or y > 9999 or not 1 <= m <= 12 or d < 1:
        return False
    if y > 0:
        try:
            datetime.date(y, m, d)
            return True
        except ValueError:
            return False
    # Before year 1 the proleptic rules continue (astronomical years: -44 is a leap year).
    leap = (y % 4 == 0 and y % 100 != 0) or y % 400 == 0
    return d <= [31, 29 if leap else 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][m - 1]


def is_valid_time(h, mi, s):
    return h <= 23 and mi <= 59 and s <= 61


def date_text(y, m, d):
    return '%s%04d-%02d-%02d' % ('-' if y < 0 else '', abs(y), m, d)


def add_text(c_type, source, target, text, cap_chars, fail, extra_result='', **kw):
    """Whole text or refused: fail is the result of text without room."""
    unit = 2 if target in WIDE else 1
    if len(text) > cap_chars:
        row(c_type, source, target, '22003/2' if target in WIDE else fail, '', -1, **kw)
    else:
        row(c_type, source, target, extra_result, text, len(text) * unit, **kw)


def date_cases():
    for y, m, d in ((2024, 2, 29), (2023, 2, 29), (-44, 3, 15), (1, 1, 1), (9999, 12, 31), (0, 1, 1),
                    (2024, 13, 1), (2024, 4, 31), (-9999, 1, 1), (-10000, 1, 1)):
        source = struct.pack('<hHH', y, m, d)
        valid = is_valid_date(y, m, d)
        for target in ('VARCHAR', 'CHAR', 'WVARCHAR'):
            for column in (8, 10, 11, 50):
                if not valid:
                    row('SQL_C_TYPE_DATE', source, target, '22008', '', -1, column=column)
                else:
                    add_text('SQL_C_TYPE_DATE', source, target, date_text(y, m, d), min(column, 11), '22003/2', column=column)
        row('SQL_C_TYPE_DATE', source, 'DATE', '' if valid else '22007', '%d-%d-%d' % (y, m, d) if valid else '', 6 if valid else -1)
        row('SQL_C_TYPE_DATE', source, 'TIMESTAMP', '' if valid else '22007',
            '%d-%d-%d 0:0:0.0' % (y, m, d) if valid else '', 16 if valid else -1)


def time_cases():
    for h, mi, s in ((23, 59, 61), (24, 0, 0), (0, 0, 0), (12, 30, 45), (23, 60, 0), (1, 2, 62)):
        source = struct.pack('<HHH', h, mi, s)
        valid = is_valid_time(h, mi, s)
        for target in ('VARCHAR', 'WCHAR'):
            for column in (7, 8, 20):
                if not valid:
                    row('SQL_C_TYPE_TIME', source, target, '22008', '', -1, column=column)
                else:
                    add_text('SQL_C_TYPE_TIME', source, target, '%02d:%02d:%02d' % (h, mi, s), min(column, 8), '22003/2', column=column)
        # The whole 12-byte time value, not the 6 bytes of its clock fields.
        row('SQL_C_TYPE_TIME', source, 'TIME', '' if valid else '22007', '%d:%d:%d.0' % (h, mi, s) if valid else '', 12 if valid else -1)


def timestamp_cases():
    stamps = ((2024, 1, 2, 3, 4, 5, 120000000), (2024, 1, 2, 3, 4, 5, 123456789), (2024, 1, 2, 3, 4, 5, 0),
              (2024, 1, 2, 0, 0, 0, 0), (2024, 1, 2, 0, 0, 1, 0), (2024, 1, 2, 0, 0, 0, 500000000),
              (-44, 3, 15, 12, 0, 0, 0), (-44, 3, 15, 12, 0, 0, 5), (-44, 3, 15, 12, 0, 0, 999999999),
              (9999, 12, 31, 23, 59, 61, 999999999), (2023, 2, 29, 0, 0, 0, 0), (2024, 1, 1, 24, 0, 0, 0),
              (2024, 1, 1, 0, 0, 0, 1000000000))
    for y, mo, d, h, mi, s, f in stamps:
        source = struct.pack('<hHHHHHI', y, mo, d, h, mi, s, f)
        valid = is_valid_date(y, mo, d) and is_valid_time(h, mi, s) and f <= 999999999
        for p in range(10):
            for flags in (0, KEEP_TS_ZERO):
                shown = p > 0 and (f != 0 or flags)
                text = date_text(y, mo, d) + ' %02d:%02d:%02d' % (h, mi, s)
                if shown:
                    text += '.' + ('%09d' % f)[:p]
                dropped = p > 0 and f % 10 ** (9 - p) != 0
                for target in ('VARCHAR', 'WVARCHAR'):
                    for column in (19, 20, 23, 100):
                        kw = dict(c_precision=p, column=column, flags=flags)
                        if not valid:
                            row('SQL_C_TYPE_TIMESTAMP', source, target, '22008', '', -1, **kw)
                            continue
                        # Room: 20 + p, one more for a negative year's sign with a fraction.
                        cap = min(column, 20 + p + (1 if p > 0 else 0))
                        add_text('SQL_C_TYPE_TIMESTAMP', source, target, text, cap, '22001', '01004' if dropped else '', **kw)
        if not valid:
            for target in ('DATE', 'TIME', 'TIMESTAMP'):
                row('SQL_C_TYPE_TIMESTAMP', source, target, '22007', '', -1, precision=9)
            continue
        if h or mi or s or f:
            row('SQL_C_TYPE_TIMESTAMP', source, 'DATE', '22008', '', -1)
        else:
            row('SQL_C_TYPE_TIMESTAMP', source, 'DATE', '', '%d-%d-%d' % (y, mo, d), 6)
        for p in (0, 1, 3, 9):
            refused = f % 10 ** (9 - p) != 0
            row('SQL_C_TYPE_TIMESTAMP', source, 'TIME', '22008' if refused else '',
                '' if refused else '%d:%d:%d.%d' % (h, mi, s, f), -1 if refused else 12, precision=p)
            row('SQL_C_TYPE_TIMESTAMP', source, 'TIMESTAMP', '22008' if refused else '',
                '' if refused else '%d-%d-%d %d:%d:%d.%d' % (y, mo, d, h, mi, s, f), -1 if refused else 16, precision=p)


# Binary images ----------------------------------------------------------------------------

def exact_image(exponent, magnitude, sign, flag=0, pad=b'\0\0', count=None, extra_words=(), inner=b'\0\0'):
    words = [(magnitude >> (32 * i)) & 0xFFFFFFFF for i in range(14)]
    for index, word in extra_words:
        words[index] = word
    if count is None:
        count = 0
        for i in range(14):
            if words[i]:
                count = i + 1
    # Exponent at 0, fourteen words at 4, their count at 60, two bytes of the magnitude's
    # padding, sign at 64, invalid flag at 65, two bytes of padding.
    return struct.pack('<i14IH', exponent, *words, count) + inner + struct.pack('<bB', sign, flag) + pad


def interval_image(fields, negative, pad=b'\0\0\0'):
    return struct.pack('<%dIB' % len(fields), *fields, negative) + pad


def guid_image(g, flag=1, pad=b'\0\0\0'):
    return g.bytes_le + bytes([flag]) + pad


def binary_cases():
    def fixed(target, image, result, clean=None):
        value = (clean if clean is not None else image).hex() if result == '' else ''
        row('SQL_C_BINARY', image, target, result, value, len(clean if clean is not None else image) if result == '' else -1)

    # Text and binary columns take the bytes; the limit counts the column's code units.
    for target, column, length in (('VARBINARY', 4, 5), ('VARBINARY', 4, 4), ('VARBINARY', 0, 300), ('BINARY', 10, 0),
                                   ('WVARCHAR', 3, 6), ('WVARCHAR', 3, 7), ('WVARCHAR', 5, 3), ('WVARCHAR', 5, 10),
                                   ('WCHAR', 0, 9), ('VARCHAR', 10, 12), ('VARCHAR', 10, 9), ('CHAR', 0, 0)):
        data = bytes((i * 37 + 1) & 0xFF for i in range(length))
        limit = column * (2 if target in WIDE else 1)
        if column and length > limit:
            row('SQL_C_BINARY', data, target, '22001', '', -1, column=column)
        elif target in WIDE and length % 2:
            row('SQL_C_BINARY', data, target, '22018', '', -1, column=column)
        else:
            row('SQL_C_BINARY', data, target, '', data.hex(), length, column=column)

    # Every fixed target at its image size and one byte either side.
    sizes = {'BIT': 1, 'TINYINT': 1, 'SMALLINT': 2, 'INTEGER': 4, 'BIGINT': 8, 'REAL': 4, 'DOUBLE': 8, 'FLOAT': 8,
             'NUMERIC': 68, 'DECIMAL': 68, 'DATE': 6, 'TIME': 10, 'TIMESTAMP': 16, 'I_YEAR': 8, 'I_MONTH': 8,
             'I_DAY': 8, 'I_HOUR': 8, 'I_MINUTE': 8, 'I_SECOND': 12, 'I_DAY_TO_HOUR': 12, 'I_HOUR_TO_MINUTE': 12,
             'I_YEAR_TO_MONTH': 12, 'I_DAY_TO_MINUTE': 16, 'I_MINUTE_TO_SECOND': 16, 'I_HOUR_TO_SECOND': 20,
             'I_DAY_TO_SECOND': 24, 'GUID': 20}
    for target, size in sizes.items():
        for length in (size - 1, size + 1):
            if target == 'GUID' and length == 16:
                continue
            row('SQL_C_BINARY', bytes(length), target, '22003/2', '', -1)
    # The 19-byte ODBC numeric structure is no exact-numeric image.
    row('SQL_C_BINARY', numeric_struct(1, 5), 'NUMERIC', '22003/2', '', -1)

    fixed('INTEGER', struct.pack('<i', 1), '')
    fixed('INTEGER', struct.pack('<i', -2), '')
    fixed('BIGINT', struct.pack('<q', -(2 ** 63)), '')
    fixed('DOUBLE', struct.pack('<d', -1.5), '')
    fixed('REAL', struct.pack('<f', 0.25), '')
    fixed('BIT', b'\x01', '')
    fixed('BIT', b'\x00', '')
    fixed('BIT', b'\x02', '22018')
    fixed('BIT', b'\x07', '22018')

    # Exact numerics: sound images stored with zero padding; each broken invariant refused.
    d = Decimal('-12345.678')
    magnitude = int(abs(d).scaleb(3))
    fixed('NUMERIC', exact_image(-3, magnitude, -1), '')
    fixed('DECIMAL', exact_image(2, 15, 1, pad=b'\xaa\x55', inner=b'\x11\x22'), '', exact_image(2, 15, 1))
    fixed('NUMERIC', exact_image(0, 2 ** 448 - 1, 1), '')
    fixed('NUMERIC', exact_image(0, 0, 1), '')
    fixed('NUMERIC', exact_image(-32767, 1, 1), '')
    fixed('NUMERIC', exact_image(32767, 1, -1), '')
    fixed('NUMERIC', exact_image(0, 5, 1, count=15), '22018')
    fixed('NUMERIC', exact_image(0, 5, 1, count=0xFFFF), '22018')
    fixed('NUMERIC', exact_image(0, 5, 1, count=3), '22018')
    fixed('NUMERIC', exact_image(0, 5, 1, extra_words=((13, 1),), count=1), '22018')
    fixed('NUMERIC', exact_image(2 ** 31 - 1, 5, 1), '22018')
    fixed('NUMERIC', exact_image(32768, 5, 1), '22018')
    fixed('NUMERIC', exact_image(-32768, 5, 1), '22018')
    fixed('NUMERIC', exact_image(0, 5, 0), '22018')
    fixed('NUMERIC', exact_image(0, 5, 2), '22018')
    fixed('NUMERIC', exact_image(0, 5, 1, flag=1), '22018')
    fixed('NUMERIC', exact_image(0, 5, 1, flag=2), '22018')

    # Dates, times, timestamps: fields checked, TIME spread from its packed ten bytes.
    fixed('DATE', struct.pack('<hHH', 2024, 2, 29), '')
    fixed('DATE', struct.pack('<hHH', -44, 3, 15), '')
    fixed('DATE', struct.pack('<hHH', 2024, 13, 1), '22018')
    fixed('DATE', struct.pack('<hHH', 2023, 2, 29), '22018')
    fixed('DATE', struct.pack('<hHH', 0, 1, 1), '22018')
    packed = struct.pack('<HHHI', 12, 30, 45, 1000000)
    assert packed.hex() == '0c001e002d0040420f00'
    fixed('TIME', packed, '', struct.pack('<HHHxxI', 12, 30, 45, 1000000))
    fixed('TIME', struct.pack('<HHHI', 23, 59, 61, 999999999), '', struct.pack('<HHHxxI', 23, 59, 61, 999999999))
    fixed('TIME', struct.pack('<HHHI', 24, 0, 0, 0), '22018')
    fixed('TIME', struct.pack('<HHHI', 1, 75, 0, 0), '22018')
    fixed('TIME', struct.pack('<HHHI', 1, 0, 0, 1000000000), '22018')
    fixed('TIMESTAMP', struct.pack('<hHHHHHI', 2024, 1, 2, 3, 4, 5, 6), '')
    fixed('TIMESTAMP', struct.pack('<hHHHHHI', 2024, 1, 2, 3, 75, 5, 6), '22018')
    fixed('TIMESTAMP', struct.pack('<hHHHHHI', 2024, 0, 2, 3, 4, 5, 6), '22018')

    # Intervals: the negative flag 0 or 1, padding zeroed, fields within their limits.
    fixed('I_DAY', interval_image([178956970], 1, pad=b'\x11\x22\x33'), '', interval_image([178956970], 1))
    fixed('I_YEAR', interval_image([999999999], 0), '')
    fixed('I_MONTH', interval_image([1000000000], 0), '22018')
    fixed('I_HOUR', interval_image([5], 2), '22018')
    fixed('I_SECOND', interval_image([59, 999999999], 1), '')
    fixed('I_SECOND', interval_image([59, 1000000000], 0), '22018')
    fixed('I_HOUR_TO_MINUTE', interval_image([25, 59], 0), '')
    fixed('I_HOUR_TO_MINUTE', interval_image([1, 75], 0), '22018')
    fixed('I_DAY_TO_HOUR', interval_image([1, 24], 0), '22018')
    fixed('I_YEAR_TO_MONTH', interval_image([3, 11], 1), '')
    fixed('I_YEAR_TO_MONTH', interval_image([3, 12], 1), '22018')
    fixed('I_DAY_TO_MINUTE', interval_image([1, 2, 3], 0, pad=b'\xff\xff\xff'), '', interval_image([1, 2, 3], 0))
    fixed('I_MINUTE_TO_SECOND', interval_image([1, 60, 0], 0), '22018')
    fixed('I_HOUR_TO_SECOND', interval_image([1, 2, 3, 4], 0), '')
    fixed('I_DAY_TO_SECOND', interval_image([1, 23, 59, 59, 999999999], 1), '')
    fixed('I_DAY_TO_SECOND', interval_image([1, 23, 59, 59, 999999999], 3), '22018')

    # GUIDs: the 20-byte image with its flag set, and the application's 16-byte structure.
    g = uuid.UUID('12345678-9abc-def0-0102-030405060708')
    fixed('GUID', guid_image(g, pad=b'\x01\x02\x03'), '', guid_image(g))
    fixed('GUID', guid_image(g, flag=0), '22018')
    fixed('GUID', guid_image(g, flag=2), '22018')
    fixed('GUID', g.bytes_le, '', guid_image(g))


def main():
    numeric_cases()
    date_cases()
    time_cases()
    timestamp_cases()
    binary_cases()
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, 'CToSqlModelCases.inc'), 'w') as out:
        out.write('// Generated by make_ctosql_model_cases.py; do not edit.\n')
        out.write('\n'.join(ROWS) + '\n')


if __name__ == '__main__':
    main()
