#!/usr/bin/env python3
"""Sorts the samples of a perf recording (perf script output on standard
input) into the phases of a load or a layout step, and prints the time of
each phase.

Every sample is charged to a phase named by some frame of its call chain (so
page faults and malloc count for the phase that caused them); samples whose
chain names no phase (the unwinder lost the caller) are shown by their own
innermost symbol.

  perf script -i FILE | perf_phases.py --runs N [--kind load|layout]

Python 3 standard library only.
"""

import argparse
import collections
import re
import sys

# Each sample goes to the first phase of the list that matches any frame of
# its call chain, so the order is a priority: the model's destruction before
# the containers' own code, the loader's parts before setPath itself.
PHASES = {
    'load': [
        ('destroy the model at exit', r'DynamicNetwork::~DynamicNetwork|~EdgeStore|~NameTable'),
        ('read the file', r'readWholeFile|readSome|^read$|__libc_read|FileText'),
        ('intern names (name table)', r'NameTable::'),
        ('read dates', r'DateReader|TimeTextReader|localTimeToSeconds|mktime|recordCutoffDate'),
        ('scan fields', r'TextScanner::'),
        ('add edges', r'RecordBuilder::add|EdgeStore::emplace'),
        ('sort the store', r'RecordBuilder::finish|stable_sort|EdgeStore::EdgeStore'),
        ('seed random', r'seedRandom|RandomSeed'),
        ('dump lines', r'dumpEdge|Dump|writeBytes|standardErrorIsDiscarded'),
        ('place nodes', r'DynamicNetwork::placeNewNodes|DynamicNetwork::placeNodes'),
        ('neighbour lists (setTime)', r'NeighborLists::|DynamicNetwork::setTime'),
        ('update: ids, history', r'DynamicNetwork::update|DynamicNetwork::derive|summarizeEdges|prepareInstall'),
        ('parse loop', r'NativeRecordReading::|parseRecords|CsvFormat|EdgeListFormat|RecordFormats|loadDataSetFrom|readDataSet'),
        ('setPath itself', r'DynamicNetwork::setPath|DynamicNetwork::install|DataSetLoad|LoadOutcome'),
        ('process start and exit', r'_dl_start|_dl_init|^exit$|_dl_fini|__libc_start_main'),
    ],
    'layout': [
        ('benchmark set-up', r'graphFor|randomGraph|restore'),
        ('walk index: patch or build', r'WalkIndex::|LayoutStep::updateWalkIndex'),
        ('walk: begin and end', r'LayoutStep::beginWalk|LayoutStep::endWalk'),
        ('walk: forces and springs', r'LayoutStep::gatherForces|LayoutStep::springs|LayoutStep::walkStep'),
        ('plain step', r'LayoutStep::advance|DynamicNetwork::advanceNodePositions'),
        ('history', r'syncHistorySize|restartHistory'),
        ('neighbour lists', r'NeighborLists::'),
        ('window: lists moved', r'SlidingWindow::'),
        ('window lookup', r'TimeWindow|EdgeStore::lower_bound|EdgeStore::upper_bound|timestampBefore|timestampAfter'),
        ('worker pool hand-overs', r'WorkerPool::'),
        ('setTime itself', r'DynamicNetwork::setTime'),
    ],
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--runs', type=int, default=1, help='loads (or steps) in the recording')
    ap.add_argument('--kind', default='load', choices=sorted(PHASES))
    ap.add_argument('--comm', default=None, help='only samples of this command')
    ap.add_argument('--period-ms', type=float, default=None,
                    help='ms per sample (default: from the sample periods, in ns)')
    args = ap.parse_args()
    phases = [(name, re.compile(rx)) for name, rx in PHASES[args.kind]]

    totals = collections.Counter()
    samples = 0
    period_ns = 0.0
    header = re.compile(r'^\s*(\S+)\s+(\d+)(?:/\d+)?\s.*?(\d+)\s+cpu-clock')
    chain = []
    comm = None
    this_period = 0

    def flush():
        nonlocal samples, period_ns
        if comm is None or (args.comm and not comm.startswith(args.comm)):
            return
        samples += 1
        period_ns += this_period
        charged = None
        for name, rx in phases:
            if any(rx.search(frame) for frame in chain):
                charged = name
                break
        if charged is None:
            charged = 'no caller known: ' + (chain[0] if chain else '?')[:50]
        totals[charged] += this_period

    for line in sys.stdin:
        if not line.strip():
            if chain or comm is not None:
                flush()
            chain, comm = [], None
            continue
        if not line.startswith((' ', '\t')):
            m = header.match(line)
            comm = line.split()[0]
            this_period = int(m.group(3)) if m else 1
            chain = []
            rest = line.split('cpu-clock', 1)
            if len(rest) == 2 and rest[1].strip(': \n'):
                # No call chain: the symbol is on the header line.
                chain.append(rest[1].strip(': \n'))
            continue
        parts = line.strip().split(None, 1)
        if len(parts) == 2:
            sym = parts[1]
            sym = re.sub(r'\s+\(\S+\)$', '', sym)
            chain.append(sym)
    if chain or comm is not None:
        flush()

    if not samples:
        print('no samples')
        return
    ms_per_unit = (args.period_ms / (period_ns / samples)) if args.period_ms else 1e-6
    total_ms = period_ns * ms_per_unit
    print('%d samples, %.1f ms in all, %.1f ms per run (%d runs)' % (
        samples, total_ms, total_ms / args.runs, args.runs))
    print('%-40s %10s %7s' % ('phase', 'ms/run', 'share'))
    for name, ns in totals.most_common():
        ms = ns * ms_per_unit
        if ms / total_ms < 0.003:
            continue
        print('%-40s %10.2f %6.1f%%' % (name, ms / args.runs, 100.0 * ms / total_ms))


if __name__ == '__main__':
    main()
