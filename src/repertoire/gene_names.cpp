#include "repertoire/gene_names.h"

#include <cctype>

#include "platform/text_file.h"

namespace norva::repertoire {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

int GeneNames::Load(const std::string& host_path) {
  InputFile in;
  if (int err = in.OpenHost(host_path, host_path); err != 0) {
    return err;
  }
  while (!in.Eof()) {
    std::string_view line = in.ReadLine();
    if (line.empty() || line.front() == '#') {
      continue;
    }
    const std::size_t tab = line.find('\t');
    if (tab != std::string_view::npos && tab > 0 && tab + 1 < line.size()) {
      Add(line.substr(0, tab), line.substr(tab + 1));
    }
  }
  in.Close();
  return 0;
}

void GeneNames::Add(std::string_view label, std::string_view genes) {
  names_.insert_or_assign(std::string(label), std::string(genes));
}

std::string_view GeneNames::Genes(std::string_view label) {
  if (label.empty()) {
    return {};
  }
  if (auto it = names_.find(label); it != names_.end()) {
    return it->second;
  }
  auto it = by_rule_.find(label);
  if (it == by_rule_.end()) {
    // Remembered, so each label costs one allocation in a whole run.
    it = by_rule_.emplace(std::string(label), ByRule(label)).first;
  }
  return it->second;
}

std::string GeneNames::ByRule(std::string_view label) {
  // The entry number, "A", the chain letter, two family or gene digits.
  if (label.size() >= 6 && IsDigit(label[0]) && IsDigit(label[1]) && label[2] == 'A' &&
      (label[3] == 'V' || label[3] == 'J') && IsDigit(label[4]) && IsDigit(label[5])) {
    std::string name = "TRA";
    name += label[3];
    if (label[4] != '0') {
      name += label[4];
    }
    name += label[5];
    name += label.substr(6);
    return name;
  }
  // A label of another database: what the Excel table shows for it.
  return "TR" + std::string(label.size() > 2 ? label.substr(2) : label);
}

}  // namespace norva::repertoire
