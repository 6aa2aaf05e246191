// The d3-force peer of the layout benchmark: d3's own simulation, a link
// force and a centre force (d3's defaults), ticked on the benchmark's graph.
//
//   node d3_tick.mjs GRAPH TICKS
//
// GRAPH is the file the layout benchmark writes from its generator, so that
// both sides tick the very same graph: little-endian, the node count N and
// the link count E as 32-bit unsigned integers, then N positions (x, y as
// 64-bit floats, in the unit square), then E links (source, target as
// 32-bit unsigned node indices). Prints the mean time of one tick over TICKS
// ticks (the simulation built, untimed, before), and how many nodes the
// links touch:
//
//   per-tick-ms=12.3456 ticks=100 nodes=100000 links=100000 touched=86284
//
// d3-force comes from npm (bench/package.json; npm install --prefix bench,
// or bench/install_peers), found in bench/node_modules.

import { readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { forceCenter, forceLink, forceSimulation } from 'd3-force';

const [graphPath, ticksText] = process.argv.slice(2);
const ticks = Number.parseInt(ticksText ?? '', 10);
if (!graphPath || !(ticks > 0)) {
  console.error('usage: node d3_tick.mjs GRAPH TICKS');
  process.exit(2);
}

const bytes = readFileSync(graphPath);
const data = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
const nodeCount = data.getUint32(0, true);
const linkCount = data.getUint32(4, true);
if (bytes.byteLength !== 8 + 16 * nodeCount + 8 * linkCount) {
  console.error(`d3_tick.mjs: ${graphPath} is not a graph of ${nodeCount} nodes and ${linkCount} links`);
  process.exit(1);
}
const nodes = new Array(nodeCount);
let at = 8;
for (let i = 0; i < nodeCount; ++i, at += 16) {
  nodes[i] = { x: data.getFloat64(at, true), y: data.getFloat64(at + 8, true) };
}
const links = new Array(linkCount);
const touchedNodes = new Uint8Array(nodeCount);
for (let e = 0; e < linkCount; ++e, at += 8) {
  const source = data.getUint32(at, true);
  const target = data.getUint32(at + 4, true);
  links[e] = { source, target };
  touchedNodes[source] = 1;
  touchedNodes[target] = 1;
}
const touched = touchedNodes.reduce((sum, t) => sum + t, 0);

const simulation = forceSimulation(nodes)
  .force('link', forceLink(links))
  .force('center', forceCenter())
  .stop();

const start = performance.now();
for (let t = 0; t < ticks; ++t) simulation.tick();
const perTick = (performance.now() - start) / ticks;

console.log(`per-tick-ms=${perTick.toFixed(4)} ticks=${ticks} nodes=${nodeCount} ` +
            `links=${linkCount} touched=${touched}`);
