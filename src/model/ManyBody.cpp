#include "model/ManyBody.h"

#include <algorithm>
#include <cmath>
#include <limits>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

// How a step works out the forces:
//
// 1. The nodes taking part are sorted, stably, into the cells of a grid of
//    2^L x 2^L over the square around their box (L from their number), in
//    the grid's Z order: the top levels of the quadtree, cut on threads.
// 2. Below a grid cell with more than kLeafSize nodes the tree is cut at
//    the centre of each cell's box until a leaf holds at most kLeafSize
//    nodes or all its nodes lie on one spot; each grid cell's tree on its
//    own. Every cell keeps its box, node count and centre of mass (summed
//    in double precision, its nodes or children in order).
// 3. The walk goes down the tree once for every leaf, from the root, taking
//    the cells that act as one body on the whole leaf (far enough from the
//    leaf's box and not holding it) and the nodes that act one by one. A
//    cell that is too near for a cell of the tree is opened when it is at
//    least as wide, else handed on to the children, so that the bodies
//    found for a cell serve every leaf below it.
// 4. Each node of a leaf sums the bodies in that order.
//
// Which thread takes which part never changes what a part computes, and the
// parts' results are never added up across parts.

namespace {

constexpr uint32_t kLeaf = 0xFFFFFFFFu;
constexpr uint32_t kNotTaking = 0xFFFFFFFFu;
constexpr float kMinDistance2 = ManyBody::kMinDistance * ManyBody::kMinDistance;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Parts of a pass over the nodes: below these a thread costs more than it
// saves. A few parts per thread, taken as threads come free.
constexpr size_t kNodesPerPart = 16384;
constexpr size_t kWalkedNodesPerPart = 1024;
constexpr unsigned kPartsPerThread = 4;

// The levels of the top grid: about 100 to 400 nodes a grid cell, at most
// 4096 cells.
unsigned gridLevels(size_t taking) {
  unsigned levels = 0;
  while (levels < 6 && (taking >> (2 * levels)) > 256) ++levels;
  return levels;
}

// The grid cell's number in Z order: the bits of column and row interleaved,
// the column's in the lower place of each pair.
uint32_t zOrder(uint32_t column, uint32_t row, unsigned levels) {
  uint32_t key = 0;
  for (unsigned bit = 0; bit < levels; ++bit) {
    key |= ((column >> bit) & 1u) << (2 * bit);
    key |= ((row >> bit) & 1u) << (2 * bit + 1);
  }
  return key;
}

// Where a box from lo to hi (lo < hi) is cut: a value above lo and not
// above hi, so that "at or above it" puts lo on one side and hi on the
// other (halves taken first, so that no sum overflows).
float cutBetween(float lo, float hi) {
  const float mid = lo * 0.5f + hi * 0.5f;
  return mid > lo ? mid : hi;
}

// The direction along which a node is pushed by nodes on its very spot:
// the golden angle times its index, so that any two differ.
Point ownDirection(uint32_t node) {
  const double angle = static_cast<double>(node) * 2.399963229728653;
  return Point{static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
}

// The push of a run of bodies on a node at (px, py): the sums of
// dx * mass / l and dy * mass / l, where l is the squared distance, or
// kMinDistance times the distance below kMinDistance. A body on the node's
// very spot gives no push here; its mass is counted instead. The run is a
// whole number of eights long. Body i goes into the i % 8-th of eight partial sums, and the
// eight are added up pairwise at the end: the same bits whether the eight
// are worked out at once (AVX), four at a time (SSE2) or one by one.
struct Pushes {
  float x, y, coincident;
};

constexpr size_t kLanes = 8;

float addUp(const float (&lanes)[kLanes]) {
  return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) +
         ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}

[[maybe_unused]] Pushes sumPushesOneByOne(float px, float py, const float* bx, const float* by,
                                          const float* bm, size_t count) {
  float sx[kLanes] = {}, sy[kLanes] = {}, sc[kLanes] = {};
  auto add = [&](size_t lane, float x, float y, float mass) {
    const float dx = px - x;
    const float dy = py - y;
    const float l2 = dx * dx + dy * dy;
    const bool valid = l2 > 0.0f && l2 < kInfinity;
    const float l = l2 < kMinDistance2 ? ManyBody::kMinDistance * std::sqrt(l2) : l2;
    float pushX = 0.0f, pushY = 0.0f;
    if (valid) {
      const float inverse = mass / l;
      pushX = dx * inverse;
      pushY = dy * inverse;
    }
    sx[lane] += pushX;
    sy[lane] += pushY;
    sc[lane] += l2 == 0.0f ? mass : 0.0f;
  };
  for (size_t i = 0; i < count; i += kLanes) {
    for (size_t lane = 0; lane < kLanes; ++lane) add(lane, bx[i + lane], by[i + lane], bm[i + lane]);
  }
  return Pushes{addUp(sx), addUp(sy), addUp(sc)};
}

#if defined(__SSE2__)
// Four lanes of the eight.
struct Quarter {
  __m128 x, y, c;
};

inline void addFour(Quarter& sums, __m128 px, __m128 py, const float* bx, const float* by,
                    const float* bm) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 mass = _mm_loadu_ps(bm);
  const __m128 dx = _mm_sub_ps(px, _mm_loadu_ps(bx));
  const __m128 dy = _mm_sub_ps(py, _mm_loadu_ps(by));
  const __m128 l2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
  const __m128 valid = _mm_and_ps(_mm_cmpgt_ps(l2, zero), _mm_cmplt_ps(l2, _mm_set1_ps(kInfinity)));
  const __m128 small = _mm_cmplt_ps(l2, _mm_set1_ps(kMinDistance2));
  __m128 l = l2;
  if (_mm_movemask_ps(small) != 0) {
    const __m128 capped = _mm_mul_ps(_mm_set1_ps(ManyBody::kMinDistance), _mm_sqrt_ps(l2));
    l = _mm_or_ps(_mm_and_ps(small, capped), _mm_andnot_ps(small, l2));
  }
  const __m128 inverse = _mm_div_ps(mass, l);
  sums.x = _mm_add_ps(sums.x, _mm_and_ps(valid, _mm_mul_ps(dx, inverse)));
  sums.y = _mm_add_ps(sums.y, _mm_and_ps(valid, _mm_mul_ps(dy, inverse)));
  sums.c = _mm_add_ps(sums.c, _mm_and_ps(_mm_cmpeq_ps(l2, zero), mass));
}

