#!/usr/bin/env python3
"""Prints the table of the model benchmarks beside their peers and targets.

    report_table.py RESULTS_DIR

Reads the Google Benchmark JSON files that run_benchmarks writes (load.json,
layout.json, formats.json; any that are there) and takes, for every
benchmark, the median of its repetitions (the per-repetition entries), with
the smallest and largest beside it. Every ratio is of two figures of the
same run. Python 3 standard library only.
"""

import json
import os
import statistics
import sys

UNIT_TO_MS = {'ns': 1e-6, 'us': 1e-3, 'ms': 1.0, 's': 1e3}
NOT_COUNTERS = {'real_time', 'cpu_time', 'iterations', 'repetitions', 'repetition_index',
                'threads', 'family_index', 'per_family_instance_index'}


def load_runs(path, runs):
    """Adds name -> {'ms': [...], 'counters': {key: [...]}} of one file."""
    if not os.path.isfile(path):
        return {}
    with open(path) as f:
        data = json.load(f)
    for b in data.get('benchmarks', []):
        if b.get('run_type') != 'iteration' or b.get('error_occurred'):
            continue
        # BM_Tick/nodes:100000/edges:100000/iterations:42/manual_time -> BM_Tick/100000
        parts = b.get('run_name', b['name']).split('/')
        args = [p.split(':')[1] for p in parts[1:]
                if ':' in p and not p.startswith('iterations') and not p.startswith('repeats')]
        name = '/'.join([parts[0]] + args[:1])
        entry = runs.setdefault(name, {'ms': [], 'counters': {}})
        entry['ms'].append(b['real_time'] * UNIT_TO_MS[b.get('time_unit', 'ns')])
        for key, value in b.items():
            if isinstance(value, (int, float)) and key not in NOT_COUNTERS:
                entry['counters'].setdefault(key, []).append(value)
    return data.get('context', {})


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else '.'
    runs = {}
    contexts = {kind: load_runs(os.path.join(folder, kind + '.json'), runs)
                for kind in ('load', 'formats', 'layout')}

    def ms(name):
        r = runs.get(name)
        return statistics.median(r['ms']) if r else None

    def counter(name, key, pick=statistics.median):
        r = runs.get(name)
        return pick(r['counters'][key]) if r and key in r['counters'] else None

    def spread(name):
        r = runs.get(name)
        return 'not run' if not r else '%d runs, %.4g..%.4g ms' % (
            len(r['ms']), min(r['ms']), max(r['ms']))

    def fmt(v, digits=4):
        return '-' if v is None else '%.*g' % (digits, v)

    def verdict(value, target):
        return '-' if value is None or target is None else ('met' if value <= target else 'NOT met')

    rows = []  # what, ours, peer, ratio, target, verdict, spread

    def vs_peer(what, ours_name, peer_name, target=None):
        ours, peer = ms(ours_name), ms(peer_name)
        ratio = ours / peer if ours is not None and peer else None
        rows.append((what, fmt(ours) + ' ms', fmt(peer) + ' ms', fmt(ratio, 3),
                     '<= %.2f x' % target if target else '', verdict(ratio, target),
                     spread(ours_name)))

    def ratio_counter(what, name, key, target=None):
        v = counter(name, key)
        rows.append((what, '', '', fmt(v, 3), '<= %.2f x' % target if target else '',
                     verdict(v, target), spread(name)))

    def alone(what, name, target_ms=None):
        v = ms(name)
        rows.append((what, fmt(v) + ' ms', '', '', '<= %g ms' % target_ms if target_ms else '',
                     verdict(v, target_ms), spread(name)))

    ratio_counter('load 1.2 M, whole process, dump left out / pandas', 'BM_LoadVsPandas',
                  'null_vs_pandas', 0.12)
    ratio_counter('load 1.2 M, whole process, dump to a file / pandas', 'BM_LoadVsPandas',
                  'file_vs_pandas', 0.30)
    ratio_counter('load 1 GiB, peak memory / file size', 'BM_PeakMemory', 'peak_vs_file', 0.60)
    vs_peer('CSV load, whole process / pandas read_csv', 'BM_LoadOnceProcess/1',
            'BM_PandasCsvProcess', 0.35)
    vs_peer('CSV load / native load (whole processes)', 'BM_LoadOnceProcess/1',
            'BM_LoadOnceProcess/0', 1.5)
    vs_peer('edge list load / native load (whole processes)', 'BM_LoadOnceProcess/2',
            'BM_LoadOnceProcess/0', 1.5)
    for n, label in (('100000', '100 k'), ('1000000', '1 M')):
        vs_peer('layout step (walk, threads) / one d3 tick, %s' % label, 'BM_WalkStep/' + n,
                'BM_D3Tick/' + n, 0.03 if n == '100000' else None)
        vs_peer('  the same step on one thread / d3 tick, %s' % label,
                'BM_WalkStep_OneThread/' + n, 'BM_D3Tick/' + n)
        if n == '100000':
            vs_peer('  plain step (advanceNodePositions) / d3 tick, %s' % label,
                    'BM_PlainStep/' + n, 'BM_D3Tick/' + n)
        alone('model tick setTime(+0.1), %s' % label, 'BM_Tick/' + n,
              5 if n == '100000' else 150)
        alone('  the same tick on one thread, %s' % label, 'BM_Tick_OneThread/' + n)
        alone('  neighbour rebuild alone, %s' % label, 'BM_Rebuild/' + n)

    headers = ('measure (median)', 'ours', 'peer', 'ratio', 'target', 'verdict', 'spread')
    rows = [r for r in rows if 'not run' not in r[6]]
    widths = [max(len(str(r[i])) for r in rows + [headers]) for i in range(len(headers))]
    line = '  '.join('%-*s' % (widths[i], headers[i]) for i in range(len(headers)))
    print(line)
    print('-' * len(line))
    for r in rows:
        print('  '.join('%-*s' % (widths[i], r[i]) for i in range(len(r))))

    notes = []
    for n in ('100000', '1000000'):
        steps = counter('BM_Tick/' + n, 'steps_per_tick')
        if steps is not None:
            notes.append('BM_Tick/%s: %.3g steps a tick, %s short ticks' % (
                n, steps, fmt(counter('BM_Tick/' + n, 'short_ticks', max))))
        stopped = counter('BM_WalkStep/' + n, 'stopped_steps', max)
        if stopped is not None:
            notes.append('BM_WalkStep/%s: %s stopped steps' % (n, fmt(stopped)))
        if counter('BM_D3Tick/' + n, 'touched') is not None:
            notes.append('d3 graph %s: %s nodes touched' % (n, fmt(counter('BM_D3Tick/' + n, 'touched'), 8)))
    for key in ('ours_null_ms', 'ours_file_ms', 'pandas_ms', 'ours_peak_MiB', 'pandas_peak_MiB',
                'records'):
        v = counter('BM_LoadVsPandas', key)
        if v is not None:
            notes.append('BM_LoadVsPandas %s: %s' % (key, fmt(v, 6)))
    if counter('BM_PeakMemory', 'peak_MiB') is not None:
        notes.append('BM_PeakMemory: peak %s MiB of a %s MiB file' % (
            fmt(counter('BM_PeakMemory', 'peak_MiB', max)), fmt(counter('BM_PeakMemory', 'file_MiB'))))
    for kind, ctx in contexts.items():
        if ctx:
            la = ctx.get('load_avg')
            notes.append('%s: run %s on %s cores, load average at start %s' % (
                kind, ctx.get('date', '?'), ctx.get('num_cpus', '?'),
                ', '.join('%.1f' % x for x in la) if la else '?'))
    if notes:
        print()
        for note in notes:
            print('  ' + note)


if __name__ == '__main__':
    main()
