#pragma once
// The motif search of identification, done on bit-planes of the record: for
// each of A, C, G and T a bitset of the positions that hold it. For 64 starts
// at once, the positions that differ from motif byte k are the complement of
// that letter's bitset shifted by k; two bit-planes ("at least one
// difference", "at least two") then give every start with at most one
// mismatch. The answer is always the one FindApprox gives: the leftmost start
// in From..Till+1 (0 or negative starts included), positions outside the
// record differing from every motif byte. Motifs that are not plain ACGT, or
// searches this cannot do (more than one mismatch allowed, a record too long
// for the planes), go to FindApprox itself. Case does not matter, as in
// FindApprox: a plane holds its letter in both cases.

#include <array>
#include <cstdint>
#include <string_view>

#include "shell/run_state.h"

namespace norva {

// 0 to 3 for A, C, G and T in either case; -1 for every other byte.
constexpr int BaseIndex(char c) {
  switch (c) {
    case 'A':
    case 'a':
      return 0;
    case 'C':
    case 'c':
      return 1;
    case 'G':
    case 'g':
      return 2;
    case 'T':
    case 't':
      return 3;
    default:
      return -1;
  }
}

// A motif prepared once per run.
struct PackedMotif {
  static constexpr int kMaxLength = 16;
  std::string_view Text;  // the motif as stored in the table
  uint8_t Length = 0;
  bool Packed = false;  // every byte is one of A, C, G, T, in either case
  std::array<uint8_t, kMaxLength> Code{};

  PackedMotif() = default;
  explicit PackedMotif(std::string_view motif);
};

class BasePlanes {
 public:
  // Positions -63..kMaxBases fit; a longer record is searched by FindApprox.
  static constexpr int32_t kMaxBases = 4096;
  static constexpr int32_t kLeftPad = 64;
  static constexpr int kWords = (kLeftPad + kMaxBases + 3 * 64) / 64;

  // Builds the planes for the record in s.SeqBuf[1..s.SeqLen].
  void Load(const RunState& s);
  // FindApprox(From, Till, motif, MaxMismatch) on the loaded record.
  int32_t Find(int32_t From, int32_t Till, const PackedMotif& motif, uint8_t MaxMismatch) const;

  // Whether the loaded record fits the planes (else every search is FindApprox's).
  bool Fits() const { return fits_; }
  int32_t Length() const { return len_; }
  // The record's bytes, position 1 first.
  const uint8_t* Bases() const { return s_->SeqBuf.data(); }
  // Positions pos..pos+63 of a letter's plane, pos from -63 to the record's length.
  uint64_t Plane(int letter, int32_t pos) const { return Bits(letter, kLeftPad + pos - 1); }

 private:
  // 64 bits of a plane from bit q on.
  uint64_t Bits(int letter, int32_t q) const {
    const uint64_t* w = planes_[letter].data() + (q >> 6);
    const int r = q & 63;
    return (w[0] >> r) | ((w[1] << 1) << (63 - r));
  }

  const RunState* s_ = nullptr;
  int32_t len_ = 0;
  bool fits_ = false;
  int used_words_ = 0;
  std::array<std::array<uint64_t, kWords>, 4> planes_{};
};

}  // namespace norva
