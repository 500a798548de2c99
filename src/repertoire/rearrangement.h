#pragma once
// One annotated record seen as a rearrangement: its gene calls and its
// junction, worked out once and shared by the AIRR rows, the clonotypes and
// the report. The buffers are reused from record to record.
//
// The header's CDR3 positions are the IMGT junction when the database places
// them so, as the shipped one does: Cdr3StartOffset points at the first base
// of the conserved Cys codon and Cdr3EndMotif ends with the Phe/Trp codon.
// So junction = bases Cdr3Start..Cdr3End, cdr3 = the junction without its
// first and last codon.

#include <cstdint>
#include <string>
#include <string_view>

#include "repertoire/annotated_fields.h"
#include "repertoire/gene_names.h"

namespace norva::repertoire {

struct Rearrangement {
  std::string_view Header;
  std::string_view Bases;
  AnnotatedFields Fields;
  std::string_view VCall;  // IMGT genes, empty when no V was located
  std::string_view JCall;

  // Both ends found, in order and within the record: the junction is known.
  bool HasJunction = false;
  std::string Junction;    // the bases as read
  std::string JunctionAa;  // its translation, in frame only (P and T)

  bool Productive() const { return HasJunction && Fields.Function == 'P'; }
  std::string_view Cdr3() const;
  std::string_view Cdr3Aa() const;
};

// False when the header is not in the annotated layout (`r` then holds
// nothing of this record).
bool ReadRearrangement(std::string_view header, std::string_view bases, GeneNames& genes,
                       Rearrangement& r);

}  // namespace norva::repertoire
