#pragma once
// IMGT gene names for the V and J labels of a header. The database's gene
// table (tools/gene_table.py writes it beside the .VDB, as a .GEN file) maps
// every label to its genes; a label it does not hold is named by the rule
// "NNAVff-m" -> "TRAVf-m", "NNAJjj" -> "TRAJj" (leading zeros dropped), which
// is right for every gene whose IMGT name has no "/DV" part.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace norva::repertoire {

class GeneNames {
 public:
  // Reads a gene table: "label<TAB>genes" lines, "#" lines are comments.
  // Returns 0 or a DOS error number (the file could not be opened).
  int Load(const std::string& host_path);
  void Add(std::string_view label, std::string_view genes);
  bool Empty() const { return names_.empty(); }
  // Whether the table itself names the label (not the rule).
  bool Has(std::string_view label) const { return names_.find(label) != names_.end(); }

  // The genes of a label (comma-separated when the label names a group), or
  // empty for an empty label. The text stays valid as long as this table.
  std::string_view Genes(std::string_view label);

  // The naming rule alone.
  static std::string ByRule(std::string_view label);

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Map = std::unordered_map<std::string, std::string, Hash, std::equal_to<>>;
  Map names_;
  Map by_rule_;  // labels the table lacks, named once
};

}  // namespace norva::repertoire
