#include "model/PieceNames.h"

#include <algorithm>
#include <array>

#include "model/WorkerPool.h"

namespace {

constexpr unsigned kShardBits = 6;
constexpr unsigned kShards = 1u << kShardBits;

unsigned shardOf(uint32_t hash) { return hash >> (32 - kShardBits); }

// What a piece's name refers to: the id it has (id + 1), or a name pending
// in the shard's list of new names (kPending | its place there).
constexpr uint32_t kPending = 0x80000000u;

}  // namespace

// One shard of the lookup: open addressing, a slot holding the hash above
// what the name refers to (as above), 0 for a free slot.
struct PieceNames::Shard {
  std::vector<uint64_t> slots;
  size_t count = 0;
  struct Owner {
    uint32_t piece;
    int32_t local;
  };
  std::vector<Owner> pending;  // the names new in this merge, by their place

  // A name of the table, under its id, known not to be held yet.
  void insertKnown(uint32_t hash, int32_t id) {
    if ((count + 1) * 2 > slots.size()) grow();
    const size_t mask = slots.size() - 1;
    size_t at = hash & mask;
    while (slots[at] != 0) at = (at + 1) & mask;
    slots[at] = (static_cast<uint64_t>(hash) << 32) | (static_cast<uint32_t>(id) + 1);
    ++count;
  }

  void grow() {
    std::vector<uint64_t> old = std::move(slots);
    slots.assign(old.empty() ? 1024 : old.size() * 2, 0);
    const size_t mask = slots.size() - 1;
    for (uint64_t slot : old) {
      if (slot == 0) continue;
      size_t at = static_cast<uint32_t>(slot >> 32) & mask;
      while (slots[at] != 0) at = (at + 1) & mask;
      slots[at] = slot;
    }
  }
};

PieceNames::PieceNames() {
  for (unsigned s = 0; s < kShards; ++s) shards_.push_back(std::make_unique<Shard>());
}

PieceNames::~PieceNames() = default;

