#include "model/ManyBody.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

// How a step works out the forces:
//
// 1. The nodes taking part are sorted, stably, into the cells of a grid of
//    2^L x 2^L over the square around their box (L from their number), in
//    the grid's Z order: the top levels of the quadtree. Each part of the
//    nodes sorts its own nodes into a run of its own; the nodes of a grid
//    cell are then gathered from the runs part by part, so that within a
//    grid cell they stay in node order.
// 2. Below a grid cell with more than kLeafSize nodes the tree is cut at
//    the centre of each cell's box until a leaf holds at most kLeafSize
//    nodes or all its nodes lie on one spot; each grid cell's tree on its
//    own, right after its nodes are gathered. Every cell keeps its box,
//    node count and centre of mass (summed in double precision, its nodes
//    or children in order).
// 3. The walk goes down the tree once for every leaf, from the root, taking
//    the cells that act as one body on the whole leaf (far enough from the
//    leaf's box and not holding it) and the nodes that act one by one. A
//    cell that is too near for a cell of the tree is opened when it is at
//    least as wide, else handed on to the children, so that the bodies
//    found for a cell serve every leaf below it.
// 4. Each node of a leaf sums the far bodies, and apart from them the near
//    ones, read in runs where they lie in tree order; its force is the
//    repulsion times the sum of the two. It is kept at the place where its
//    grid cell's nodes were gathered (within its own part of the walk),
//    and fetched from there by node (placeOf_).
// 5. A step that holds the far part keeps the tree, each node's far sum and
//    each leaf's runs of near bodies: it takes the positions into tree
//    order and sums the near bodies again.
//
// Which thread takes which part, and how the nodes are cut into parts,
// never changes what is computed, and the parts' results are never added
// up across parts.

namespace {

constexpr uint32_t kLeaf = 0xFFFFFFFFu;
constexpr uint32_t kNotTaking = 0xFFFFFFFFu;
constexpr float kMinDistance2 = ManyBody::kMinDistance * ManyBody::kMinDistance;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Parts of a pass over the nodes: below these a thread costs more than it
// saves. A few parts per thread, taken as threads come free.
constexpr size_t kNodesPerPart = 4096;
constexpr unsigned kSortPartsPerThread = 2;
constexpr size_t kWalkedNodesPerPart = 1024;
constexpr unsigned kPartsPerThread = 8;

// The levels of the top grid: about 100 to 400 nodes a grid cell, at most
// 4096 cells.
unsigned gridLevels(size_t taking) {
  unsigned levels = 0;
  while (levels < 6 && (taking >> (2 * levels)) > 256) ++levels;
  return levels;
}

// The bits of v (below 2^16) spread to the even places.
uint32_t spreadBits(uint32_t v) {
  v = (v | (v << 8)) & 0x00FF00FFu;
  v = (v | (v << 4)) & 0x0F0F0F0Fu;
  v = (v | (v << 2)) & 0x33333333u;
  v = (v | (v << 1)) & 0x55555555u;
  return v;
}

// The grid cell's number in Z order: the bits of column and row interleaved,
// the column's in the lower place of each pair.
uint32_t zOrder(uint32_t column, uint32_t row) { return spreadBits(column) | (spreadBits(row) << 1); }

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
// whole number of eights long. Body i goes into the i % 8-th of eight
// partial sums, and the eight are added up pairwise at the end: the same
// bits whether the eight are worked out at once (AVX), four at a time
// (SSE2) or one by one.
//
// The vector forms take a quicker way through a group of bodies none of
// which is nearer than kMinDistance nor infinitely far: there every push
// is valid, no distance is capped and nothing is coincident, so the masks
// and the count of coincident mass (which would add +0) drop out and the
// sums get the very same bits.
struct Pushes {
  float x, y, coincident;
};

using many_body::BodyRun;

constexpr size_t kLanes = 8;

size_t roundUp(size_t count) { return (count + kLanes - 1) / kLanes * kLanes; }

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
  const __m128 small = _mm_cmplt_ps(l2, _mm_set1_ps(kMinDistance2));
  const __m128 finite = _mm_cmplt_ps(l2, _mm_set1_ps(kInfinity));
  if (_mm_movemask_ps(_mm_andnot_ps(small, finite)) == 0xF) {
    const __m128 inverse = _mm_div_ps(mass, l2);
    sums.x = _mm_add_ps(sums.x, _mm_mul_ps(dx, inverse));
    sums.y = _mm_add_ps(sums.y, _mm_mul_ps(dy, inverse));
    return;
  }
  const __m128 valid = _mm_and_ps(_mm_cmpgt_ps(l2, zero), finite);
  const __m128 capped = _mm_mul_ps(_mm_set1_ps(ManyBody::kMinDistance), _mm_sqrt_ps(l2));
  const __m128 l = _mm_or_ps(_mm_and_ps(small, capped), _mm_andnot_ps(small, l2));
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
  const __m256 small = _mm256_cmp_ps(l2, _mm256_set1_ps(kMinDistance2), _CMP_LT_OQ);
  const __m256 finite = _mm256_cmp_ps(l2, _mm256_set1_ps(kInfinity), _CMP_LT_OQ);
  if (_mm256_movemask_ps(_mm256_andnot_ps(small, finite)) == 0xFF) {
    const __m256 inverse = _mm256_div_ps(mass, l2);
    sums.x = _mm256_add_ps(sums.x, _mm256_mul_ps(dx, inverse));
    sums.y = _mm256_add_ps(sums.y, _mm256_mul_ps(dy, inverse));
    return;
  }
  const __m256 valid = _mm256_and_ps(_mm256_cmp_ps(l2, zero, _CMP_GT_OQ), finite);
  const __m256 capped = _mm256_mul_ps(_mm256_set1_ps(ManyBody::kMinDistance), _mm256_sqrt_ps(l2));
  const __m256 l = _mm256_blendv_ps(l2, capped, small);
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
// The slow way through a group of eight bodies for two nodes (one in each
// half of the registers): any lane may be coincident, too near or too far.
__attribute__((target("avx512f,avx512dq"))) inline void addEightSlowly(
    __m512 dx, __m512 dy, __m512 l2, __m512 mass, __m512& sx, __m512& sy, __m512& sc) {
  const __m512 zero = _mm512_setzero_ps();
  const __mmask16 small = _mm512_cmp_ps_mask(l2, _mm512_set1_ps(kMinDistance2), _CMP_LT_OQ);
  const __mmask16 valid = _mm512_cmp_ps_mask(l2, zero, _CMP_GT_OQ) &
                          _mm512_cmp_ps_mask(l2, _mm512_set1_ps(kInfinity), _CMP_LT_OQ);
  const __m512 capped =
      _mm512_mul_ps(_mm512_set1_ps(ManyBody::kMinDistance), _mm512_maskz_sqrt_ps(0xFFFF, l2));
  const __m512 inverse = _mm512_div_ps(mass, _mm512_mask_mov_ps(l2, small, capped));
  sx = _mm512_add_ps(sx, _mm512_maskz_mul_ps(valid, dx, inverse));
  sy = _mm512_add_ps(sy, _mm512_maskz_mul_ps(valid, dy, inverse));
  sc = _mm512_add_ps(sc, _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(l2, zero, _CMP_EQ_OQ), mass));
}

