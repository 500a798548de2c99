#include "align/seed_index.h"

namespace norva::align {

namespace {

constexpr uint32_t kMask = (1u << (2 * SeedIndex::kK)) - 1;

// Calls f(kmer, start) for every k-mer of `seq` without an ambiguous base.
template <typename F>
void ForEachKmer(const std::string& seq, F&& f) {
  uint32_t kmer = 0;
  int valid = 0;
  for (std::size_t i = 0; i < seq.size(); ++i) {
    const int c = SeedIndex::Code(seq[i]);
    if (c < 0) {
      valid = 0;
      continue;
    }
    kmer = ((kmer << 2) | static_cast<uint32_t>(c)) & kMask;
    if (++valid >= SeedIndex::kK) {
      f(kmer, static_cast<int>(i) + 1 - SeedIndex::kK);
    }
  }
}

}  // namespace

SeedIndex::SeedIndex(const GermlineSet& set) : offsets_(static_cast<std::size_t>(kMask) + 2, 0) {
  std::vector<const GermlineGene*> genes;
  for (const auto& g : set.v) {
    genes.push_back(&g);
  }
  for (const auto& g : set.j) {
    genes.push_back(&g);
  }
  for (const auto* g : genes) {
    ForEachKmer(g->seq, [&](uint32_t kmer, int) { ++offsets_[kmer + 1]; });
  }
  for (std::size_t i = 1; i < offsets_.size(); ++i) {
    offsets_[i] += offsets_[i - 1];
  }
  entries_.resize(offsets_.back());
  std::vector<uint32_t> fill(offsets_.begin(), offsets_.end() - 1);
  for (std::size_t gi = 0; gi < genes.size(); ++gi) {
    ForEachKmer(genes[gi]->seq, [&](uint32_t kmer, int pos) {
      entries_[fill[kmer]++] = Entry{static_cast<uint16_t>(gi), static_cast<uint16_t>(pos)};
    });
  }
}

}  // namespace norva::align