Pushes sumPushesSse(float pointX, float pointY, const float* bx, const float* by, const float* bm,
                    size_t count) {
  const __m128 px = _mm_set1_ps(pointX), py = _mm_set1_ps(pointY);
  Quarter low{_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()}, high = low;
  for (size_t i = 0; i < count; i += kLanes) {
    addFour(low, px, py, bx + i, by + i, bm + i);
    addFour(high, px, py, bx + i + 4, by + i + 4, bm + i + 4);
  }
  float sx[kLanes], sy[kLanes], sc[kLanes];
  _mm_storeu_ps(sx, low.x);
  _mm_storeu_ps(sx + 4, high.x);
  _mm_storeu_ps(sy, low.y);
  _mm_storeu_ps(sy + 4, high.y);
  _mm_storeu_ps(sc, low.c);
  _mm_storeu_ps(sc + 4, high.c);
  return Pushes{addUp(sx), addUp(sy), addUp(sc)};
}

#if defined(__GNUC__) && defined(__x86_64__)
#define DYNNET_MANY_BODY_AVX 1
struct Eight {
  __m256 x, y, c;
};

__attribute__((target("avx"))) inline void addEight(Eight& sums, __m256 px, __m256 py,
                                                     const float* bx, const float* by,
                                                     const float* bm) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 mass = _mm256_loadu_ps(bm);
  const __m256 dx = _mm256_sub_ps(px, _mm256_loadu_ps(bx));
  const __m256 dy = _mm256_sub_ps(py, _mm256_loadu_ps(by));
  const __m256 l2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
  const __m256 valid = _mm256_and_ps(_mm256_cmp_ps(l2, zero, _CMP_GT_OQ),
                                     _mm256_cmp_ps(l2, _mm256_set1_ps(kInfinity), _CMP_LT_OQ));
  const __m256 small = _mm256_cmp_ps(l2, _mm256_set1_ps(kMinDistance2), _CMP_LT_OQ);
  __m256 l = l2;
  if (_mm256_movemask_ps(small) != 0) {
    const __m256 capped =
        _mm256_mul_ps(_mm256_set1_ps(ManyBody::kMinDistance), _mm256_sqrt_ps(l2));
    l = _mm256_blendv_ps(l2, capped, small);
  }
  const __m256 inverse = _mm256_div_ps(mass, l);
  sums.x = _mm256_add_ps(sums.x, _mm256_and_ps(valid, _mm256_mul_ps(dx, inverse)));
  sums.y = _mm256_add_ps(sums.y, _mm256_and_ps(valid, _mm256_mul_ps(dy, inverse)));
  sums.c = _mm256_add_ps(sums.c, _mm256_and_ps(_mm256_cmp_ps(l2, zero, _CMP_EQ_OQ), mass));
}

