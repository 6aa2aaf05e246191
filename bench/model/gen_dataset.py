#!/usr/bin/env python3
"""Writes the large data set file of the load benchmark.

Repeats a base data set until the wanted number of records is reached: a
base made up from a fixed seed (59,835 records among 1,899 names, the shape
of a campus message log), or a message log given with --base. Copy k of the base
has its dates moved k spans later (whole days, so the time of day stays) and,
for k > 0, every name followed by "-k", so each copy brings its own names and
the whole file has about as many distinct names as copies times base names.

Python 3 standard library only. Writes to the given output path; the driver
puts it in the build directory, never in the source tree.
"""

import argparse
import datetime
import os
import random
import sys

BASE_RECORDS = 59835
BASE_NAMES = 1899


def read_base(path):
    records = []
    with open(path, 'r', encoding='ascii', newline='\n') as f:
        for line in f:
            fields = line.rstrip('\n').split('\t')
            if len(fields) != 3:
                continue
            stamp, source, target = fields
            if len(stamp) != 19:
                continue
            records.append((stamp[:10], stamp[10:], source, target))
    return records


def synthesise_base(seed=20040415):
    """A base like the message data: a few thousand senders and receivers with
    a skewed activity, time stamps rising by a few minutes on average."""
    rnd = random.Random(seed)
    names = ['user%d' % (i + 1) for i in range(BASE_NAMES)]
    weights = [1.0 / (i + 1) ** 0.8 for i in range(BASE_NAMES)]
    t = datetime.datetime(2004, 4, 15, 5, 56, 1)
    records = []
    for _ in range(BASE_RECORDS):
        t += datetime.timedelta(seconds=int(rnd.expovariate(1.0 / 280.0)))
        source, target = rnd.choices(names, weights, k=2)
        stamp = t.strftime('%Y-%m-%d %H:%M:%S')
        records.append((stamp[:10], stamp[10:], source, target))
    return records


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('output', help='file to write')
    ap.add_argument('--base', default=None,
                    help='data set to repeat (default: one made up from a fixed seed)')
    ap.add_argument('--records', type=int, default=1200000,
                    help='number of records to write (default: %(default)s)')
    ap.add_argument('--csv', action='store_true',
                    help='write a CSV with the header time,source,target instead')
    args = ap.parse_args()

    if args.base:
        base = read_base(args.base)
        origin = args.base
        if not base:
            sys.exit('gen_dataset.py: no record in %s' % args.base)
    else:
        base = synthesise_base()
        origin = 'made up from a fixed seed'

    days = sorted({r[0] for r in base})
    first = datetime.date.fromisoformat(days[0])
    last = datetime.date.fromisoformat(days[-1])
    span = (last - first).days + 1

    shifted_day = {}
    tmp = args.output + '.part'
    written = 0
    copy = 0
    names = set()
    def field(name):
        if args.csv and any(c in name for c in ',"\n'):
            return '"' + name.replace('"', '""') + '"'
        return name

    separator = ',' if args.csv else '\t'
    with open(tmp, 'w', encoding='ascii', newline='\n') as out:
        if args.csv:
            out.write('time,source,target\n')
        while written < args.records:
            shift = datetime.timedelta(days=copy * span)
            suffix = '' if copy == 0 else '-%d' % copy
            lines = []
            for day, clock, source, target in base:
                if written == args.records:
                    break
                key = (day, copy)
                moved = shifted_day.get(key)
                if moved is None:
                    moved = (datetime.date.fromisoformat(day) + shift).isoformat()
                    shifted_day[key] = moved
                s = source + suffix
                t = target + suffix
                names.add(s)
                names.add(t)
                lines.append('%s%s%s%s%s%s\n' % (moved, clock, separator, field(s), separator,
                                                 field(t)))
                written += 1
            out.writelines(lines)
            copy += 1
    os.replace(tmp, args.output)
    print('%s: %d records, %d distinct names, %d copies of %d base records (%s)'
          % (args.output, written, len(names), copy, len(base), origin))


if __name__ == '__main__':
    sys.exit(main())
