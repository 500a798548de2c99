#pragma once
// The database labels of the aligned genes, so an alignment call fills the
// annotated header as the motif search would: the V entry's name with the
// gene's subfamily suffix ("07AV06-2"), the J entry's name ("10AJ17").

#include <string>
#include <string_view>
#include <vector>

#include "align/germline_set.h"
#include "shell/gene_tables.h"

namespace norva::align {

class HeaderLabels {
 public:
  HeaderLabels(const GermlineSet& set, const VEntry* vtable, int vcount, const JEntry* jtable,
               int jcount);

  // Empty when the database has no entry for the gene.
  std::string_view VLabel(int gene) const { return v_[static_cast<std::size_t>(gene)].label; }
  std::string_view JLabel(int gene) const { return j_[static_cast<std::size_t>(gene)]; }

  // Whether a V label as a header holds it (trailing blanks or not) can mean
  // the gene: the same label, or the gene's entry with no subfamily named.
  bool VLabelMeans(std::string_view header_label, int gene) const;
  bool JLabelMeans(std::string_view header_label, int gene) const;

 private:
  struct VName {
    std::string label;  // 10 characters, or empty
    std::string entry;  // the entry's name
  };
  std::vector<VName> v_;
  std::vector<std::string> j_;
};

}  // namespace norva::align