__attribute__((target("avx"))) Pushes sumPushesAvx(float pointX, float pointY, const float* bx,
                                                    const float* by, const float* bm,
                                                    size_t count) {
  const __m256 px = _mm256_set1_ps(pointX), py = _mm256_set1_ps(pointY);
  Eight sums{_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
  for (size_t i = 0; i < count; i += kLanes) addEight(sums, px, py, bx + i, by + i, bm + i);
  alignas(32) float sx[kLanes], sy[kLanes], sc[kLanes];
  _mm256_store_ps(sx, sums.x);
  _mm256_store_ps(sy, sums.y);
  _mm256_store_ps(sc, sums.c);
  return Pushes{addUp(sx), addUp(sy), addUp(sc)};
}
#endif
#endif

#if defined(DYNNET_MANY_BODY_AVX)
// Eight floats into both halves.
__attribute__((target("avx512f"))) inline __m512 twice(const float* at) {
  // (The masked forms: GCC 12 warns of the unmasked ones' undefined lanes.)
  const __m512 v = _mm512_maskz_loadu_ps(0x00FF, at);
  return _mm512_maskz_shuffle_f32x4(0xFFFF, v, v, 0x44);
}

// Two nodes at once, the eight sums of each in one half of the registers.
__attribute__((target("avx512f"))) void sumPushesTwoAvx512(const float* pointX,
                                                            const float* pointY,
                                                            const float* bx, const float* by,
                                                            const float* bm, size_t count,
                                                            Pushes* out) {
  const __m512 px = _mm512_mask_blend_ps(0xFF00, _mm512_set1_ps(pointX[0]), _mm512_set1_ps(pointX[1]));
  const __m512 py = _mm512_mask_blend_ps(0xFF00, _mm512_set1_ps(pointY[0]), _mm512_set1_ps(pointY[1]));
  const __m512 zero = _mm512_setzero_ps(), infinity = _mm512_set1_ps(kInfinity);
  const __m512 min2 = _mm512_set1_ps(kMinDistance2), minDistance = _mm512_set1_ps(ManyBody::kMinDistance);
  __m512 sx = zero, sy = zero, sc = zero;
  for (size_t i = 0; i < count; i += kLanes) {
    const __m512 mass = twice(bm + i);
    const __m512 dx = _mm512_sub_ps(px, twice(bx + i));
    const __m512 dy = _mm512_sub_ps(py, twice(by + i));
    const __m512 l2 = _mm512_add_ps(_mm512_mul_ps(dx, dx), _mm512_mul_ps(dy, dy));
    const __mmask16 valid =
        _mm512_cmp_ps_mask(l2, zero, _CMP_GT_OQ) & _mm512_cmp_ps_mask(l2, infinity, _CMP_LT_OQ);
    const __mmask16 small = _mm512_cmp_ps_mask(l2, min2, _CMP_LT_OQ);
    __m512 l = l2;
    if (small != 0) l = _mm512_mask_mov_ps(l2, small, _mm512_mul_ps(minDistance, _mm512_maskz_sqrt_ps(0xFFFF, l2)));
    const __m512 inverse = _mm512_div_ps(mass, l);
    sx = _mm512_add_ps(sx, _mm512_maskz_mul_ps(valid, dx, inverse));
    sy = _mm512_add_ps(sy, _mm512_maskz_mul_ps(valid, dy, inverse));
    sc = _mm512_add_ps(sc, _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(l2, zero, _CMP_EQ_OQ), mass));
  }
  alignas(64) float lanes[3][16];
  _mm512_store_ps(lanes[0], sx);
  _mm512_store_ps(lanes[1], sy);
  _mm512_store_ps(lanes[2], sc);
  for (int k = 0; k < 2; ++k) {
    float x[kLanes], y[kLanes], c[kLanes];
    for (size_t lane = 0; lane < kLanes; ++lane) {
      x[lane] = lanes[0][8 * k + lane];
      y[lane] = lanes[1][8 * k + lane];
      c[lane] = lanes[2][8 * k + lane];
    }
    out[k] = Pushes{addUp(x), addUp(y), addUp(c)};
  }
}
#endif

using SumPushes = Pushes (*)(float, float, const float*, const float*, const float*, size_t);

