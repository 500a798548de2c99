// Identification accuracy against a simulator's truth table.
//
//   accuracy_run READS.FA TRUTH.TSV DB.VDB DB.JDB
//
// READS.FA holds reads with clean-layout headers (tools/simulate_reads.py
// --clean-headers); TRUTH.TSV its truth table. Prints the share of reads with a
// V and a J called, V right (family and subfamily as the label shows them),
// J right, CDR3 right and productive/unproductive right.

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "identify/cdr3.h"
#include "identify/identify_batch.h"
#include "reference/db_files.h"
#include "shell/fasta.h"

using namespace norva;

namespace {

struct Truth {
  std::string v_label, j_label, aa, function;
  int32_t start = 0, end = 0;
};

std::string Trim(std::string_view s) {
  std::size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::unordered_map<std::string, Truth> ReadTruth(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  std::vector<std::string> names;
  for (std::stringstream ss(line); std::getline(ss, line, '\t');) {
    names.push_back(line);
  }
  auto col = [&](const char* n) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == n) {
        return i;
      }
    }
    std::fprintf(stderr, "truth table lacks column %s\n", n);
    std::exit(2);
  };
  const std::size_t id = col("read_id"), v = col("v_label"), j = col("j_label"),
                    aa = col("junction_aa"), fn = col("function"), st = col("cdr3_start"),
                    en = col("cdr3_end");
  std::unordered_map<std::string, Truth> truth;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::size_t a = 0;
    for (std::size_t b; (b = line.find('\t', a)) != std::string::npos; a = b + 1) {
      f.push_back(line.substr(a, b - a));
    }
    f.push_back(line.substr(a));
    Truth t{f[v], f[j], f[aa], f[fn], std::stoi(f[st]), std::stoi(f[en])};
    truth[f[id]] = t;
  }
  return truth;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s READS.FA TRUTH.TSV DB.VDB DB.JDB\n", argv[0]);
    return 2;
  }
  auto truth = ReadTruth(argv[2]);
  auto s = std::make_unique<RunState>();
  s->VSearchSpan = 180;
  s->JSearchSpan = 37;
  s->OriginName = "--------";
  {
    InputFile f;
    if (f.OpenHost(argv[3], "V.VDB") != 0) {
      return 3;
    }
    ReadVDatabase(f, *s);
    InputFile g;
    if (g.OpenHost(argv[4], "J.JDB") != 0) {
      return 3;
    }
    ReadJDatabase(g, *s);
  }
  InputFile in;
  if (in.OpenHost(argv[1], "IN.FA") != 0 || !PrimeFastaInput(*s, in)) {
    return 4;
  }
  auto g = std::make_unique<GeneSearch>(*s);
  RecordResults r;
  IdentifyCounters c;
  long reads = 0, called = 0, v_right = 0, j_right = 0, cdr3_right = 0, prod_right = 0;
  ShortString<255> aa;
  while (ReadFastaRecord(*s, in)) {
    IdentifyRecord(*s, *g, r, c);
    // The read id is the sequence name the clean header keeps.
    std::string id = Trim(s->CurHeader.View().substr(1, 13));
    auto it = truth.find(id);
    if (it == truth.end()) {
      continue;
    }
    const Truth& t = it->second;
    ++reads;
    called += r.VFound && r.JFound;
    v_right += r.VFound && Trim(r.VLabel.View().substr(2)) == t.v_label;
    j_right += r.JFound && Trim(r.JLabel.View().substr(2)) == t.j_label;
    bool ends = r.CysFound && r.FgxgFound && r.Cdr3Start == t.start && r.Cdr3End == t.end;
    bool ours_productive = r.CysFound && r.FgxgFound && r.InFrame && !r.HasStop;
    if (ends && r.InFrame) {
      TranslateRange(*s, r.Cdr3Start, r.Cdr3End, aa);
      cdr3_right += aa.View() == t.aa;
    } else {
      cdr3_right += ends && t.function == "O";
    }
    prod_right += ours_productive == (t.function == "P");
  }
  auto pct = [&](long n) { return reads ? 100.0 * static_cast<double>(n) / reads : 0.0; };
  std::printf("reads                        %ld\n", reads);
  std::printf("V and J called               %6.2f%%\n", pct(called));
  std::printf("V right (family+subfamily)   %6.2f%%\n", pct(v_right));
  std::printf("J right                      %6.2f%%\n", pct(j_right));
  std::printf("CDR3 right                   %6.2f%%\n", pct(cdr3_right));
  std::printf("productive/unproductive right %5.2f%%\n", pct(prod_right));
  return 0;
}