// 2 * kPairs nodes at once, two to a register (the eight sums of each in
// one half), each group of eight bodies loaded once into both halves (the
// masked forms: GCC 12 warns of the unmasked ones' undefined lanes). When
// every position is bounded no distance can be infinite, and only the
// nearness is looked at.
// The sums of 2 * kPairs nodes, kept in registers: arrays of their own
// (one aggregate of all five would be kept in memory).
#define DYNNET_WIDE __attribute__((target("avx512f,avx512dq"), always_inline)) inline

template <int kPairs>
DYNNET_WIDE void startWide(__m512 (&px)[kPairs], __m512 (&py)[kPairs], __m512 (&sx)[kPairs],
                           __m512 (&sy)[kPairs], __m512 (&sc)[kPairs], const float* pointX,
                           const float* pointY) {
  for (int p = 0; p < kPairs; ++p) {
    px[p] = _mm512_mask_blend_ps(0xFF00, _mm512_set1_ps(pointX[2 * p]),
                                 _mm512_set1_ps(pointX[2 * p + 1]));
    py[p] = _mm512_mask_blend_ps(0xFF00, _mm512_set1_ps(pointY[2 * p]),
                                 _mm512_set1_ps(pointY[2 * p + 1]));
    sx[p] = sy[p] = sc[p] = _mm512_setzero_ps();
  }
}

// One group of eight bodies, in both halves of x, y and mass.
template <int kPairs, bool kBounded>
DYNNET_WIDE void addWide(const __m512 (&px)[kPairs], const __m512 (&py)[kPairs],
                         __m512 (&sx)[kPairs], __m512 (&sy)[kPairs], __m512 (&sc)[kPairs],
                         __m512 x, __m512 y, __m512 mass) {
  const __m512 infinity = _mm512_set1_ps(kInfinity);
  const __m512 min2 = _mm512_set1_ps(kMinDistance2);
  __m512 dx[kPairs], dy[kPairs], l2[kPairs];
  __mmask16 special = 0;
  for (int p = 0; p < kPairs; ++p) {
    dx[p] = _mm512_sub_ps(px[p], x);
    dy[p] = _mm512_sub_ps(py[p], y);
    l2[p] = _mm512_add_ps(_mm512_mul_ps(dx[p], dx[p]), _mm512_mul_ps(dy[p], dy[p]));
    special |= _mm512_cmp_ps_mask(l2[p], min2, _CMP_LT_OQ);
    if (!kBounded) special |= _mm512_cmp_ps_mask(l2[p], infinity, _CMP_NLT_UQ);
  }
  if (special == 0) {
    for (int p = 0; p < kPairs; ++p) {
      const __m512 inverse = _mm512_div_ps(mass, l2[p]);
      sx[p] = _mm512_add_ps(sx[p], _mm512_mul_ps(dx[p], inverse));
      sy[p] = _mm512_add_ps(sy[p], _mm512_mul_ps(dy[p], inverse));
    }
  } else {
    for (int p = 0; p < kPairs; ++p) addEightSlowly(dx[p], dy[p], l2[p], mass, sx[p], sy[p], sc[p]);
  }
}

// The eight lanes of each half added up pairwise in registers, as addUp
// adds them: lane 0 of each half ends up with
// ((l0 + l1) + (l2 + l3)) + ((l4 + l5) + (l6 + l7)).
DYNNET_WIDE __m512 addUpHalves(__m512 v) {
  v = _mm512_add_ps(v, _mm512_maskz_permute_ps(0xFFFF, v, 0xB1));      // lane i and i ^ 1
  v = _mm512_add_ps(v, _mm512_maskz_permute_ps(0xFFFF, v, 0x4E));      // i ^ 2
  return _mm512_add_ps(v, _mm512_maskz_shuffle_f32x4(0xFFFF, v, v, 0xB1));  // i ^ 4
}

