# Writes BulkNumericStructCases.inc: python3 BulkNumericStructCases.py > BulkNumericStructCases.inc
# Expected SQL_NUMERIC_STRUCT contents for exact values at several precisions and scales,
# worked out with Python's decimal module.
from decimal import Decimal, getcontext
getcontext().prec = 100
values = ["12.345", "-12.345", "0.05", "1200", "1250", "0", "123.456", "-128.9", "99999", "-0.001", "12345678901234567890.5"]
out = []
for text in values:
    v = Decimal(text)
    for precision in (0, 4, 38):
        for scale in (-1, 0, 2):
            q = v.scaleb(scale)
            ip = int(q)  # truncates toward zero
            frac = (Decimal(ip) != q)
            neg = v < 0
            # A negative scale may drop integer digits only when they are zeros; dropped
            # fraction digits are a fractional truncation as at any other scale.
            if scale < 0 and (abs(int(v)) % (10 ** -scale)) != 0:
                out.append((text, precision, scale, "22003/%d" % (1 if neg else 0), 0, 0))
                continue
            digits = len(str(abs(ip))) if ip != 0 else 1
            if scale >= 0:
                digits = max(digits, scale)
            else:
                digits = digits - scale if ip != 0 else 1 - scale
            if digits > precision:
                out.append((text, precision, scale, "22003/%d" % (1 if neg else 0), 0, 0))
                continue
            res = ("01S07/%d" % (0 if neg else 1)) if frac else ""
            out.append((text, precision, scale, res, 0 if neg else 1, abs(ip)))
print("// Generated once with Python's decimal module (exact arithmetic, truncation toward zero):")
print("// value text, C precision, C scale, outcome, sign, val (the 128-bit magnitude as two halves).")
for (t, p, s, r, sign, val) in out:
    print('{"%s", %d, %d, "%s", %d, 0x%016XULL, 0x%016XULL},' % (t, p, s, r, sign, val & ((1<<64)-1), val >> 64))
