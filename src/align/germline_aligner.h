#pragma once
// A read against the germline set: candidate V and J genes by shared seeds,
// then an alignment of the read to the best few, V over the read's V region
// and J over its 3' end, and the junction between their conserved codons.
// One aligner per thread; the result depends on the read alone.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "align/alignment.h"
#include "align/extension.h"
#include "align/germline_set.h"
#include "align/seed_index.h"
#include "align/wfa_body.h"

namespace norva::align {

struct ReadCall {
  GeneAlignment v;
  GeneAlignment j;
  // Genes that score as high as the best, the best first (empty when none).
  std::vector<int> v_ties;
  std::vector<int> j_ties;
  // The junction: 0-based read positions of the first base of the Cys codon
  // and the last base of the Phe/Trp codon; -1 when that end is not found.
  int junction_start = -1;
  int junction_end = -1;
  bool in_frame = false;
  bool stop_codon = false;
  std::string junction_aa;  // in frame only
  // P productive, T stop codon, O out of frame, U V, J or a junction end missing.
  char function = 'U';

  bool junction_found() const {
    return junction_start >= 0 && junction_end >= 0 && junction_end >= junction_start;
  }
  bool productive() const { return function == 'P'; }
  void Reset();
};

class GermlineAligner {
 public:
  // `set` and `index` must outlive the aligner.
  GermlineAligner(const GermlineSet& set, const SeedIndex& index);

  // Aligns `read` (bases in any case; anything else counts as N).
  void Align(std::string_view read, ReadCall& call);

  static constexpr int kMaxCandidates = 4;

 private:
  struct Hit {
    int gene;
    int read_pos;
    int germ_pos;
  };
  struct Candidate {
    int gene;
    int count;
  };

  void CollectSeeds();
  void PickCandidates(int first_gene, int end_gene, int min_read_pos);
  bool AlignV(int gene, GeneAlignment& out);
  bool AlignJ(int gene, int read_floor, GeneAlignment& out);
  // The diagonal most hits of `gene` lie on, and the first and last of them.
  bool MainDiagonal(int gene, int min_read_pos, Hit& first, Hit& last);
  void Finish(GeneAlignment& a, const Scoring& sc) const;
  void FindJunction(ReadCall& call) const;

  const GermlineSet& set_;
  const SeedIndex& index_;
  WfaBody body_;
  Extension ext_;
  std::string seq_;
  std::string rev_germ_, rev_read_;
  std::vector<Hit> hits_;
  std::vector<int> diagonals_;
  std::vector<int> counts_;
  std::vector<Candidate> candidates_;
  GeneAlignment trial_;
  Ops scratch_;
};

}  // namespace norva::align