template <int kPairs>
DYNNET_WIDE void finishWide(const __m512 (&sx)[kPairs], const __m512 (&sy)[kPairs],
                            const __m512 (&sc)[kPairs], Pushes* out) {
  for (int p = 0; p < kPairs; ++p) {
    const __m512 x = addUpHalves(sx[p]), y = addUpHalves(sy[p]), c = addUpHalves(sc[p]);
    out[2 * p] = Pushes{_mm512_cvtss_f32(x), _mm512_cvtss_f32(y), _mm512_cvtss_f32(c)};
    out[2 * p + 1] = Pushes{_mm256_cvtss_f32(_mm512_extractf32x8_ps(x, 1)),
                            _mm256_cvtss_f32(_mm512_extractf32x8_ps(y, 1)),
                            _mm256_cvtss_f32(_mm512_extractf32x8_ps(c, 1))};
  }
}

template <int kPairs, bool kBounded>
__attribute__((target("avx512f,avx512dq"))) void sumPushesAvx512(
    const float* pointX, const float* pointY, const float* bx, const float* by, const float* bm,
    size_t count, Pushes* out) {
  __m512 px[kPairs], py[kPairs], sx[kPairs], sy[kPairs], sc[kPairs];
  startWide(px, py, sx, sy, sc, pointX, pointY);
  for (size_t i = 0; i < count; i += kLanes) {
    const __m512 mass = _mm512_maskz_broadcast_f32x8(0xFFFF, _mm256_loadu_ps(bm + i));
    const __m512 x = _mm512_maskz_broadcast_f32x8(0xFFFF, _mm256_loadu_ps(bx + i));
    const __m512 y = _mm512_maskz_broadcast_f32x8(0xFFFF, _mm256_loadu_ps(by + i));
    addWide<kPairs, kBounded>(px, py, sx, sy, sc, x, y, mass);
  }
  finishWide(sx, sy, sc, out);
}

// The same over runs of bodies read where they lie, each run as if padded
// to a whole number of eights with bodies of no mass at (0, 0): the lanes
// past a run's end are loaded as 0.
template <int kPairs, bool kBounded>
__attribute__((target("avx512f,avx512dq"))) void sumRunsAvx512(const float* pointX,
                                                               const float* pointY,
                                                               const BodyRun* runs,
                                                               size_t runCount, Pushes* out) {
  __m512 px[kPairs], py[kPairs], sx[kPairs], sy[kPairs], sc[kPairs];
  startWide(px, py, sx, sy, sc, pointX, pointY);
  const __m512 ones = _mm512_set1_ps(1.0f);
  for (size_t r = 0; r < runCount; ++r) {
    const BodyRun& run = runs[r];
    for (uint32_t i = 0; i < run.count; i += kLanes) {
      const uint32_t left = run.count - i;
      const __mmask16 low = left >= kLanes ? 0xFF : static_cast<__mmask16>((1u << left) - 1u);
      const __mmask16 both = static_cast<__mmask16>(low | (low << 8));
      const __m512 x0 = _mm512_maskz_loadu_ps(low, run.x + i);
      const __m512 y0 = _mm512_maskz_loadu_ps(low, run.y + i);
      const __m512 x = _mm512_maskz_shuffle_f32x4(0xFFFF, x0, x0, 0x44);
      const __m512 y = _mm512_maskz_shuffle_f32x4(0xFFFF, y0, y0, 0x44);
      __m512 mass;
      if (run.mass == nullptr) {
        mass = _mm512_maskz_mov_ps(both, ones);
      } else {
        const __m512 m0 = _mm512_maskz_loadu_ps(low, run.mass + i);
        mass = _mm512_maskz_shuffle_f32x4(0xFFFF, m0, m0, 0x44);
      }
      addWide<kPairs, kBounded>(px, py, sx, sy, sc, x, y, mass);
    }
  }
  finishWide(sx, sy, sc, out);
}
#undef DYNNET_WIDE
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

// `bounded`: no coordinate of a node or body is beyond kBoundedCoordinate.
constexpr float kBoundedCoordinate = 1.0e18f;  // a squared distance stays below 1e37

bool bounded(const ManyBody::Bounds& all) {
  return all.minX >= -kBoundedCoordinate && all.maxX <= kBoundedCoordinate &&
         all.minY >= -kBoundedCoordinate && all.maxY <= kBoundedCoordinate;
}

#if defined(DYNNET_MANY_BODY_AVX)
const bool kWide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");

// `nodes` (1 to 8) nodes for the wide sums: five to seven as eight, three
// as four, one as two, the last one again (each node's sums are the same
// bits in any lane); sum.operator()<kPairs>(x, y, out) sums 2 * kPairs.
template <typename Sum>
void onWideNodes(unsigned nodes, const float* pointX, const float* pointY, Pushes* out,
                 Sum&& sum) {
  const unsigned width = nodes >= 5 ? 8 : nodes >= 3 ? 4 : 2;
  float x[8], y[8];
  for (unsigned k = 0; k < width; ++k) {
    x[k] = pointX[std::min(k, nodes - 1)];
    y[k] = pointY[std::min(k, nodes - 1)];
  }
  Pushes all[8];
  if (width == 8) {
    sum.template operator()<4>(x, y, all);
  } else if (width == 4) {
    sum.template operator()<2>(x, y, all);
  } else {
    sum.template operator()<1>(x, y, all);
  }
  for (unsigned k = 0; k < nodes; ++k) out[k] = all[k];
}
#endif

// The pushes on `nodes` (1 to 8) nodes at once: on processors with AVX-512
// in one pass.
void sumPushesOn(unsigned nodes, const float* pointX, const float* pointY, const float* bx,
                 const float* by, const float* bm, size_t count, bool bounded, Pushes* out) {
#if defined(DYNNET_MANY_BODY_AVX)
  if (kWide) {
    onWideNodes(nodes, pointX, pointY, out,
                [&]<int kPairs>(const float* x, const float* y, Pushes* o) {
                  (bounded ? sumPushesAvx512<kPairs, true>
                           : sumPushesAvx512<kPairs, false>)(x, y, bx, by, bm, count, o);
                });
    return;
  }
#endif
  for (unsigned k = 0; k < nodes; ++k) out[k] = sumPushes(pointX[k], pointY[k], bx, by, bm, count);
}