// The quickest way this processor has; all give the same bits.
SumPushes chooseSumPushes() {
#if defined(DYNNET_MANY_BODY_AVX)
  if (__builtin_cpu_supports("avx")) return sumPushesAvx;
#endif
#if defined(__SSE2__)
  return sumPushesSse;
#else
  return sumPushesOneByOne;
#endif
}

const SumPushes sumPushes = chooseSumPushes();

// The pushes on two nodes at once: on processors with AVX-512 in one pass.
void sumPushesOnTwo(const float* pointX, const float* pointY, const float* bx, const float* by,
                    const float* bm, size_t count, Pushes* out) {
#if defined(DYNNET_MANY_BODY_AVX)
  static const bool wide = __builtin_cpu_supports("avx512f");
  if (wide) {
    sumPushesTwoAvx512(pointX, pointY, bx, by, bm, count, out);
    return;
  }
#endif
  out[0] = sumPushes(pointX[0], pointY[0], bx, by, bm, count);
  out[1] = sumPushes(pointX[1], pointY[1], bx, by, bm, count);
}

}  // namespace

float ManyBody::effectiveRepulsion() const {
  if (!(repulsion_ > 0.0f)) return 0.0f;  // NaN too
  return std::min(repulsion_, kMaxRepulsion);
}

float ManyBody::effectiveCenterPull() const {
  if (!(centerPull_ > 0.0f)) return 0.0f;
  return std::min(centerPull_, kMaxCenterPull);
}

float ManyBody::effectiveTheta() const { return theta_ >= 0.0f ? theta_ : kDefaultTheta; }

