#include "identify/motif_search_index.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/bytes16.h"
#include "shell/sequence.h"

namespace norva {

namespace {

constexpr int kKeyBases = 6;
constexpr int32_t kNone = std::numeric_limits<int32_t>::max();

constexpr int32_t kKeyLanes = 16;
// In a record's codes: the byte is no base.
constexpr uint8_t kNoBase = 0x80;

using Lanes8 = uint16_t __attribute__((vector_size(16)));

// Byte shifts done on 16-bit lanes, for values whose bits stay in their byte.
Bytes16 Shl(Bytes16 v, int n) {
  return reinterpret_cast<Bytes16>(reinterpret_cast<Lanes8>(v) << n);
}
Bytes16 Shr(Bytes16 v, int n) {
  return reinterpret_cast<Bytes16>(reinterpret_cast<Lanes8>(v) >> n);
}

// A base's two key bits: bits 1 and 2 of its byte tell A, C, G and T apart in
// either case (A 0, C 1, T 2, G 3).
constexpr unsigned BaseCode(uint8_t b) {
  return (b >> 1) & 3u;
}

// 0 to 3 for A, C, G and T in either case, 4 for every other byte.
constexpr std::array<uint8_t, 256> kCode = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    const int code = BaseIndex(static_cast<char>(i));
    t[static_cast<std::size_t>(i)] = static_cast<uint8_t>(code < 0 ? 4 : code);
  }
  return t;
}();

}  // namespace

uint16_t MotifKey(const char* bases) {
  unsigned key = 0;
  for (int k = 0; k < kKeyBases; ++k) {
    key |= BaseCode(static_cast<uint8_t>(bases[k])) << (2 * k);
  }
  return static_cast<uint16_t>(key);
}

void RecordKeys::Reset(const RunState& s) {
  bases_ = s.SeqBuf.data();
  len_ = s.SeqLen;
  have_lo_ = 1;
  have_hi_ = 0;
}

const uint16_t* RecordKeys::Span(int32_t lo, int32_t hi) {
  if (lo <= hi) {
    if (have_lo_ > have_hi_) {
      Compute(lo, hi);
      have_lo_ = lo;
      have_hi_ = hi;
    } else {
      if (lo < have_lo_) {
        Compute(lo, have_lo_ - 1);
        have_lo_ = lo;
      }
      if (hi > have_hi_) {
        Compute(have_hi_ + 1, hi);
        have_hi_ = hi;
      }
    }
  }
  return keys_.data();
}