// The pushes of runs of bodies on `nodes` nodes at once: read where they
// lie on processors with AVX-512, else copied into `copy`, each run padded
// with bodies of no mass at (0, 0): the same bits.
void sumRunsOn(unsigned nodes, const float* pointX, const float* pointY, const BodyRun* runs,
               size_t runCount, bool bounded, Pushes* out, many_body::Copy& copy) {
#if defined(DYNNET_MANY_BODY_AVX)
  if (kWide) {
    onWideNodes(nodes, pointX, pointY, out,
                [&]<int kPairs>(const float* x, const float* y, Pushes* o) {
                  (bounded ? sumRunsAvx512<kPairs, true>
                           : sumRunsAvx512<kPairs, false>)(x, y, runs, runCount, o);
                });
    return;
  }
#endif
  size_t count = 0;
  for (size_t r = 0; r < runCount; ++r) count += roundUp(runs[r].count);
  if (copy.x.size() < count) {
    copy.x.resize(count);
    copy.y.resize(count);
    copy.mass.resize(count);
  }
  size_t at = 0;
  for (size_t r = 0; r < runCount; ++r) {
    const BodyRun& run = runs[r];
    const size_t padded = at + roundUp(run.count);
    std::copy(run.x, run.x + run.count, copy.x.begin() + at);
    std::copy(run.y, run.y + run.count, copy.y.begin() + at);
    if (run.mass == nullptr) {
      std::fill(copy.mass.begin() + at, copy.mass.begin() + at + run.count, 1.0f);
    } else {
      std::copy(run.mass, run.mass + run.count, copy.mass.begin() + at);
    }
    at += run.count;
    std::fill(copy.x.begin() + at, copy.x.begin() + padded, 0.0f);
    std::fill(copy.y.begin() + at, copy.y.begin() + padded, 0.0f);
    std::fill(copy.mass.begin() + at, copy.mass.begin() + padded, 0.0f);
    at = padded;
  }
  for (unsigned k = 0; k < nodes; ++k) {
    out[k] = sumPushes(pointX[k], pointY[k], copy.x.data(), copy.y.data(), copy.mass.data(), count);
  }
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
                       WorkerPool& pool, bool holdFar) {
  prepare(positions, count, shown, pool, nullptr, holdFar);
  const unsigned parts = partsFor(count, kNodesPerPart, kPartsPerThread * pool.threads());
  pool.run(parts, [&](unsigned part) {
    const auto [first, past] = partRange(count, parts, part);
    for (size_t v = first; v < past; ++v) forces[v] = force(v);
  });
}

void ManyBody::prepare(const Point* positions, size_t count, const uint8_t* shown,
                       WorkerPool& pool, const Bounds* known, bool holdFar) {
  stepRepulsion_ = effectiveRepulsion();
  stepPull_ = effectiveCenterPull();
  const float theta = effectiveTheta();
  stepTheta2_ = theta * theta;
  positions_ = positions;
  shown_ = shown;
  heldLast_ = false;
  if (stepRepulsion_ == 0.0f) {  // the pull alone: worked out by force()
    holdable_ = false;
    return;
  }
  if (holdFar && this->holdFar(count, known, pool)) return;
  begun_ = nullptr;
  holdable_ = false;

  sortIntoGrid(positions, count, shown, known, pool);
  if (taking_ == 0) return;
  buildTop(pool.threads());

  // The tree below each frontier cell, each right after its nodes are
  // gathered from the parts' runs.
  pool.run(frontierParts_, [&](unsigned part) {
    for (uint32_t f = frontierStarts_[part]; f < frontierStarts_[part + 1]; ++f) gatherFrontier(f);
  });
  // The top cells from their children, the deepest first.
  for (uint32_t c = topCells_; c-- > 0;) {
    Cell& cell = cells_[c];
    if (cell.child == kLeaf || cell.child >= topCells_) continue;  // a frontier cell, built above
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
    cell.width = std::max(cell.maxX - cell.minX, cell.maxY - cell.minY);
    cell.same = false;
    finishCell(c, sums);
  }

  // The walk, from every frontier cell down.
  if (scratch_.size() < frontierParts_) scratch_.resize(frontierParts_);
  pool.run(frontierParts_, [&](unsigned part) {
    const uint32_t from = frontierStarts_[part], to = frontierStarts_[part + 1];
    if (from == to) return;
    Scratch& scratch = scratch_[part];
    scratch.far.size = 0;
    scratch.leaves.clear();
    scratch.heldRuns.clear();
    scratch.runStarts.assign(1, 0);
    scratch.crowded = false;
    if (scratch.checks.empty()) scratch.checks.resize(1);
    scratch.checks[0].assign(1, 0);
    walkTop(0, 0, cells_[frontier_[from]].first, cells_[frontier_[to - 1]].past, scratch);
  });

  // What the next steps need to hold the far part.
  bool crowded = false;
  for (unsigned part = 0; part < frontierParts_; ++part) crowded |= scratch_[part].crowded;
  holdable_ = !crowded;
  heldSteps_ = 0;
  heldCount_ = count;
  heldRepulsion_ = stepRepulsion_;
  heldTheta2_ = stepTheta2_;
}

unsigned ManyBody::beginHold(const Point* positions, size_t count, const uint8_t* shown,
                             const Bounds& known) {
  begun_ = nullptr;
  const float theta = effectiveTheta();
  if (!holdable_ || heldSteps_ + 1 >= kFarFieldEvery || count != heldCount_ ||
      effectiveRepulsion() != heldRepulsion_ || theta * theta != heldTheta2_ ||
      known.taking != taking_) {
    return 0;
  }
  begun_ = positions;
  begunShown_ = shown;
  bounded_ = bounded(known);
  return frontierParts_;
}