void ManyBody::compute(const Point* positions, size_t count, const uint8_t* shown, Point* forces,
                       WorkerPool& pool) {
  stepRepulsion_ = effectiveRepulsion();
  stepPull_ = effectiveCenterPull();
  const float theta = effectiveTheta();
  stepTheta2_ = theta * theta;
  positions_ = positions;
  forces_ = forces;
  auto taking = [&](size_t v) {
    return (shown == nullptr || shown[v] != 0) && std::isfinite(positions[v].x) &&
           std::isfinite(positions[v].y);
  };
  constexpr Point kNone{-0.0f, -0.0f};

  const unsigned parts = partsFor(count, kNodesPerPart, kPartsPerThread * pool.threads());
  if (stepRepulsion_ == 0.0f) {
    pool.run(parts, [&](unsigned part) {
      const auto [first, past] = partRange(count, parts, part);
      for (size_t v = first; v < past; ++v) {
        forces[v] = taking(v) ? pulled(positions[v], Point{0.0f, 0.0f}) : kNone;
      }
    });
    return;
  }

  // 1. The box of the nodes taking part.
  struct Box {
    float minX, minY, maxX, maxY;
    size_t taking;
  };
  std::vector<Box> boxes(parts);
  pool.run(parts, [&](unsigned part) {
    const auto [first, past] = partRange(count, parts, part);
    Box box{kInfinity, kInfinity, -kInfinity, -kInfinity, 0};
    for (size_t v = first; v < past; ++v) {
      if (!taking(v)) continue;
      box.minX = std::min(box.minX, positions[v].x);
      box.minY = std::min(box.minY, positions[v].y);
      box.maxX = std::max(box.maxX, positions[v].x);
      box.maxY = std::max(box.maxY, positions[v].y);
      ++box.taking;
    }
    boxes[part] = box;
  });
  Box all{kInfinity, kInfinity, -kInfinity, -kInfinity, 0};
  for (const Box& box : boxes) {
    all.minX = std::min(all.minX, box.minX);
    all.minY = std::min(all.minY, box.minY);
    all.maxX = std::max(all.maxX, box.maxX);
    all.maxY = std::max(all.maxY, box.maxY);
    all.taking += box.taking;
  }
  const size_t n = all.taking;

  // 2. Each node's grid cell, counted per part.
  const unsigned levels = gridLevels(n);
  const uint32_t side = 1u << levels;
  const uint32_t gridCells = side * side;
  const double extent = std::max(static_cast<double>(all.maxX) - static_cast<double>(all.minX),
                                 static_cast<double>(all.maxY) - static_cast<double>(all.minY));
  const double scale = extent > 0.0 ? static_cast<double>(side) / extent : 0.0;
  auto gridIndex = [&](float value, float low) {
    const double q = (static_cast<double>(value) - static_cast<double>(low)) * scale;
    return q >= static_cast<double>(side - 1) ? side - 1 : static_cast<uint32_t>(q);
  };
  keys_.resize(count);
  counts_.assign(size_t{parts} * gridCells, 0);
  pool.run(parts, [&](unsigned part) {
    const auto [first, past] = partRange(count, parts, part);
    uint32_t* partCounts = counts_.data() + size_t{part} * gridCells;
    for (size_t v = first; v < past; ++v) {
      if (!taking(v)) {
        keys_[v] = kNotTaking;
        forces[v] = kNone;
        continue;
      }
      const uint32_t key = zOrder(gridIndex(positions[v].x, all.minX),
                                  gridIndex(positions[v].y, all.minY), levels);
      keys_[v] = key;
      ++partCounts[key];
    }
  });
  if (n == 0) return;

  // Where each part's nodes of each grid cell go: grid cell by grid cell,
  // and within one in node order.
  std::vector<uint32_t> gridStarts(size_t{gridCells} + 1);
  uint32_t placed = 0;
  for (uint32_t key = 0; key < gridCells; ++key) {
    gridStarts[key] = placed;
    for (unsigned part = 0; part < parts; ++part) {
      uint32_t& slot = counts_[size_t{part} * gridCells + key];
      const uint32_t here = slot;
      slot = placed;
      placed += here;
    }
  }
  gridStarts[gridCells] = placed;

  // 3. The nodes into tree order, grid cell by grid cell.
  order_.resize(n);
  xs_.resize(n);
  ys_.resize(n);
  pool.run(parts, [&](unsigned part) {
    const auto [first, past] = partRange(count, parts, part);
    uint32_t* next = counts_.data() + size_t{part} * gridCells;
    for (size_t v = first; v < past; ++v) {
      const uint32_t key = keys_[v];
      if (key == kNotTaking) continue;
      const uint32_t slot = next[key]++;
      order_[slot] = static_cast<uint32_t>(v);
      xs_[slot] = positions[v].x;
      ys_[slot] = positions[v].y;
    }
  });

  // The top of the tree: the grid's cells that hold nodes, four (or fewer)
  // children to a cell, down to the grid cells or to cells small enough to
  // be leaves. Each cell's children follow each other.
  // The top cells are made in a list of their own, then copied to the
  // front of cells_, which keeps its size from step to step (growing it
  // would clear every cell).
  std::vector<Cell>& top = topCells_;
  top.clear();
  parents_.clear();
  frontier_.clear();
  auto topCell = [&](uint32_t level, uint32_t prefix, uint32_t parent) {
    const unsigned shift = 2 * (levels - level);
    Cell cell{};
    cell.first = gridStarts[size_t{prefix} << shift];
    cell.past = gridStarts[size_t{prefix + 1} << shift];
    cell.child = kLeaf;
    top.push_back(cell);
    parents_.push_back(parent);
  };
  // Breadth first from the root: a cell's children are made together.
  topCell(0, 0, kLeaf);
  std::vector<std::pair<uint32_t, uint32_t>> levelOf{{0, 0}};  // (level, prefix) per top cell
  for (uint32_t c = 0; c < top.size(); ++c) {
    const auto [level, prefix] = levelOf[c];
    if (top[c].past - top[c].first <= kLeafSize || level == levels) {
      frontier_.push_back(c);
      continue;
    }
    top[c].child = static_cast<uint32_t>(top.size());
    for (uint32_t q = 0; q < 4; ++q) {
      const uint32_t sub = (prefix << 2) | q;
      const unsigned shift = 2 * (levels - level - 1);
      if (gridStarts[size_t{sub} << shift] == gridStarts[size_t{sub + 1} << shift]) continue;
      topCell(level + 1, sub, c);
      levelOf.emplace_back(level + 1, sub);
    }
    top[c].children = static_cast<uint32_t>(top.size()) - top[c].child;
  }
  // The frontier in tree order (breadth first found them level by level).
  std::sort(frontier_.begin(), frontier_.end(),
            [&](uint32_t a, uint32_t b) { return top[a].first < top[b].first; });
  const uint32_t topCells = static_cast<uint32_t>(top.size());
  // Room for the tree below each frontier cell: a tree of k nodes has at
  // most 2k - 2 cells below its root (every cell that is cut has two
  // children or more).
  frontierCells_.resize(frontier_.size());
  uint32_t room = topCells;
  for (size_t f = 0; f < frontier_.size(); ++f) {
    frontierCells_[f] = room;
    const uint32_t k = top[frontier_[f]].past - top[frontier_[f]].first;
    if (k > kLeafSize) room += 2 * k - 2;
  }
  if (cells_.size() < room) cells_.resize(room);
  std::copy(top.begin(), top.end(), cells_.begin());
  sums_.resize(room);
  scratchOrder_.resize(n);
  scratchXs_.resize(n);
  scratchYs_.resize(n);

  // Parts of the frontier with about equal numbers of nodes.
  const unsigned frontierParts =
      std::min<unsigned>(static_cast<unsigned>(frontier_.size()),
                         partsFor(n, kWalkedNodesPerPart, kPartsPerThread * pool.threads()));
  std::vector<uint32_t> frontierStarts(size_t{frontierParts} + 1);
  {
    size_t f = 0;
    for (unsigned part = 0; part <= frontierParts; ++part) {
      const size_t from = n * part / frontierParts;
      while (f < frontier_.size() && cells_[frontier_[f]].first < from) ++f;
      frontierStarts[part] = static_cast<uint32_t>(f);
    }
    frontierStarts[frontierParts] = static_cast<uint32_t>(frontier_.size());
  }

  // 4. The tree below each frontier cell.
  pool.run(frontierParts, [&](unsigned part) {
    for (uint32_t f = frontierStarts[part]; f < frontierStarts[part + 1]; ++f) {
      uint32_t nextFree = frontierCells_[f];
      buildCell(frontier_[f], nextFree, 0);
    }
  });
  // The top cells from their children, the deepest first.
  for (uint32_t c = topCells; c-- > 0;) {
    Cell& cell = cells_[c];
    if (cell.child == kLeaf || cell.child >= topCells) continue;  // a frontier cell, built above
    // An internal top cell: its children are top cells.
    Sums sums{0.0, 0.0};
    cell.minX = cell.minY = kInfinity;
    cell.maxX = cell.maxY = -kInfinity;
    for (uint32_t i = 0; i < cell.children; ++i) {
      const Cell& child = cells_[cell.child + i];
      sums.x += sums_[cell.child + i].x;
      sums.y += sums_[cell.child + i].y;
      cell.minX = std::min(cell.minX, child.minX);
      cell.minY = std::min(cell.minY, child.minY);
      cell.maxX = std::max(cell.maxX, child.maxX);
      cell.maxY = std::max(cell.maxY, child.maxY);
    }
    const uint32_t k = cell.past - cell.first;
    sums_[c] = sums;
    cell.mass = static_cast<float>(k);
    cell.cx = static_cast<float>(sums.x / static_cast<double>(k));
    cell.cy = static_cast<float>(sums.y / static_cast<double>(k));
    cell.width = std::max(cell.maxX - cell.minX, cell.maxY - cell.minY);
    cell.same = false;
  }

  // 5. The walk, from every frontier cell down.
  if (scratch_.size() < frontierParts) scratch_.resize(frontierParts);
  pool.run(frontierParts, [&](unsigned part) {
    Scratch& scratch = scratch_[part];
    for (uint32_t f = frontierStarts[part]; f < frontierStarts[part + 1]; ++f) {
      walkFrom(frontier_[f], scratch);
    }
  });
}

