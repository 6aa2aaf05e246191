#!/usr/bin/python3
"""The pandas peer of the native load: what a user would write to read a
data set file into a table.

    pandas_load.py FILE

FILE holds one record a line, "yyyy-MM-dd HH:mm:ss<TAB>source<TAB>target",
no header. The script reads it with pandas (Debian's python3-pandas), parses
the time stamps, drops the records before 1 January 1997, as dynnet's loader
does, and gives every name a number (factorize over both columns). It prints
"<records taken> <distinct names>", which the benchmark compares with
dynnet's own counts of the same file.
"""

import csv
import sys

import pandas as pd


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: pandas_load.py FILE')
    table = pd.read_csv(sys.argv[1], sep='\t', header=None, names=['time', 'source', 'target'],
                        dtype=str, quoting=csv.QUOTE_NONE, keep_default_na=False,
                        na_filter=False, engine='c')
    table['time'] = pd.to_datetime(table['time'], format='%Y-%m-%d %H:%M:%S', errors='coerce')
    table = table[table['time'].notna() & (table['time'] >= pd.Timestamp('1997-01-01'))]
    codes, names = pd.factorize(pd.concat([table['source'], table['target']], ignore_index=True))
    print(len(table), len(names))


if __name__ == '__main__':
    main()
