#!/usr/bin/python3
"""The pandas peer of the CSV load: read_csv on a file with a header.

    pandas_csv.py FILE [TIME SOURCE TARGET [SEP]]

TIME, SOURCE and TARGET name the columns (default time, source, target),
SEP is the separator (default a comma). The time column is parsed as ISO
8601 (2004-04-15T05:56:01 or with a space), or, when it holds numbers, as
seconds; rows whose time does not parse are dropped. The names of both
columns are factorized together. Prints "<records taken> <distinct names>".
"""

import sys

import pandas as pd


def main():
    args = sys.argv[1:]
    if len(args) not in (1, 4, 5):
        sys.exit('usage: pandas_csv.py FILE [TIME SOURCE TARGET [SEP]]')
    path = args[0]
    time, source, target = args[1:4] if len(args) >= 4 else ('time', 'source', 'target')
    sep = args[4] if len(args) == 5 else ','
    table = pd.read_csv(path, sep=sep, usecols=[time, source, target],
                        dtype={source: str, target: str}, keep_default_na=False)
    column = table[time]
    if pd.api.types.is_numeric_dtype(column):
        stamps = pd.to_datetime(column, unit='s', errors='coerce')
    else:
        stamps = pd.to_datetime(column, errors='coerce')  # ISO 8601: the fast path
    table = table[stamps.notna()]
    codes, names = pd.factorize(pd.concat([table[source], table[target]], ignore_index=True))
    print(len(table), len(names))


if __name__ == '__main__':
    main()