void ManyBody::buildCell(uint32_t c, uint32_t& nextFree, uint32_t depth) {
  Cell& cell = cells_[c];
  const uint32_t first = cell.first, past = cell.past;
  float minX = kInfinity, minY = kInfinity, maxX = -kInfinity, maxY = -kInfinity;
  for (uint32_t i = first; i < past; ++i) {
    minX = std::min(minX, xs_[i]);
    minY = std::min(minY, ys_[i]);
    maxX = std::max(maxX, xs_[i]);
    maxY = std::max(maxY, ys_[i]);
  }
  cell.minX = minX;
  cell.minY = minY;
  cell.maxX = maxX;
  cell.maxY = maxY;
  cell.width = std::max(maxX - minX, maxY - minY);
  const bool flatX = !(maxX > minX), flatY = !(maxY > minY);
  cell.same = flatX && flatY;
  cell.child = kLeaf;
  cell.children = 0;
  if (past - first <= kLeafSize || cell.same) {
    Sums sums{0.0, 0.0};
    for (uint32_t i = first; i < past; ++i) {
      sums.x += static_cast<double>(xs_[i]);
      sums.y += static_cast<double>(ys_[i]);
    }
    finishCell(c, sums);
    return;
  }

  // Cut at the box's centre (a flat side is not cut), the nodes of each
  // quarter staying in their order.
  const float cutX = flatX ? kInfinity : cutBetween(minX, maxX);
  const float cutY = flatY ? kInfinity : cutBetween(minY, maxY);
  auto quarter = [&](uint32_t i) {
    return static_cast<uint32_t>(xs_[i] >= cutX) | (static_cast<uint32_t>(ys_[i] >= cutY) << 1);
  };
  uint32_t counts[4] = {0, 0, 0, 0};
  for (uint32_t i = first; i < past; ++i) ++counts[quarter(i)];
  uint32_t next[4];
  next[0] = first;
  for (int q = 1; q < 4; ++q) next[q] = next[q - 1] + counts[q - 1];
  for (uint32_t i = first; i < past; ++i) {
    const uint32_t slot = next[quarter(i)]++;
    scratchOrder_[slot] = order_[i];
    scratchXs_[slot] = xs_[i];
    scratchYs_[slot] = ys_[i];
  }
  std::copy(scratchOrder_.begin() + first, scratchOrder_.begin() + past, order_.begin() + first);
  std::copy(scratchXs_.begin() + first, scratchXs_.begin() + past, xs_.begin() + first);
  std::copy(scratchYs_.begin() + first, scratchYs_.begin() + past, ys_.begin() + first);

  const uint32_t child = nextFree;
  uint32_t children = 0, from = first;
  for (int q = 0; q < 4; ++q) {
    if (counts[q] == 0) continue;
    Cell& made = cells_[child + children++];
    made.first = from;
    made.past = from + counts[q];
    from += counts[q];
  }
  nextFree += children;
  cell.child = child;
  cell.children = children;
  for (uint32_t i = 0; i < children; ++i) buildCell(child + i, nextFree, depth + 1);
  Sums sums{0.0, 0.0};
  for (uint32_t i = 0; i < children; ++i) {
    sums.x += sums_[child + i].x;
    sums.y += sums_[child + i].y;
  }
  finishCell(c, sums);
}

