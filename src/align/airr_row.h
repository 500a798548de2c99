#pragma once
// AIRR Rearrangement rows (schema 1.3) of the germline alignment: every
// required field filled from the alignment, the gene coordinates, scores and
// identities, and the program's own fields. With the motif search beside it
// (--method both), the motif's call and where the two disagree.
//
//   norva_function        the alignment's function code (P, T, O, U)
//   norva_motif_v_call    the motif search's genes, from its header label
//   norva_motif_j_call
//   norva_motif_function  the code the header holds
//   norva_disagreement    where the calls differ: v, j, junction, function
//                         (comma-separated; empty when they agree)

#include <string>
#include <string_view>

#include "align/germline_aligner.h"
#include "align/header_labels.h"
#include "platform/text_file.h"

namespace norva::align {

// What the motif search wrote into the record's header.
struct MotifCall {
  std::string_view v_label;  // the V field, empty for "No V"
  std::string_view j_label;
  char function = 0;
  int cdr3_start = 0;  // 1-based, 0 when not found
  int cdr3_end = 0;
};

class AirrWriter {
 public:
  AirrWriter(const GermlineSet& set, const HeaderLabels& labels, bool with_motif);

  void WriteTitle(OutputFile& out);
  // `read` as it stands in the record; `motif` only with_motif.
  void WriteRow(OutputFile& out, std::string_view sequence_id, std::string_view read,
                const ReadCall& call, const MotifCall* motif = nullptr);

  // The disagreement column's text, valid until the next call.
  std::string_view Disagreement(const ReadCall& call, const MotifCall& motif);

 private:
  void Field(std::string_view v);
  void Number(long v);
  void Flag(bool known, bool v);
  void Calls(const std::vector<GermlineGene>& genes, const std::vector<int>& ties);
  void Cigar(const GeneAlignment& a, int read_length);
  void Identity(const GeneAlignment& a);
  void MotifGenes(bool is_v, std::string_view label);

  const GermlineSet& set_;
  const HeaderLabels& labels_;
  bool with_motif_;
  std::string row_;
  std::string seq_aln_, germ_aln_;
  std::string scratch_;  // one field at a time
  std::string disagreement_;
  bool first_ = true;
};

}  // namespace norva::align
