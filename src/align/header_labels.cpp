#include "align/header_labels.h"

#include <cctype>
#include <cstdio>

namespace norva::align {

namespace {

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') {
    s.remove_suffix(1);
  }
  return s;
}

// "TRAV13-4/DV7" -> family 13, member "-4"; "TRAJ17" -> 17. False for a name
// not of that form.
bool SplitGene(std::string_view gene, int& number, std::string& member) {
  if (gene.size() < 5) {
    return false;
  }
  std::size_t k = 4;
  number = 0;
  const std::size_t first = k;
  while (k < gene.size() && std::isdigit(static_cast<unsigned char>(gene[k]))) {
    number = number * 10 + (gene[k] - '0');
    ++k;
  }
  if (k == first || number > 99) {
    return false;
  }
  member.clear();
  while (k < gene.size() && gene[k] != '/' && member.size() < 4) {
    member += gene[k++];
  }
  return true;
}

std::string TwoDigits(const char* prefix, int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%s%02d", prefix, n);
  return buf;
}

}  // namespace

HeaderLabels::HeaderLabels(const GermlineSet& set, const VEntry* vtable, int vcount,
                           const JEntry* jtable, int jcount) {
  for (const auto& g : set.v) {
    VName name;
    int family = 0;
    std::string member;
    if (SplitGene(g.gene, family, member)) {
      const std::string fam = TwoDigits("AV", family);
      // A gene may have rows in several entries of its family (a sibling's
      // entry names it too, for reads an error sent there). Its own entry is
      // the one that ends with its NULL row, else the one with most of its
      // rows, else the first: the entry the motif search reaches on the gene.
      const VEntry* chosen = nullptr;
      std::string suffix;
      int best = -1;
      for (int e = 0; e < vcount; ++e) {
        const VEntry& v = vtable[e];
        if (v.VName.View().substr(std::min<std::size_t>(2, v.VName.size())) != fam) {
          continue;
        }
        if (member.empty()) {
          chosen = &v;
          break;
        }
        int rows = 0;
        bool null_row = false;
        for (int k = 0; k < v.SubfamilyCount; ++k) {
          const std::size_t i = static_cast<std::size_t>(k);
          if (v.SubfamilySuffix[i].View() == member) {
            ++rows;
            null_row = null_row || v.SubfamilyMotif1[i].View() == "NULL";
          }
        }
        const int score = rows == 0 ? -1 : (null_row ? 1000 : rows);
        if (score > best) {
          best = score;
          chosen = &v;
          suffix = member;
        }
      }
      if (chosen != nullptr) {
        name.entry = std::string(chosen->VName.View());
        name.label = (name.entry + (suffix.empty() ? std::string("    ") : suffix)).substr(0, 10);
        name.label.resize(10, ' ');
      }
    }
    v_.push_back(std::move(name));
  }
  for (const auto& g : set.j) {
    std::string label;
    int number = 0;
    std::string member;
    if (SplitGene(g.gene, number, member)) {
      const std::string want = TwoDigits("AJ", number);
      for (int e = 0; e < jcount; ++e) {
        const std::string_view n = jtable[e].JName.View();
        if (n.size() > 2 && n.substr(2) == want) {
          label = std::string(n);
          break;
        }
      }
    }
    j_.push_back(std::move(label));
  }
}

bool HeaderLabels::VLabelMeans(std::string_view header_label, int gene) const {
  const VName& n = v_[static_cast<std::size_t>(gene)];
  const std::string_view h = TrimRight(header_label);
  return !n.label.empty() && (h == TrimRight(n.label) || h == n.entry);
}

bool HeaderLabels::JLabelMeans(std::string_view header_label, int gene) const {
  const std::string& n = j_[static_cast<std::size_t>(gene)];
  return !n.empty() && TrimRight(header_label) == n;
}

}  // namespace norva::align