void ManyBody::finishCell(uint32_t c, const Sums& sums) {
  Cell& cell = cells_[c];
  const double k = static_cast<double>(cell.past - cell.first);
  sums_[c] = sums;
  cell.mass = static_cast<float>(k);
  cell.cx = static_cast<float>(sums.x / k);
  cell.cy = static_cast<float>(sums.y / k);
}

namespace {

// Whether `outer` holds `inner` (is it, or one of the cells above it).
template <typename Cell>
bool holds(const Cell& outer, const Cell& inner) {
  return outer.first <= inner.first && inner.past <= outer.past;
}

}  // namespace

bool ManyBody::farEnough(const Cell& s, const Cell& t) const {
  if (holds(s, t)) return false;
  const float dx = std::max(std::max(t.minX - s.cx, s.cx - t.maxX), 0.0f);
  const float dy = std::max(std::max(t.minY - s.cy, s.cy - t.maxY), 0.0f);
  return s.width * s.width < stepTheta2_ * (dx * dx + dy * dy);
}

void ManyBody::walkFrom(uint32_t frontier, Scratch& scratch) {
  scratch.far.clear();
  std::vector<uint32_t>& path = scratch.path;
  path.clear();
  for (uint32_t c = frontier; c != kLeaf; c = parents_[c]) path.push_back(c);
  std::reverse(path.begin(), path.end());
  if (scratch.checks.size() < path.size() + 1) scratch.checks.resize(path.size() + 1);
  scratch.checks[0].assign(1, 0);
  for (size_t d = 0; d + 1 < path.size(); ++d) {
    refine(path[d], scratch.checks[d], scratch.checks[d + 1], scratch);
  }
  visit(frontier, path.size() - 1, scratch);
}

void ManyBody::visit(uint32_t target, size_t depth, Scratch& scratch) {
  const size_t mark = scratch.far.x.size();
  const Cell& t = cells_[target];
  if (t.child == kLeaf) {
    scratch.near.clear();
    for (uint32_t source : scratch.checks[depth]) resolveForLeaf(source, target, scratch);
    leafForces(target, scratch);
  } else {
    if (scratch.checks.size() < depth + 2) scratch.checks.resize(depth + 2);
    refine(target, scratch.checks[depth], scratch.checks[depth + 1], scratch);
    for (uint32_t i = 0; i < t.children; ++i) visit(t.child + i, depth + 1, scratch);
  }
  scratch.far.resize(mark);
}

