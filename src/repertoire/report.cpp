#include "repertoire/report.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace norva::repertoire {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

template <class Map>
auto& Slot(Map& m, std::string_view key) {
  auto it = m.find(key);
  if (it == m.end()) {
    it = m.emplace(std::string(key), typename Map::mapped_type{}).first;
  }
  return it->second;
}

// The frequency as the table prints it, so both show the same digits.
double FrequencyValue(int64_t count, int64_t total) {
  const std::string text = FormatFrequency(count, total);
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

}  // namespace

bool GeneOrder::operator()(std::string_view a, std::string_view b) const {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t ei = i;
      std::size_t ej = j;
      while (ei < a.size() && IsDigit(a[ei])) {
        ++ei;
      }
      while (ej < b.size() && IsDigit(b[ej])) {
        ++ej;
      }
      // Leading zeros aside, the longer run of digits is the larger number.
      std::string_view na = a.substr(i, ei - i);
      std::string_view nb = b.substr(j, ej - j);
      while (na.size() > 1 && na.front() == '0') {
        na.remove_prefix(1);
      }
      while (nb.size() > 1 && nb.front() == '0') {
        nb.remove_prefix(1);
      }
      if (na.size() != nb.size()) {
        return na.size() < nb.size();
      }
      if (na != nb) {
        return na < nb;
      }
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) {
      return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    }
    ++i;
    ++j;
  }
  if (a.size() - i != b.size() - j) {
    return a.size() - i < b.size() - j;
  }
  return a < b;  // equal by numbers ("TRAV01" and "TRAV1"): still a strict order
}

void RepertoireReport::Add(const Rearrangement& r) {
  const AnnotatedFields& f = r.Fields;
  ++ident_.Sequences;
  switch (f.Function) {
    case 'P':
      ++ident_.Productive;
      break;
    case 'T':
      ++ident_.StopCodon;
      break;
    case 'O':
      ++ident_.OutOfFrame;
      break;
    default:
      break;
  }
  if (f.VLabel.empty()) {
    ++ident_.NoV;
  } else if (f.Cdr3Start == 0) {
    ++ident_.NoCys;
  }
  if (f.JLabel.empty()) {
    ++ident_.NoJ;
  } else if (f.Cdr3End == 0) {
    ++ident_.NoFgxg;
  }
  if (f.Function != 'U' && !r.VCall.empty() && !r.JCall.empty()) {
    ++Slot(v_usage_, r.VCall);
    ++Slot(j_usage_, r.JCall);
    ++Slot(Slot(vj_, r.VCall), r.JCall);
  }
  if (r.Productive()) {
    ++lengths_[static_cast<int64_t>(r.JunctionAa.size())];
  }
  clones_.Add(r);
}

int64_t RepertoireReport::VJCount(std::string_view v, std::string_view j) const {
  auto row = vj_.find(v);
  if (row == vj_.end()) {
    return 0;
  }
  auto cell = row->second.find(j);
  return cell == row->second.end() ? 0 : cell->second;
}

std::vector<FunnelStep> RepertoireReport::Funnel() const {
  std::vector<FunnelStep> steps;
  if (cleanup_) {
    steps.push_back({"raw", "Raw reads", cleanup_->Raw, false});
    steps.push_back({"short", "Too short", cleanup_->Short, true});
    steps.push_back({"long", "Too long", cleanup_->Long, true});
    steps.push_back({"contaminated", "Contaminated", cleanup_->Contaminated, true});
    steps.push_back({"clean", "Clean reads", cleanup_->Clean, false});
  } else {
    steps.push_back({"reads", "Annotated reads", ident_.Sequences, false});
  }
  steps.push_back({"no_v", "No V found", ident_.NoV, true});
  steps.push_back({"no_j", "No J found", ident_.NoJ, true});
  steps.push_back({"no_cys", "V Cys not found", ident_.NoCys, true});
  steps.push_back({"no_fgxg", "J FGXG not found", ident_.NoFgxg, true});
  steps.push_back({"out_of_frame", "Out of frame", ident_.OutOfFrame, true});
  steps.push_back({"stop_codon", "Stop codon", ident_.StopCodon, true});
  steps.push_back({"productive", "Productive", ident_.Productive, false});
  return steps;
}

std::string RepertoireReport::Json(std::string_view title) const {
  using nlohmann::ordered_json;
  ordered_json j;
  j["input"] = std::string(title);
  if (cleanup_) {
    j["cleanup"] = {{"raw", cleanup_->Raw},
                    {"short", cleanup_->Short},
                    {"long", cleanup_->Long},
                    {"contaminated", cleanup_->Contaminated},
                    {"clean", cleanup_->Clean}};
  }
  j["identification"] = {{"sequences", ident_.Sequences},
                         {"productive", ident_.Productive},
                         {"unproductive", ident_.Sequences - ident_.Productive},
                         {"no_v", ident_.NoV},
                         {"no_j", ident_.NoJ},
                         {"no_cys", ident_.NoCys},
                         {"no_fgxg", ident_.NoFgxg},
                         {"out_of_frame", ident_.OutOfFrame},
                         {"stop_codon", ident_.StopCodon}};
  ordered_json funnel = ordered_json::array();
  for (const FunnelStep& s : Funnel()) {
    funnel.push_back(
        {{"step", std::string(s.Key)}, {"label", std::string(s.Label)}, {"count", s.Count}});
  }
  j["funnel"] = funnel;
  auto usage = [](const Usage& m) {
    ordered_json a = ordered_json::array();
    for (const auto& [gene, n] : m) {
      a.push_back({{"gene", gene}, {"count", n}});
    }
    return a;
  };
  j["v_usage"] = usage(v_usage_);
  j["j_usage"] = usage(j_usage_);
  ordered_json vj = ordered_json::array();
  for (const auto& [v, row] : vj_) {
    for (const auto& [jg, n] : row) {
      vj.push_back({{"v", v}, {"j", jg}, {"count", n}});
    }
  }
  j["vj_usage"] = vj;
  ordered_json lengths = ordered_json::array();
  for (const auto& [len, n] : lengths_) {
    lengths.push_back({{"junction_aa_length", len}, {"count", n}});
  }
  j["cdr3_length"] = lengths;
  ordered_json top = ordered_json::array();
  const std::vector<const Clone*> top_clones = clones_.Sorted(kTopClonotypes);
  for (std::size_t i = 0; i < top_clones.size(); ++i) {
    const Clone& c = *top_clones[i];
    top.push_back({{"rank", i + 1},
                   {"count", c.Count},
                   {"frequency", FrequencyValue(c.Count, clones_.Total())},
                   {"cdr3nt", c.Nt},
                   {"cdr3aa", c.Aa},
                   {"v", c.V},
                   {"j", c.J}});
  }
  j["clonotypes"] = {
      {"productive_reads", clones_.Total()}, {"distinct", clones_.Size()}, {"top", top}};
  // Bytes a header held that are not UTF-8 are kept as U+FFFD rather than
  // failing the report.
  return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace norva::repertoire
