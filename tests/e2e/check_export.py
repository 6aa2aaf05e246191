"""Checks an exported graph against a count made straight from the data set:
reads the export with networkx, counts the records of the native TSV fixture
(UTC) active at TIME for a window of WINDOW seconds (0: the latest time
stamp not later than TIME), and prints OK when the nodes, edges and weights
agree, else what differs.

    check_export.py EXPORT FIXTURE TIME WINDOW all|active
"""
import calendar
import collections
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "model"))
import networkx as nx  # noqa: E402
from read_graph import allow_gexf_1_3  # noqa: E402


def records(path):
    out = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            stamp, source, target = line.rstrip("\n").split("\t")
            out.append((calendar.timegm(time.strptime(stamp, "%Y-%m-%d %H:%M:%S")), source, target))
    return out


def expected(path, at, window, rule):
    data = records(path)
    names = []
    for _, s, t in data:
        for n in (s, t):
            if n not in names:
                names.append(n)
    if window > 0:
        active = [r for r in data if at - window < r[0] <= at]
    else:
        earlier = [r[0] for r in data if r[0] <= at]
        active = [r for r in data if r[0] == max(earlier)] if earlier else data[:1]
    if rule == "active":
        names = {n for _, s, t in active for n in (s, t)}
    edges = collections.Counter((s, t) for _, s, t in active)
    return set(names), dict(edges)


def exported(path):
    if path.endswith(".gexf"):
        allow_gexf_1_3()
        graph = nx.read_gexf(path, version="1.3")
    else:
        graph = nx.read_graphml(path)
    name = {node: data["name"] for node, data in graph.nodes(data=True)}
    edges = {(name[s], name[t]): int(d["weight"]) for s, t, d in graph.edges(data=True)}
    return set(name.values()), edges


def main(export, fixture, at, window, rule):
    want_nodes, want_edges = expected(fixture, float(at), float(window), rule)
    got_nodes, got_edges = exported(export)
    if (want_nodes, want_edges) == (got_nodes, got_edges):
        print("OK")
    else:
        print("nodes expected", sorted(want_nodes), "got", sorted(got_nodes))
        print("edges expected", sorted(want_edges.items()), "got", sorted(got_edges.items()))


if __name__ == "__main__":
    main(*sys.argv[1:])
