"""Fails unless the driver library lays out the functions that its order file names in the file's
order: the link took the file, so a statement's functions sit next to each other.

Usage: python3 check_text_order.py <library> <order file>
"""
import subprocess
import sys

# Enough names to tell an ordered layout from the compiler's, few enough that renamed functions
# in an older file still leave them.
CHECKED = 300


def main():
    library, order_file = sys.argv[1], sys.argv[2]
    with open(order_file) as order:
        names = [line.strip() for line in order if line.strip() and not line.startswith("#")]
    listing = subprocess.run(["nm", "--defined-only", library], check=True, capture_output=True, text=True).stdout
    addresses = {}
    for line in listing.splitlines():
        fields = line.split()
        if 3 == len(fields) and fields[1] in "tTwW":
            addresses[fields[2]] = int(fields[0], 16)
    placed = [(name, addresses[name]) for name in names if name in addresses][:CHECKED]
    if len(placed) < CHECKED:
        sys.exit(f"only {len(placed)} of the order file's functions are in {library}: run bench/driver_text_order.py again")
    for (before, low), (after, high) in zip(placed, placed[1:]):
        if high < low:
            sys.exit(f"{after} lies before {before}: the link did not follow {order_file}")
    print(f"the first {CHECKED} functions of the order file lie in its order")


if __name__ == "__main__":
    main()
