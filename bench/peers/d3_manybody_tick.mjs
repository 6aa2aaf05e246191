// d3-force with links and a many-body repulsion (Barnes-Hut, theta 0.9) on
// a uniform random graph of N nodes and E links; prints the time of one
// tick. Usage: node d3_manybody_tick.mjs N E T [SCALE]
// The graph comes from mulberry32 seeded with 12345: node i takes x then y,
// then link e takes source = floor(r * N), then target = floor(r * N), so a
// C++ benchmark that draws the same sequence gets the same graph. SCALE (1
// by default) multiplies every position: the C++ side spreads its nodes over
// 1000 x 1000, where its springs never stop a step.
import { forceSimulation, forceLink, forceManyBody } from 'd3-force';
const N = +process.argv[2] || 100000, E = +process.argv[3] || 100000, T = +process.argv[4] || 20;
const S = +process.argv[5] || 1;
let a = 12345;
const rnd = () => {
  a = (a + 0x6D2B79F5) | 0;
  let t = Math.imul(a ^ (a >>> 15), 1 | a);
  t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
};
const nodes = Array.from({length: N}, (_, i) => ({index: i, x: rnd() * S, y: rnd() * S}));
const links = Array.from({length: E}, () => ({source: Math.floor(rnd() * N), target: Math.floor(rnd() * N)}));
const sim = forceSimulation(nodes)
  .force('link', forceLink(links))
  .force('charge', forceManyBody().theta(0.9))
  .stop();
sim.tick(1);
const t0 = process.hrtime.bigint();
sim.tick(T);
const ns = Number(process.hrtime.bigint() - t0);
console.log(`d3-force link+manyBody: N=${N} E=${E} theta=0.9 scale=${S} ticks=${T} per-tick-ms=${(ns / T / 1e6).toFixed(3)}`);
