#pragma once
// Every k-mer of every V and J germline, for finding a read's candidate genes
// by the seeds they share with it.

#include <cstdint>
#include <span>
#include <vector>

#include "align/germline_set.h"
#include "identify/motif_search.h"

namespace norva::align {

class SeedIndex {
 public:
  static constexpr int kK = 9;

  struct Entry {
    uint16_t gene;  // V genes first, then J genes (set.v.size() + j)
    uint16_t pos;   // 0-based start in the gene
  };

  explicit SeedIndex(const GermlineSet& set);

  // The 2-bit code of A, C, G, T (either case); -1 for anything else.
  static int Code(char c) { return BaseIndex(c); }

  std::span<const Entry> Lookup(uint32_t kmer) const {
    return {entries_.data() + offsets_[kmer], entries_.data() + offsets_[kmer + 1]};
  }

 private:
  std::vector<uint32_t> offsets_;  // 4^k + 1
  std::vector<Entry> entries_;
};

}  // namespace norva::align