void ManyBody::holdPart(unsigned part) {
  // The positions into tree order; as many nodes take part as before, so
  // when every one of the tree's nodes still does, they are the same ones.
  const uint32_t from = frontierStarts_[part], to = frontierStarts_[part + 1];
  Scratch& scratch = scratch_[part];
  scratch.lost = false;
  if (from == to) return;
  const Point* const positions = begun_;
  const uint8_t* const shown = begunShown_;
  const uint32_t first = cells_[frontier_[from]].first, past = cells_[frontier_[to - 1]].past;
  constexpr uint32_t kAhead = 16;
  for (uint32_t i = first; i < past; ++i) {
    if (i + kAhead < past) __builtin_prefetch(&positions[gathered_[places_[i + kAhead]]]);
    const uint32_t node = gathered_[places_[i]];
    const Point p = positions[node];
    scratch.lost |= !takesPart(shown, node, p);
    xs_[i] = p.x;
    ys_[i] = p.y;
  }
}

bool ManyBody::holdFar(size_t count, const Bounds* known, WorkerPool& pool) {
  if (begun_ != positions_ || begunShown_ != shown_) {  // not begun by the caller
    const Bounds all = known != nullptr ? *known : findBounds(positions_, count, shown_, pool);
    const unsigned parts = beginHold(positions_, count, shown_, all);
    if (parts == 0) return false;
    pool.run(parts, [&](unsigned part) { holdPart(part); });
  }
  begun_ = nullptr;
  for (unsigned part = 0; part < frontierParts_; ++part) {
    if (scratch_[part].lost) return false;
  }
  pool.run(frontierParts_, [&](unsigned part) { heldLeafForces(scratch_[part]); });
  ++heldSteps_;
  heldLast_ = true;
  return true;
}

Point ManyBody::pullAlone(size_t v) const {
  const Point at = positions_[v];
  return takesPart(shown_, v, at) ? pulled(at, Point{0.0f, 0.0f}) : Point{-0.0f, -0.0f};
}

void ManyBody::sortIntoGrid(const Point* positions, size_t count, const uint8_t* shown,
                            const Bounds* known, WorkerPool& pool) {
  const unsigned parts = partsFor(count, kNodesPerPart, kSortPartsPerThread * pool.threads());
  sortParts_ = parts;

  // The box of the nodes taking part, unless the caller found it on its
  // way (the same box: a minimum or maximum does not depend on the order).
  const Bounds all = known != nullptr ? *known : findBounds(positions, count, shown, pool);
  const size_t n = all.taking;
  taking_ = n;
  bounded_ = bounded(all);

  // Each node's grid cell; each part then sorts its nodes into a run of
  // grid cells of its own, within its own range of places.
  const unsigned levels = gridLevels(n);
  levels_ = levels;
  const uint32_t side = 1u << levels;
  const uint32_t gridCells = side * side;
  const double extent = std::max(static_cast<double>(all.maxX) - static_cast<double>(all.minX),
                                 static_cast<double>(all.maxY) - static_cast<double>(all.minY));
  const double scale = extent > 0.0 ? static_cast<double>(side) / extent : 0.0;
  // (Everything the pass reads is copied into locals first: the stores of
  // floats could otherwise be taken to change them.)
  const double minX = all.minX, minY = all.minY;
  auto gridIndex = [side, scale](float value, double low) {
    const double q = (static_cast<double>(value) - low) * scale;
    return q >= static_cast<double>(side - 1) ? side - 1 : static_cast<uint32_t>(q);
  };
  keys_.resize(count);
  runCells_.resize(size_t{parts} * gridCells);
  runs_.resize(count);
  uint32_t* const keys = keys_.data();
  RunNode* const runs = runs_.data();
  placeOf_.resize(count);
  uint32_t* const placeOf = placeOf_.data();
  RunCell* const allCells = runCells_.data();
  pool.run(parts, [&, keys, runs, placeOf, allCells, minX, minY, gridCells,
                   positions, shown](unsigned part) {
    const auto [first, past] = partRange(count, parts, part);
    RunCell* const partCells = allCells + size_t{part} * gridCells;
    std::fill(partCells, partCells + gridCells, RunCell{0, 0});
    for (size_t v = first; v < past; ++v) {
      const Point p = positions[v];
      if (!takesPart(shown, v, p)) {
        keys[v] = kNotTaking;
        placeOf[v] = kNoPlace;
        continue;
      }
      // The index of its part's count for its grid cell.
      const uint32_t cell = part * gridCells + zOrder(gridIndex(p.x, minX), gridIndex(p.y, minY));
      keys[v] = cell;
      ++allCells[cell].count;
    }
    uint32_t placed = static_cast<uint32_t>(first);
    for (uint32_t key = 0; key < gridCells; ++key) {
      partCells[key].end = placed;
      placed += partCells[key].count;
    }
    for (size_t v = first; v < past; ++v) {
      const uint32_t cell = keys[v];
      if (cell == kNotTaking) continue;
      const uint32_t slot = allCells[cell].end++;
      runs[slot] = RunNode{positions[v].x, positions[v].y, static_cast<uint32_t>(v)};
    }
  });
  if (n == 0) return;

  // Where each grid cell's nodes start in tree order.
  gridStarts_.assign(size_t{gridCells} + 1, 0u);
  for (unsigned part = 0; part < parts; ++part) {
    const RunCell* partCells = runCells_.data() + size_t{part} * gridCells;
    for (uint32_t key = 0; key < gridCells; ++key) gridStarts_[key + 1] += partCells[key].count;
  }
  for (uint32_t key = 0; key < gridCells; ++key) gridStarts_[key + 1] += gridStarts_[key];
  gathered_.resize(n);
  places_.resize(n);
  gatheredForces_.resize(n);
  farPushes_.resize(n);
  xs_.resize(n);
  ys_.resize(n);
  scratchPlaces_.resize(n);
  scratchXs_.resize(n);
  scratchYs_.resize(n);
}