void RecordKeys::Compute(int32_t lo, int32_t hi) {
  // Sixteen keys at a time from the codes of positions lo..hi + 20; the keys
  // past hi come from bytes that may lie after the record, and are never
  // asked for (a later call works them out again).
  const int32_t code_hi = hi + kKeyLanes - 1 + kKeyBases - 1;
  for (int32_t p = lo; p <= code_hi; p += 16) {
    const Bytes16 b = LoadBytes16(bases_ + p);
    const Bytes16 f = b | 0x20;
    const Bytes16 base = (f == 'a') | (f == 'c') | (f == 'g') | (f == 't');
    const Bytes16 code = ((b >> 1) & 3) | (~base & kNoBase);
    std::memcpy(codes_.data() + p, &code, sizeof code);
  }
  for (int32_t q = lo; q <= hi; q += kKeyLanes) {
    Bytes16 c[kKeyBases];
    Bytes16 any{};
    for (int k = 0; k < kKeyBases; ++k) {
      c[k] = LoadBytes16(codes_.data() + q + k);
      any |= c[k];
      c[k] &= 3;
    }
    // Byte by byte: bases 1-4 in the low byte of a key, 5-6 in the high one.
    // The shifts work on 16-bit lanes, which is the same here: no bit crosses
    // into the next byte.
    const auto low = c[0] | Shl(c[1], 2) | Shl(c[2], 4) | Shl(c[3], 6);
    // A byte that is no base sets bit 12 (0x80 >> 3 in the high byte).
    const auto high = c[4] | Shl(c[5], 2) | Shr(any & kNoBase, 3);
    const Bytes16 first =
        __builtin_shufflevector(low, high, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const Bytes16 second = __builtin_shufflevector(low, high, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28,
                                                   13, 29, 14, 30, 15, 31);
    std::memcpy(keys_.data() + q, &first, sizeof first);
    std::memcpy(keys_.data() + q + 8, &second, sizeof second);
  }
}

void MotifSet::Build(const PackedMotif* const* motifs, int count, uint8_t MaxMismatch) {
  count_ = std::clamp(count, 0, kMaxEntries);
  max_mismatch_ = MaxMismatch;
  longest_ = 0;
  keyed_ = 0;
  first_alone_ = kMaxEntries;
  head_map_.fill(0);
  tail_map_.fill(0);
  any_map_.fill(0);
  // Keys are found whole in the motif only when a hit has an exact head, or
  // (one mismatch) an exact head or tail.
  const int shortest = MaxMismatch == 0 ? kKeyBases : 2 * kKeyBases;
  const auto keyed = [&](const PackedMotif& m) {
    return m.Text != "NULL" && MaxMismatch <= 1 && m.Packed && m.Length >= shortest;
  };
  // A step of s needs keys at offsets 0..s-1 inside the shortest motif.
  step_ = MaxMismatch == 0 ? kMaxStep : 1;
  for (int i = 0; i < count_; ++i) {
    if (keyed(*motifs[i])) {
      step_ = std::min(step_, motifs[i]->Length - kKeyBases + 1);
    }
  }
  head_count_ = 0;
  for (int i = 0; i < count_; ++i) {
    const PackedMotif& m = *motifs[i];
    const auto slot = static_cast<std::size_t>(i);
    motifs_[slot] = &m;
    if (m.Text == "NULL") {
      mode_[slot] = Mode::kNever;
    } else if (!keyed(m)) {
      mode_[slot] = Mode::kAlone;
      first_alone_ = std::min(first_alone_, i);
    } else {
      mode_[slot] = Mode::kKeyed;
      const auto entry = static_cast<uint8_t>(i);
      for (int offset = 0; offset < step_; ++offset) {
        const uint16_t head = MotifKey(m.Text.data() + offset);
        heads_[static_cast<std::size_t>(head_count_++)] = {head, entry,
                                                           static_cast<uint8_t>(offset)};
        Mark(head_map_, head);
        Mark(any_map_, head);
      }
      const uint16_t tail = MotifKey(m.Text.data() + m.Length - kKeyBases);
      tails_[static_cast<std::size_t>(keyed_++)] = {tail, entry, 0};
      Mark(tail_map_, tail);
      Mark(any_map_, tail);
      longest_ = std::max<int32_t>(longest_, m.Length);
    }
  }
  const auto by_key = [](const Keyed& a, const Keyed& b) { return a.Key < b.Key; };
  std::stable_sort(heads_.begin(), heads_.begin() + head_count_, by_key);
  std::stable_sort(tails_.begin(), tails_.begin() + keyed_, by_key);
  // Sorted by key, so key k's run starts where the first key >= k stands.
  const auto runs = [](const Keyed* sorted, int n,
                       std::array<uint8_t, RecordKeys::kNoKey + 1>& at) {
    int key = 0;
    for (int i = 0; i < n; ++i) {
      for (; key <= sorted[i].Key; ++key) {
        at[static_cast<std::size_t>(key)] = static_cast<uint8_t>(i);
      }
    }
    std::fill(at.begin() + key, at.end(), static_cast<uint8_t>(n));
  };
  runs(heads_.data(), head_count_, head_at_);
  runs(tails_.data(), keyed_, tail_at_);
}

void MotifSet::Note(const RecordKeys& keys, int entry, int32_t start, int32_t lo, int32_t hi,
                    std::array<int32_t, kMaxEntries>& best) const {
  const auto slot = static_cast<std::size_t>(entry);
  const PackedMotif& m = *motifs_[slot];
  const int32_t len = keys.Length();
  const int32_t last = std::min(hi, len - m.Length + 1 + max_mismatch_);
  if (start < lo || start > last || start >= best[slot]) {
    return;
  }
  const uint8_t* seq = keys.Bases();
  int mism = 0;
  for (int32_t k = 0; k < m.Length; ++k) {
    const int32_t pos = start + k;
    const uint8_t code = pos >= 1 && pos <= len ? kCode[seq[pos]] : 4;
    mism += code != m.Code[static_cast<std::size_t>(k)];
    if (mism > max_mismatch_) {
      return;
    }
  }
  best[slot] = start;
}

template <bool kOneMismatch>
void MotifSet::Scan(RecordKeys& keys, int32_t lo, int32_t hi,
                    std::array<int32_t, kMaxEntries>& best) const {
  const int32_t qlo = std::max(lo, 1);
  // A tail's key stands Length - 6 after the start; with a step, the key on a
  // tested start may stand up to step_ - 1 after the motif's.
  const int32_t reach = kOneMismatch ? longest_ - kKeyBases : step_ - 1;
  const auto qhi =
      static_cast<int32_t>(std::min<int64_t>(keys.Length() - kKeyBases + 1, int64_t{hi} + reach));
  const uint16_t* key = keys.Span(qlo, qhi);
  const int32_t step = kOneMismatch ? 1 : step_;
  for (int32_t q = qlo; q <= qhi; q += step) {
    const uint16_t k = key[q];
    if (!Marked(kOneMismatch ? any_map_ : head_map_, k)) {
      continue;
    }
    if (!kOneMismatch || Marked(head_map_, k)) {
      const Keyed* end = heads_.data() + head_at_[k + 1u];
      for (const Keyed* it = heads_.data() + head_at_[k]; it != end; ++it) {
        Note(keys, it->Entry, q - it->Offset, lo, hi, best);
      }
    }
    if (kOneMismatch && Marked(tail_map_, k)) {
      const Keyed* end = tails_.data() + tail_at_[k + 1u];
      for (const Keyed* it = tails_.data() + tail_at_[k]; it != end; ++it) {
        Note(keys, it->Entry, q - (motifs_[it->Entry]->Length - kKeyBases), lo, hi, best);
      }
    }
  }
}

void MotifSet::All(RecordKeys& keys, int32_t From, int32_t Till,
                   std::array<int32_t, kMaxEntries>& at) const {
  const bool scan = keys.Fits() && keyed_ > 0 && From <= Till + 1;
  if (scan) {
    at.fill(kNone);
    const int32_t lo = std::max(From, 1 - static_cast<int32_t>(max_mismatch_));
    if (max_mismatch_ == 0) {
      Scan<false>(keys, lo, Till + 1, at);
    } else {
      Scan<true>(keys, lo, Till + 1, at);
    }
  }
  for (int i = 0; i < count_; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    if (mode_[slot] == Mode::kAlone || (mode_[slot] == Mode::kKeyed && !scan)) {
      at[slot] =
          FindApproxIn(keys.Bases(), keys.Length(), From, Till, motifs_[slot]->Text, max_mismatch_);
    } else if (mode_[slot] == Mode::kNever || at[slot] == kNone) {
      at[slot] = 0;
    }
  }
}

MotifSet::Hit MotifSet::First(RecordKeys& keys, int32_t From, int32_t Till) const {
  if (From > Till + 1) {
    return {};
  }
  std::array<int32_t, kMaxEntries> best;
  const bool scan = keys.Fits() && keyed_ > 0;
  int first_keyed = count_;  // the first keyed entry with an answer
  if (scan) {
    best.fill(kNone);
    const int32_t lo = std::max(From, 1 - static_cast<int32_t>(max_mismatch_));
    if (max_mismatch_ == 0) {
      Scan<false>(keys, lo, Till + 1, best);
    } else {
      Scan<true>(keys, lo, Till + 1, best);
    }
    for (int i = 0; i < count_; ++i) {
      const int32_t at = best[static_cast<std::size_t>(i)];
      // A leftmost start of 0 is FindApprox's "not found".
      if (at != kNone && at != 0) {
        first_keyed = i;
        break;
      }
    }
  }
  // Entries before it that are searched one by one come first.
  const int last = scan ? std::min(first_keyed, count_) : count_;
  for (int i = scan ? first_alone_ : 0; i < last; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    if (mode_[slot] == Mode::kAlone || (!scan && mode_[slot] == Mode::kKeyed)) {
      const int32_t at =
          FindApproxIn(keys.Bases(), keys.Length(), From, Till, motifs_[slot]->Text, max_mismatch_);
      if (at != 0) {
        return {i + 1, at};
      }
    }
  }
  if (first_keyed < count_) {
    return {first_keyed + 1, best[static_cast<std::size_t>(first_keyed)]};
  }
  return {};
}

}  // namespace norva