void ManyBody::refine(uint32_t target, const std::vector<uint32_t>& check,
                      std::vector<uint32_t>& next, Scratch& scratch) {
  next.clear();
  const Cell& t = cells_[target];
  const float width = t.width;
  // Cells too near for the target: one as wide as it or wider is opened at
  // once, a narrower one (or a leaf) is handed on to its children.
  auto take = [&](auto& self, uint32_t source) -> void {
    const Cell& s = cells_[source];
    if (farEnough(s, t)) {
      scratch.far.push(s.cx, s.cy, s.mass);
    } else if (s.child == kLeaf || s.width < width) {
      next.push_back(source);
    } else {
      for (uint32_t i = 0; i < s.children; ++i) self(self, s.child + i);
    }
  };
  for (uint32_t source : check) take(take, source);
}

void ManyBody::resolveForLeaf(uint32_t source, uint32_t target, Scratch& scratch) {
  const Cell t = cells_[target];
  // Depth first, children in order, as a recursion would take them.
  std::vector<uint32_t>& stack = scratch.stack;
  stack.assign(1, source);
  while (!stack.empty()) {
    const Cell& s = cells_[stack.back()];
    stack.pop_back();
    if (farEnough(s, t)) {
      scratch.far.push(s.cx, s.cy, s.mass);
    } else if (s.child != kLeaf) {
      for (uint32_t i = s.children; i-- > 0;) stack.push_back(s.child + i);
    } else if (s.same) {
      scratch.near.push(s.cx, s.cy, s.mass);  // its nodes' very spot
    } else {
      for (uint32_t i = s.first; i < s.past; ++i) scratch.near.push(xs_[i], ys_[i], 1.0f);
    }
  }
}

void ManyBody::leafForces(uint32_t target, Scratch& scratch) {
  const Cell& t = cells_[target];
  // The bodies far off, then those near, in one run padded to a whole
  // number of eights with bodies of no mass (which add nothing).
  Bodies& bodies = scratch.far;
  const Bodies& near = scratch.near;
  const size_t farCount = bodies.x.size();
  const size_t count = farCount + near.x.size();
  const size_t padded = (count + kLanes - 1) / kLanes * kLanes;
  bodies.resize(padded);
  std::copy(near.x.begin(), near.x.end(), bodies.x.begin() + farCount);
  std::copy(near.y.begin(), near.y.end(), bodies.y.begin() + farCount);
  std::copy(near.mass.begin(), near.mass.end(), bodies.mass.begin() + farCount);
  std::fill(bodies.x.begin() + count, bodies.x.end(), 0.0f);
  std::fill(bodies.y.begin() + count, bodies.y.end(), 0.0f);
  std::fill(bodies.mass.begin() + count, bodies.mass.end(), 0.0f);

  // Nodes on one spot all feel the same sums: they are worked out once.
  const uint32_t distinct = t.same ? 1 : t.past - t.first;
  auto finish = [&](uint32_t at, const Pushes& pushes) {
    const float others = pushes.coincident - 1.0f;  // the node itself is one
    const uint32_t past = t.same ? t.past : at + 1;
    for (uint32_t i = at; i < past; ++i) {
      const uint32_t v = order_[i];
      Point force{stepRepulsion_ * pushes.x, stepRepulsion_ * pushes.y};
      if (others > 0.0f) {
        const Point direction = ownDirection(v);
        const float push = others * (stepRepulsion_ / kMinDistance);
        force.x += push * direction.x;
        force.y += push * direction.y;
      }
      forces_[v] = pulled(Point{xs_[i], ys_[i]}, force);
    }
  };
  uint32_t k = 0;
  for (; k + 2 <= distinct; k += 2) {
    const uint32_t at = t.first + k;
    Pushes pushes[2];
    sumPushesOnTwo(&xs_[at], &ys_[at], bodies.x.data(), bodies.y.data(), bodies.mass.data(),
                   padded, pushes);
    finish(at, pushes[0]);
    finish(at + 1, pushes[1]);
  }
  if (k < distinct) {
    const uint32_t at = t.first + k;
    finish(at, sumPushes(xs_[at], ys_[at], bodies.x.data(), bodies.y.data(), bodies.mass.data(),
                         padded));
  }
  bodies.resize(farCount);
}

Point ManyBody::pulled(Point at, Point force) const {
  if (!(stepPull_ > 0.0f)) return force;
  // In double precision, and kept within the floats: a node far out (3e38)
  // would otherwise be pulled back with an infinite force.
  auto add = [&](float f, float centre, float p) {
    const double sum = static_cast<double>(f) + static_cast<double>(stepPull_) *
                                                    (static_cast<double>(centre) - static_cast<double>(p));
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(sum, -kMax, kMax));
  };
  return Point{add(force.x, centre_.x, at.x), add(force.y, centre_.y, at.y)};
}