ManyBody::Bounds ManyBody::findBounds(const Point* positions, size_t count, const uint8_t* shown,
                                      WorkerPool& pool) {
  const unsigned parts = partsFor(count, kNodesPerPart, kSortPartsPerThread * pool.threads());
  partBounds_.resize(parts);
  pool.run(parts, [&](unsigned part) {
    const auto [first, past] = partRange(count, parts, part);
    Bounds bounds;
    for (size_t v = first; v < past; ++v) {
      if (takesPart(shown, v, positions[v])) bounds.take(positions[v]);
    }
    partBounds_[part] = bounds;
  });
  Bounds all;
  for (unsigned part = 0; part < parts; ++part) all.take(partBounds_[part]);
  return all;
}

void ManyBody::buildTop(unsigned threads) {
  // The top of the tree: the grid's cells that hold nodes, four (or fewer)
  // children to a cell, down to the grid cells or to cells small enough to
  // be leaves. Each cell's children follow each other. cells_ keeps its
  // size from step to step (growing it would clear every cell).
  const unsigned levels = levels_;
  const std::vector<uint32_t>& gridStarts = gridStarts_;
  frontier_.clear();
  topLevels_.clear();
  uint32_t made = 0;
  auto topCell = [&](uint32_t level, uint32_t prefix) {
    const unsigned shift = 2 * (levels - level);
    if (cells_.size() <= made) cells_.resize(std::max<size_t>(64, 2 * cells_.size()));
    Cell cell{};
    cell.first = gridStarts[size_t{prefix} << shift];
    cell.past = gridStarts[size_t{prefix + 1} << shift];
    cell.child = kLeaf;
    cells_[made++] = cell;
    topLevels_.emplace_back(level, prefix);
  };
  // Breadth first from the root: a cell's children are made together.
  topCell(0, 0);
  for (uint32_t c = 0; c < made; ++c) {
    const auto [level, prefix] = topLevels_[c];
    if (cells_[c].past - cells_[c].first <= kLeafSize || level == levels) continue;
    const uint32_t child = made;
    for (uint32_t q = 0; q < 4; ++q) {
      const uint32_t sub = (prefix << 2) | q;
      const unsigned shift = 2 * (levels - level - 1);
      if (gridStarts[size_t{sub} << shift] == gridStarts[size_t{sub + 1} << shift]) continue;
      topCell(level + 1, sub);
    }
    cells_[c].child = child;
    cells_[c].children = made - child;
  }
  // The frontier in tree order: depth first, children in order.
  std::vector<uint32_t>& stack = topStack_;
  stack.assign(1, 0);
  while (!stack.empty()) {
    const uint32_t c = stack.back();
    stack.pop_back();
    const Cell& cell = cells_[c];
    if (cell.child == kLeaf) {
      frontier_.push_back(c);
      continue;
    }
    for (uint32_t i = cell.children; i-- > 0;) stack.push_back(cell.child + i);
  }
  topCells_ = made;
  // Room for the tree below each frontier cell: a tree of k nodes has at
  // most 2k - 2 cells below its root (every cell that is cut has two
  // children or more).
  frontierCells_.resize(frontier_.size());
  size_t room = made;
  for (size_t f = 0; f < frontier_.size(); ++f) {
    frontierCells_[f] = static_cast<uint32_t>(room);
    const uint32_t k = cells_[frontier_[f]].past - cells_[frontier_[f]].first;
    if (k > kLeafSize) room += 2 * size_t{k} - 2;
  }
  if (cells_.size() < room) cells_.resize(room);
  if (sums_.size() < room) sums_.resize(room);

  // Parts of the frontier with about equal numbers of nodes.
  const size_t n = taking_;
  frontierParts_ = std::min<unsigned>(
      static_cast<unsigned>(frontier_.size()),
      partsFor(n, kWalkedNodesPerPart, kPartsPerThread * threads));
  frontierStarts_.resize(size_t{frontierParts_} + 1);
  size_t f = 0;
  for (unsigned part = 0; part < frontierParts_; ++part) {
    const size_t from = n * part / frontierParts_;
    while (f < frontier_.size() && cells_[frontier_[f]].first < from) ++f;
    frontierStarts_[part] = static_cast<uint32_t>(f);
  }
  frontierStarts_[frontierParts_] = static_cast<uint32_t>(frontier_.size());
}

void ManyBody::gatherFrontier(size_t f) {
  // The frontier cell's grid cells, each from the parts' runs in part
  // order: node order within each grid cell.
  const uint32_t c = frontier_[f];
  const auto [level, prefix] = topLevels_[c];
  const unsigned shift = 2 * (levels_ - level);
  const uint32_t gridCells = 1u << (2 * levels_);
  const uint32_t firstKey = prefix << shift, pastKey = (prefix + 1) << shift;
  uint32_t at = cells_[c].first;
  Box box{kInfinity, kInfinity, -kInfinity, -kInfinity};
  for (uint32_t key = firstKey; key < pastKey; ++key) {
    for (unsigned part = 0; part < sortParts_; ++part) {
      const size_t slot = size_t{part} * gridCells + key;
      const RunCell& run = runCells_[slot];
      const uint32_t k = run.count;
      if (k == 0) continue;
      const uint32_t from = run.end - k;
      for (uint32_t i = 0; i < k; ++i) {
        const RunNode& node = runs_[from + i];
        const float x = node.x, y = node.y;
        gathered_[at + i] = node.node;
        placeOf_[node.node] = at + i;
        places_[at + i] = at + i;
        xs_[at + i] = x;
        ys_[at + i] = y;
        box.minX = std::min(box.minX, x);
        box.minY = std::min(box.minY, y);
        box.maxX = std::max(box.maxX, x);
        box.maxY = std::max(box.maxY, y);
      }
      at += k;
    }
  }
  uint32_t nextFree = frontierCells_[f];
  buildCell(c, box, nextFree);
}

