#!/usr/bin/env python3
"""Prints the table of the model benchmarks against their peers and targets.

Reads the Google Benchmark JSON files written by run_benchmarks (any of
load.json, layout.json in the given folder) and takes, for every benchmark,
the median over its repetitions (the per-repetition entries, not the
aggregates), with the smallest and largest beside it.
Python 3 standard library only.
"""

import json
import os
import statistics
import sys

UNIT_TO_MS = {'ns': 1e-6, 'us': 1e-3, 'ms': 1.0, 's': 1e3}


def load_runs(path):
    """name -> {'ms': [..], counters: [..]} over the repetitions."""
    runs = {}
    context = {}
    if not os.path.isfile(path):
        return runs, context
    with open(path) as f:
        data = json.load(f)
    context = data.get('context', {})
    for b in data.get('benchmarks', []):
        if b.get('run_type') != 'iteration' or b.get('error_occurred'):
            continue
        name = b['run_name'] if 'run_name' in b else b['name']
        # Group by the benchmark's base name, without the argument suffixes.
        base = name.split('/')[0]
        entry = runs.setdefault(base, {'ms': [], 'counters': {}})
        entry['ms'].append(b['real_time'] * UNIT_TO_MS[b.get('time_unit', 'ns')])
        for key, value in b.items():
            if isinstance(value, (int, float)) and key not in (
                    'real_time', 'cpu_time', 'iterations', 'repetitions',
                    'repetition_index', 'threads', 'family_index',
                    'per_family_instance_index'):
                entry['counters'].setdefault(key, []).append(value)
    return runs, context


def median(values):
    return statistics.median(values) if values else None


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else '.'
    load, load_ctx = load_runs(os.path.join(folder, 'load.json'))
    layout, layout_ctx = load_runs(os.path.join(folder, 'layout.json'))
    runs = dict(load)
    runs.update(layout)

    def ms(name):
        r = runs.get(name)
        return median(r['ms']) if r else None

    def spread(name):
        r = runs.get(name)
        if not r:
            return 'not run'
        v = r['ms']
        return '%d runs, %.4g..%.4g' % (len(v), min(v), max(v))

    def counter(name, key, pick=median):
        r = runs.get(name)
        if not r or key not in r['counters']:
            return None
        return pick(r['counters'][key])

    def fmt(v, digits=4):
        return '-' if v is None else '%.*g' % (digits, v)

    rows = []  # (what, ours, peer, ratio, target, verdict, spread)

    def ratio_row(what, ours_name, peer_name, target):
        ours, peer = ms(ours_name), ms(peer_name)
        ratio = ours / peer if ours is not None and peer else None
        verdict = '-' if ratio is None else ('met' if ratio <= target else 'NOT met')
        rows.append((what, fmt(ours) + ' ms', fmt(peer) + ' ms', fmt(ratio, 3),
                     '<= %.2f x' % target, verdict, spread(ours_name)))

    def info_row(what, name, peer_name=None, note=''):
        ours = ms(name)
        peer = ms(peer_name) if peer_name else None
        ratio = ours / peer if ours is not None and peer else None
        rows.append((what, fmt(ours) + ' ms', fmt(peer) + (' ms' if peer is not None else ''),
                     fmt(ratio, 3), note or '(info)', '', spread(name)))

    # The load's ratios are counters of the one benchmark that runs both
    # sides in every iteration.
    def counter_row(what, name, key, target, unit=''):
        v = counter(name, key)
        verdict = '-' if v is None else ('met' if v <= target else 'NOT met')
        rows.append((what, fmt(v, 3) + unit, '', '', '<= %.2f' % target, verdict, spread(name)))

    counter_row('load 1.2M, fresh process, dump left out, vs pandas', 'BM_LoadVsPandas',
                'null_vs_pandas', 0.12, ' x')
    counter_row('load 1.2M, fresh process, dump to a file, vs pandas', 'BM_LoadVsPandas',
                'file_vs_pandas', 0.30, ' x')
    counter_row('load 1 GiB, peak memory vs file size', 'BM_PeakMemory', 'peak_vs_file', 0.60,
                ' x')
    ratio_row('layout step vs one d3 tick (peer graph)', 'BM_AdvanceNodePositions', 'BM_D3Tick',
              0.15)
    info_row('  step, repulsion never due', 'BM_AdvanceNodePositions_NoRepel', 'BM_D3Tick')
    info_row('  step, repulsion every step', 'BM_AdvanceNodePositions_Repel', 'BM_D3Tick')
    info_row('  step, peer graph x1000 (as in the tick)', 'BM_AdvanceNodePositions_Wide',
             'BM_D3Tick')
    info_row('  step, uniform graph (all nodes linked)', 'BM_AdvanceNodePositions_Uniform',
             'BM_D3Tick')
    tick = ms('BM_ModelTick')
    rows.append(('model tick setTime(+0.1), peer graph', fmt(tick) + ' ms', '', '-', '< 15 ms',
                 '-' if tick is None else ('met' if tick < 15 else 'NOT met'),
                 spread('BM_ModelTick')))
    info_row('  model tick, uniform graph', 'BM_ModelTick_Uniform', note='(info; < 15 ms asked '
             'of the peer graph)')
    info_row('  neighbour list rebuild alone', 'BM_NeighborRebuild')

    headers = ('measure (median)', 'ours', 'peer', 'ratio', 'target', 'verdict', 'spread (ms)')
    widths = [max(len(str(r[i])) for r in rows + [headers]) for i in range(len(headers))]
    line = '  '.join('%-*s' % (widths[i], headers[i]) for i in range(len(headers)))
    print(line)
    print('-' * len(line))
    for r in rows:
        print('  '.join('%-*s' % (widths[i], r[i]) for i in range(len(r))))

    checks = []
    steps = counter('BM_ModelTick', 'steps_per_tick')
    if steps is not None:
        checks.append('steps per tick %.3g, short ticks %s' % (
            steps, fmt(counter('BM_ModelTick', 'short_ticks', max))))
    aborted = [counter(n, 'aborted_steps', max) for n in runs if n.startswith('BM_AdvanceNode')]
    if aborted:
        checks.append('aborted steps in step benchmarks: %s' % fmt(max(a or 0 for a in aborted)))
    share = counter('BM_AdvanceNodePositions', 'repel_share')
    if share is not None:
        checks.append('repulsion share of default steps %.4f (1/21 = %.4f)' % (share, 1 / 21))
    for key in ('ours_null_ms', 'ours_file_ms', 'pandas_ms', 'ours_peak_MiB', 'pandas_peak_MiB'):
        v = counter('BM_LoadVsPandas', key)
        if v is not None:
            checks.append('load 1.2M %s: %s (median)' % (key, fmt(v)))
    big = counter('BM_PeakMemory', 'peak_MiB', max)
    if big is not None:
        checks.append('load 1 GiB: peak %s MiB of a %s MiB file' % (
            fmt(big), fmt(counter('BM_PeakMemory', 'file_MiB'))))
    cores = counter('BM_LoadVsPandas', 'cores')
    if cores is not None:
        checks.append('cores: %d (the load runs on one)' % cores)
    for ctx, label in ((load_ctx, 'load'), (layout_ctx, 'layout')):
        if ctx:
            la = ctx.get('load_avg')
            checks.append('%s run: %s, load average at start %s' % (
                label, ctx.get('date', '?'),
                ', '.join('%.2f' % x for x in la) if la else '?'))
    if checks:
        print()
        for c in checks:
            print('  ' + c)


if __name__ == '__main__':
    main()
