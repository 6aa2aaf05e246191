"""Reads an exported graph with networkx and prints what it holds, one line a
node (id, name, label, group, x, y) then one line an edge (source, target,
weight), sorted, so that a test can compare it with what was written."""
import sys

import networkx as nx
import networkx.readwrite.gexf as gexf


def allow_gexf_1_3():
    # Older networkx releases know GEXF up to 1.2draft; 1.3 differs from it
    # in its namespaces only for what is read here.
    if "1.3" not in gexf.GEXF.versions:
        version = dict(gexf.GEXF.versions["1.2draft"])
        version.update(NS_GEXF="http://gexf.net/1.3", NS_VIZ="http://gexf.net/1.3/viz",
                       VERSION="1.3")
        gexf.GEXF.versions["1.3"] = version


def main(path):
    if path.endswith(".gexf"):
        allow_gexf_1_3()
        graph = nx.read_gexf(path, version="1.3")
        for node, data in sorted(graph.nodes(data=True)):
            pos = data.get("viz", {}).get("position", {})
            print("node", node, data.get("name"), data.get("label"), data.get("group", "-"),
                  "%.3f" % pos.get("x", 0), "%.3f" % pos.get("y", 0))
    else:
        graph = nx.read_graphml(path)
        for node, data in sorted(graph.nodes(data=True)):
            print("node", node[1:], data.get("name"), data.get("label"), data.get("group", "-"),
                  "%.3f" % data["x"], "%.3f" % data["y"])
    for source, target, data in sorted(graph.edges(data=True), key=lambda e: (e[0], e[1])):
        if path.endswith(".graphml"):
            source, target = source[1:], target[1:]
        print("edge", source, target, int(data["weight"]))


if __name__ == "__main__":
    main(sys.argv[1])
