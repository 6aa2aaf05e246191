#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/EdgeStore.h"
#include "model/NameTable.h"

class WorkerPool;

// The names of pieces of a text, each interned on its own (ids in order of
// first appearance in the piece), merged into one table in the pieces'
// order: a name gets the id that one table interning every piece in turn
// would give it, and the pieces' edges are renumbered to match.
//
// The lookup of the names seen so far is cut into shards by hash, each
// searched by one thread; a name new to the table is held as pending until
// the names new in the pieces before its own are counted, which fixes its
// id. Every part writes only what it owns, so the ids never depend on the
// threads.
class PieceNames {
 public:
  PieceNames();
  ~PieceNames();
  PieceNames(const PieceNames&) = delete;
  PieceNames& operator=(const PieceNames&) = delete;

  // One piece: its own names, and its edges between their ids.
  struct Piece {
    const NameTable* names = nullptr;
    std::vector<RecordEdge>* edges = nullptr;
  };

  // Gives the names of `pieces` new to `table` the next ids, in order, and
  // writes the pieces' edges, renumbered, one after the other into `out`
  // (room for all of them), or with no `out` renumbers each piece's edges
  // where they are. `table` is the one this has merged into
  // before, if any; names it gained in between (interned one by one) are
  // known as well. Its lookup's index is left to be made by
  // NameTable::reindex.
  void merge(const std::vector<Piece>& pieces, NameTable& table, RecordEdge* out,
             WorkerPool& pool);

 private:
  struct Shard;
  std::vector<std::unique_ptr<Shard>> shards_;
  size_t known_ = 0;  // the table's names the shards hold
};