void PieceNames::merge(const std::vector<Piece>& pieces, NameTable& table, RecordEdge* out,
                       WorkerPool& pool) {
  const size_t count = pieces.size();
  if (table.size() > known_) {
    const size_t from = known_;
    pool.run(kShards, [&](unsigned s) {
      Shard& shard = *shards_[s];
      for (size_t id = from; id < table.size(); ++id) {
        const uint32_t hash = table.hashOfId(static_cast<int32_t>(id));
        if (shardOf(hash) == s) shard.insertKnown(hash, static_cast<int32_t>(id));
      }
    });
  }
  // For every piece: its names in shard order (stable), where each shard's
  // run begins, what each name refers to, and whether it is new.
  struct Sorted {
    std::vector<int32_t> order;
    std::array<uint32_t, kShards + 1> starts{};
    std::vector<uint32_t> refs;
    std::vector<uint8_t> isNew;
    size_t newNames = 0;
    int32_t firstId = 0;  // the id of its first new name
  };
  std::vector<Sorted> sorted(count);
  pool.run(static_cast<unsigned>(count), [&](unsigned p) {
    const NameTable& names = *pieces[p].names;
    Sorted& mine = sorted[p];
    const size_t size = names.size();
    std::array<uint32_t, kShards + 1> at{};
    for (size_t id = 0; id < size; ++id) ++at[shardOf(names.hashOfId(static_cast<int32_t>(id))) + 1];
    for (unsigned s = 0; s < kShards; ++s) at[s + 1] += at[s];
    mine.starts = at;
    mine.order.resize(size);
    for (size_t id = 0; id < size; ++id) {
      const unsigned s = shardOf(names.hashOfId(static_cast<int32_t>(id)));
      mine.order[at[s]++] = static_cast<int32_t>(id);
    }
    mine.refs.assign(size, 0);
    mine.isNew.assign(size, 0);
  });

  // Each shard looks up its names, piece after piece: the first piece to
  // hold a name the table lacks owns it.
  pool.run(kShards, [&](unsigned s) {
    Shard& shard = *shards_[s];
    shard.pending.clear();
    for (size_t p = 0; p < count; ++p) {
      const NameTable& names = *pieces[p].names;
      Sorted& mine = sorted[p];
      for (uint32_t i = mine.starts[s]; i < mine.starts[s + 1]; ++i) {
        const int32_t local = mine.order[i];
        if ((shard.count + 1) * 2 > shard.slots.size()) shard.grow();
        const uint32_t hash = names.hashOfId(local);
        const std::string_view name = names.name(local);
        const size_t mask = shard.slots.size() - 1;
        size_t at = hash & mask;
        uint32_t ref = 0;
        for (;;) {
          const uint64_t slot = shard.slots[at];
          if (slot == 0) break;
          if (static_cast<uint32_t>(slot >> 32) == hash) {
            const uint32_t held = static_cast<uint32_t>(slot);
            std::string_view heldName;
            if (held & kPending) {
              const Shard::Owner owner = shard.pending[held & ~kPending];
              heldName = pieces[owner.piece].names->name(owner.local);
            } else {
              heldName = table.name(static_cast<int32_t>(held - 1));
            }
            if (heldName == name) {
              ref = held;
              break;
            }
          }
          at = (at + 1) & mask;
        }
        if (ref == 0) {
          ref = kPending | static_cast<uint32_t>(shard.pending.size());
          shard.pending.push_back({static_cast<uint32_t>(p), local});
          shard.slots[at] = (static_cast<uint64_t>(hash) << 32) | ref;
          ++shard.count;
          mine.isNew[static_cast<size_t>(local)] = 1;
        }
        mine.refs[static_cast<size_t>(local)] = ref;
      }
    }
  });

  // The new names of each piece come after those of the pieces before it,
  // in the order the piece met them.
  pool.run(static_cast<unsigned>(count), [&](unsigned p) {
    Sorted& mine = sorted[p];
    mine.newNames = static_cast<size_t>(std::count(mine.isNew.begin(), mine.isNew.end(), 1));
  });
  int32_t next = static_cast<int32_t>(table.size());
  for (Sorted& mine : sorted) {
    mine.firstId = next;
    next += static_cast<int32_t>(mine.newNames);
  }
  pool.run(static_cast<unsigned>(count), [&](unsigned p) {
    Sorted& mine = sorted[p];
    int32_t id = mine.firstId;
    for (size_t local = 0; local < mine.isNew.size(); ++local) {
      if (mine.isNew[local]) mine.refs[local] = static_cast<uint32_t>(id++) + 1;
    }
  });

  // The pieces' names that are pending in another piece take that one's
  // id, and the edges are renumbered; the shards' pending names become ids.
  std::vector<size_t> outAt(count + 1, 0);
  for (size_t p = 0; p < count; ++p) outAt[p + 1] = outAt[p] + pieces[p].edges->size();
  const unsigned parts = static_cast<unsigned>(count) + kShards;
  pool.run(parts, [&](unsigned part) {
    if (part < count) {
      Sorted& mine = sorted[part];
      for (size_t local = 0; local < mine.refs.size(); ++local) {
        const uint32_t ref = mine.refs[local];
        if (!(ref & kPending) || mine.isNew[local]) continue;
        const Shard& shard = *shards_[shardOf(pieces[part].names->hashOfId(static_cast<int32_t>(local)))];
        const Shard::Owner owner = shard.pending[ref & ~kPending];
        mine.refs[local] = sorted[owner.piece].refs[static_cast<size_t>(owner.local)];
      }
      RecordEdge* to = out ? out + outAt[part] : pieces[part].edges->data();
      for (const RecordEdge& edge : *pieces[part].edges) {
        *to++ = RecordEdge{edge.time, static_cast<int32_t>(mine.refs[static_cast<size_t>(edge.source)] - 1),
                           static_cast<int32_t>(mine.refs[static_cast<size_t>(edge.target)] - 1)};
      }
      return;
    }
    Shard& shard = *shards_[part - count];
    if (shard.pending.empty()) return;
    for (uint64_t& slot : shard.slots) {
      const uint32_t held = static_cast<uint32_t>(slot);
      if (slot == 0 || !(held & kPending)) continue;
      const Shard::Owner owner = shard.pending[held & ~kPending];
      slot = (slot & 0xFFFFFFFF00000000ull) | sorted[owner.piece].refs[static_cast<size_t>(owner.local)];
    }
  });
  // (The loop above reads only the refs of new names, fixed before it; the
  // pieces' parts change only the refs of names that are not new.)

  // The new names' bytes, in id order.
  for (size_t p = 0; p < count; ++p) {
    const NameTable& names = *pieces[p].names;
    const Sorted& mine = sorted[p];
    for (size_t local = 0; local < mine.isNew.size(); ++local) {
      if (mine.isNew[local]) {
        const int32_t id = static_cast<int32_t>(local);
        table.appendNew(names.name(id), names.hashOfId(id));
      }
    }
  }
  for (auto& shard : shards_) shard->pending.clear();
  known_ = table.size();
}