void ManyBody::buildCell(uint32_t c, const Box& box, uint32_t& nextFree) {
  Cell& cell = cells_[c];
  const uint32_t first = cell.first, past = cell.past;
  float* const xs = xs_.data();
  float* const ys = ys_.data();
  cell.minX = box.minX;
  cell.minY = box.minY;
  cell.maxX = box.maxX;
  cell.maxY = box.maxY;
  cell.width = std::max(box.maxX - box.minX, box.maxY - box.minY);
  const bool flatX = !(box.maxX > box.minX), flatY = !(box.maxY > box.minY);
  cell.same = flatX && flatY;
  cell.child = kLeaf;
  cell.children = 0;
  if (past - first <= kLeafSize || cell.same) {
    Sums sums{0.0, 0.0};
    for (uint32_t i = first; i < past; ++i) {
      sums.x += static_cast<double>(xs[i]);
      sums.y += static_cast<double>(ys[i]);
    }
    finishCell(c, sums);
    return;
  }

  // Cut at the box's centre (a flat side is not cut), the nodes of each
  // quarter staying in their order.
  const float cutX = flatX ? kInfinity : cutBetween(box.minX, box.maxX);
  const float cutY = flatY ? kInfinity : cutBetween(box.minY, box.maxY);
  uint32_t right = 0, top = 0, both = 0;
  for (uint32_t i = first; i < past; ++i) {
    const uint32_t r = xs[i] >= cutX, u = ys[i] >= cutY;
    right += r;
    top += u;
    both += r & u;
  }
  const uint32_t counts[4] = {past - first - right - top + both, right - both, top - both, both};
  uint32_t next[4];
  next[0] = first;
  for (int q = 1; q < 4; ++q) next[q] = next[q - 1] + counts[q - 1];
  uint32_t* const places = places_.data();
  uint32_t* const scratchPlaces = scratchPlaces_.data();
  float* const scratchXs = scratchXs_.data();
  float* const scratchYs = scratchYs_.data();
  for (uint32_t i = first; i < past; ++i) {
    const float x = xs[i], y = ys[i];
    const uint32_t q = static_cast<uint32_t>(x >= cutX) | (static_cast<uint32_t>(y >= cutY) << 1);
    const uint32_t slot = next[q]++;
    scratchPlaces[slot] = places[i];
    scratchXs[slot] = x;
    scratchYs[slot] = y;
  }
  const size_t k = past - first;
  std::memcpy(places + first, scratchPlaces + first, k * sizeof(uint32_t));
  std::memcpy(xs + first, scratchXs + first, k * sizeof(float));
  std::memcpy(ys + first, scratchYs + first, k * sizeof(float));

  const uint32_t child = nextFree;
  uint32_t children = 0, from = first;
  for (uint32_t q = 0; q < 4; ++q) {
    if (counts[q] == 0) continue;
    Cell& made = cells_[child + children++];
    made.first = from;
    made.past = from + counts[q];
    from += counts[q];
  }
  nextFree += children;
  cell.child = child;
  cell.children = children;
  for (uint32_t i = 0; i < children; ++i) {
    const Cell& made = cells_[child + i];
    Box b{kInfinity, kInfinity, -kInfinity, -kInfinity};
    for (uint32_t j = made.first; j < made.past; ++j) {
      b.minX = std::min(b.minX, xs[j]);
      b.minY = std::min(b.minY, ys[j]);
      b.maxX = std::max(b.maxX, xs[j]);
      b.maxY = std::max(b.maxY, ys[j]);
    }
    buildCell(child + i, b, nextFree);
  }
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

inline bool ManyBody::farEnough(const Cell& s, const Cell& t) const {
  // Never a cell that holds the target (it is the target or above it).
  if (s.first <= t.first && t.past <= s.past) return false;
  const float dx = std::max(std::max(t.minX - s.cx, s.cx - t.maxX), 0.0f);
  const float dy = std::max(std::max(t.minY - s.cy, s.cy - t.maxY), 0.0f);
  return s.width * s.width < stepTheta2_ * (dx * dx + dy * dy);
}

void ManyBody::walkTop(uint32_t c, size_t depth, uint32_t first, uint32_t past,
                       Scratch& scratch) {
  // Down the top of the tree to the frontier cells of one part (those
  // whose nodes lie in [first, past)), each top cell refined once for all
  // of them: what a walk from the root to each of them would find on its
  // way, in the same order.
  const Cell& cell = cells_[c];
  if (cell.child == kLeaf || cell.child >= topCells_) {  // a frontier cell
    visit(c, depth, scratch);
    return;
  }
  const size_t mark = scratch.far.size;
  if (scratch.checks.size() < depth + 2) scratch.checks.resize(depth + 2);
  refine(c, scratch.checks[depth], scratch.checks[depth + 1], scratch);
  for (uint32_t i = 0; i < cell.children; ++i) {
    const Cell& child = cells_[cell.child + i];
    if (child.first < past && child.past > first) walkTop(cell.child + i, depth + 1, first, past, scratch);
  }
  scratch.far.size = mark;
}

void ManyBody::visit(uint32_t target, size_t depth, Scratch& scratch) {
  const size_t mark = scratch.far.size;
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
  scratch.far.size = mark;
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
  const Cell& t = cells_[target];
  // Depth first, children in order, as a recursion would take them.
  std::vector<uint32_t>& stack = scratch.stack;
  stack.assign(1, source);
  while (!stack.empty()) {
    const uint32_t at = stack.back();
    const Cell& s = cells_[at];
    stack.pop_back();
    if (farEnough(s, t)) {
      scratch.far.push(s.cx, s.cy, s.mass);
    } else if (s.child != kLeaf) {
      for (uint32_t i = s.children; i-- > 0;) stack.push_back(s.child + i);
    } else {
      scratch.near.push_back(at);
    }
  }
}

void ManyBody::nearRuns(const uint32_t* near, size_t cells,
                        std::vector<many_body::BodyRun>& runs) const {
  // A leaf of several nodes on one spot as one body there, any other node
  // by node; cells that follow each other in tree order as one run.
  runs.clear();
  for (size_t c = 0; c < cells; ++c) {
    const Cell& s = cells_[near[c]];
    const uint32_t k = s.past - s.first;
    if (s.same && k > 1) {  // its nodes' very spot
      runs.push_back(BodyRun{&s.cx, &s.cy, &s.mass, 1});
      continue;
    }
    const bool follows = !runs.empty() && runs.back().mass == nullptr &&
                         runs.back().x + runs.back().count == &xs_[s.first];
    if (follows) {
      runs.back().count += k;
      continue;
    }
    runs.push_back(BodyRun{&xs_[s.first], &ys_[s.first], nullptr, k});
  }
}

void ManyBody::leafForces(uint32_t target, Scratch& scratch) {
  const Cell& t = cells_[target];
  // The bodies far off, padded to a whole number of eights (past the far
  // list's end: the list of the cells above goes on from where it was),
  // and the runs of those near, read where they lie.
  Bodies& bodies = scratch.far;
  const size_t farCount = bodies.size;
  const size_t farPadded = roundUp(farCount);
  bodies.reserve(farPadded);
  std::fill(bodies.x.begin() + farCount, bodies.x.begin() + farPadded, 0.0f);
  std::fill(bodies.y.begin() + farCount, bodies.y.begin() + farPadded, 0.0f);
  std::fill(bodies.mass.begin() + farCount, bodies.mass.begin() + farPadded, 0.0f);
  nearRuns(scratch.near.data(), scratch.near.size(), scratch.runs);
  const float* const bx = bodies.x.data();
  const float* const by = bodies.y.data();
  const float* const bm = bodies.mass.data();

  // Nodes on one spot all feel the same sums: they are worked out once.
  // No far cell has a node on its centre of mass (the leaf's box would
  // touch it), so the near pushes alone count coincident nodes.
  const uint32_t distinct = t.same ? 1 : t.past - t.first;
  for (uint32_t k = 0; k < distinct;) {
    const uint32_t first = t.first + k;
    const unsigned nodes = std::min(distinct - k, 8u);
    Pushes far[8], near[8];
    sumPushesOn(nodes, &xs_[first], &ys_[first], bx, by, bm, farPadded, bounded_, far);
    sumRunsOn(nodes, &xs_[first], &ys_[first], scratch.runs.data(), scratch.runs.size(), bounded_,
              near, scratch.copy);
    for (unsigned i = 0; i < nodes; ++i) {
      const Pushes2 kept{far[i].x, far[i].y};
      const uint32_t past = t.same ? t.past : first + i + 1;
      for (uint32_t j = first + i; j < past; ++j) farPushes_[j] = kept;
      finishNodes(first + i, past, kept, Pushes2{near[i].x, near[i].y}, near[i].coincident);
    }
    k += nodes;
  }

  // What a step that holds the far part walks: the runs stay where they
  // are, and hold the positions of that step.
  scratch.leaves.push_back(Scratch::Leaf{t.first, t.past, distinct});
  scratch.heldRuns.insert(scratch.heldRuns.end(), scratch.runs.begin(), scratch.runs.end());
  scratch.runStarts.push_back(static_cast<uint32_t>(scratch.heldRuns.size()));
  scratch.crowded |= t.same && t.past - t.first > 1;
}

void ManyBody::heldLeafForces(Scratch& scratch) {
  for (size_t l = 0; l < scratch.leaves.size(); ++l) {
    const Scratch::Leaf t = scratch.leaves[l];
    const BodyRun* const runs = scratch.heldRuns.data() + scratch.runStarts[l];
    const size_t runCount = scratch.runStarts[l + 1] - scratch.runStarts[l];
    const uint32_t distinct = t.distinct;
    for (uint32_t k = 0; k < distinct;) {
      const uint32_t first = t.first + k;
      const unsigned nodes = std::min(distinct - k, 8u);
      Pushes near[8];
      sumRunsOn(nodes, &xs_[first], &ys_[first], runs, runCount, bounded_, near, scratch.copy);
      for (unsigned i = 0; i < nodes; ++i) {
        finishNodes(first + i, distinct == 1 ? t.past : first + i + 1, farPushes_[first + i],
                    Pushes2{near[i].x, near[i].y}, near[i].coincident);
      }
      k += nodes;
    }
  }
}

void ManyBody::finishNodes(uint32_t at, uint32_t past, Pushes2 far, Pushes2 near,
                           float coincident) {
  // Nodes at..past feel the same sums (nodes on one spot, or one node).
  const float others = coincident - 1.0f;  // the node itself is one
  const Point pushed{stepRepulsion_ * (far.x + near.x), stepRepulsion_ * (far.y + near.y)};
  for (uint32_t i = at; i < past; ++i) {
    const uint32_t place = places_[i];
    Point force = pushed;
    if (others > 0.0f) {
      const Point direction = ownDirection(gathered_[place]);
      const float push = others * (stepRepulsion_ / kMinDistance);
      force.x += push * direction.x;
      force.y += push * direction.y;
    }
    gatheredForces_[place] = pulled(Point{xs_[i], ys_[i]}, force);
  }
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
