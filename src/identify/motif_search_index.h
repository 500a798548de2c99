#pragma once
// The motifs of one main pass (every entry's main or alternative V or J motif)
// searched in one scan of the window instead of one search per entry.
//
// A record position q whose bases q..q+5 are all A, C, G or T has a 12-bit key
// (two bits a base); any other byte there gives a key of 4096 or more.
// A motif's first six bases (its head) and its last six (its tail) give two
// keys. An exact hit starts where the head's key stands; a hit with at most one
// mismatch has an exact head or an exact tail, as the two do not overlap in a
// motif of 12 bases or more (a position outside the record is the mismatch, so
// the other half lies inside). Each key met in the window is tested against a
// 4096-bit map of the set's keys and only the entries it names are compared
// whole. Every entry gets FindApprox's answer, the leftmost start (so a hit
// starting before the record reads as not found), and the first entry in table
// order with an answer wins. Entries whose motif has no keys (not plain ACGT, or
// too short) are searched alone, in their place in that order.

#include <array>
#include <cstdint>

#include "identify/motif_search.h"
#include "shell/gene_tables.h"
#include "shell/run_state.h"

namespace norva {

// The keys of the loaded record, worked out for the positions asked and kept
// until the next record.
class RecordKeys {
 public:
  // Keys from this on stand for a position with a byte that is no base.
  static constexpr uint16_t kNoKey = 4096;

  // Positions 1..kMaxBases get keys; a longer record is searched by FindApprox.
  static constexpr int32_t kMaxBases = 4096;

  void Reset(const RunState& s);
  bool Fits() const { return len_ <= kMaxBases; }
  int32_t Length() const { return len_; }
  // The record's bytes, position 1 first.
  const uint8_t* Bases() const { return bases_; }
  // The key of every position in lo..hi (1 <= lo, hi <= length - 5), indexed
  // by position.
  const uint16_t* Span(int32_t lo, int32_t hi);

 private:
  void Compute(int32_t lo, int32_t hi);

  const uint8_t* bases_ = nullptr;
  int32_t len_ = 0;
  int32_t have_lo_ = 1;
  int32_t have_hi_ = 0;
  // Whole blocks are worked out, so both run a little past the record.
  std::array<uint8_t, kMaxBases + 64> codes_{};
  std::array<uint16_t, kMaxBases + 32> keys_{};
};

// The key of six motif bases (A, C, G or T in either case).
uint16_t MotifKey(const char* bases);

class MotifSet {
 public:
  static constexpr int kMaxEntries = kMaxJEntries > kMaxVEntries ? kMaxJEntries : kMaxVEntries;

  struct Hit {
    int Entry = 0;  // from 1; 0 when no entry hits
    int32_t At = 0;
  };

  // motifs[i] is entry i + 1's motif ("NULL": the entry is never hit); the
  // motifs must stay in place while the set is used.
  void Build(const PackedMotif* const* motifs, int count, uint8_t MaxMismatch);

  // The first entry whose motif hits in From..Till+1, as FindApprox finds it on
  // the keys' record.
  Hit First(RecordKeys& keys, int32_t From, int32_t Till) const;
  // FindApprox's answer for every entry's motif (0 for "NULL" and for no hit).
  void All(RecordKeys& keys, int32_t From, int32_t Till,
           std::array<int32_t, kMaxEntries>& at) const;

 private:
  enum class Mode : uint8_t { kNever, kKeyed, kAlone };
  struct Keyed {
    uint16_t Key;
    uint8_t Entry;   // from 0
    uint8_t Offset;  // of the key in the motif
  };

  // The leftmost start of every keyed entry in lo..hi (kNone when none).
  template <bool kOneMismatch>
  void Scan(RecordKeys& keys, int32_t lo, int32_t hi, std::array<int32_t, kMaxEntries>& best) const;
  void Note(const RecordKeys& keys, int entry, int32_t start, int32_t lo, int32_t hi,
            std::array<int32_t, kMaxEntries>& best) const;
  // Bits 4096 and on (the keys that stand for no bases) stay clear.
  using KeyMap = std::array<uint64_t, 128>;
  static void Mark(KeyMap& map, uint16_t key) { map[key >> 6] |= uint64_t{1} << (key & 63); }
  static bool Marked(const KeyMap& map, uint16_t key) {
    return ((map[key >> 6] >> (key & 63)) & 1) != 0;
  }

  int count_ = 0;
  uint8_t max_mismatch_ = 0;
  int32_t longest_ = 0;  // the longest keyed motif
  std::array<const PackedMotif*, kMaxEntries> motifs_{};
  std::array<Mode, kMaxEntries> mode_{};
  KeyMap head_map_{};
  KeyMap tail_map_{};
  KeyMap any_map_{};  // heads and tails
  // An exact search tests every step_-th start only: each motif's keys at
  // offsets 0..step_-1 are in the set, and one of them lies on a tested start.
  static constexpr int kMaxStep = 4;
  int step_ = 1;
  std::array<Keyed, kMaxEntries * kMaxStep> heads_{};  // sorted by key
  std::array<Keyed, kMaxEntries> tails_{};
  // Where each key's run starts in heads_ and tails_ (and ends: the next key's start).
  std::array<uint8_t, RecordKeys::kNoKey + 1> head_at_{};
  std::array<uint8_t, RecordKeys::kNoKey + 1> tail_at_{};
  int keyed_ = 0;
  int head_count_ = 0;
  int first_alone_ = kMaxEntries;  // the first entry searched alone, from 0
};

}  // namespace norva
