// Identification accuracy against a simulator's truth table.
//
//   accuracy_run [--per-gene] READS.FA TRUTH.TSV DB.VDB DB.JDB [DB.GEN]
//
// READS.FA holds reads with clean-layout headers (tools/simulate_reads.py
// --clean-headers); TRUTH.TSV its truth table. Prints the share of reads with a
// V and a J called, V right (family and subfamily as the label shows them),
// wrong V calls, J right, CDR3 right, junction amino acids right of the
// productive reads and productive/unproductive right; with --per-gene, the V
// and J calls per gene.
//
// DB.GEN, the database's gene table (tools/gene_table.py), names the genes
// behind every label. With it, a label that names several genes counts as
// wrong only when the read's gene is not among them; without it, a label
// without a subfamily counts as wrong only when its family is.

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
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
  std::string v_gene, j_gene, v_label, j_label, aa, function;
  int32_t start = 0, end = 0;
};

std::string Trim(std::string_view s) {
  std::size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> f;
  std::size_t a = 0;
  for (std::size_t b; (b = line.find('\t', a)) != std::string::npos; a = b + 1) {
    f.push_back(line.substr(a, b - a));
  }
  f.push_back(line.substr(a));
  return f;
}

std::unordered_map<std::string, Truth> ReadTruth(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> names = SplitTabs(line);
  auto col = [&](const char* n) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == n) {
        return i;
      }
    }
    std::fprintf(stderr, "truth table lacks column %s\n", n);
    std::exit(2);
  };
  const std::size_t id = col("read_id"), vg = col("v_gene"), jg = col("j_gene"), v = col("v_label"),
                    j = col("j_label"), aa = col("junction_aa"), fn = col("function"),
                    st = col("cdr3_start"), en = col("cdr3_end");
  std::unordered_map<std::string, Truth> truth;
  while (std::getline(in, line)) {
    std::vector<std::string> f = SplitTabs(line);
    truth[f[id]] =
        Truth{f[vg], f[jg], f[v], f[j], f[aa], f[fn], std::stoi(f[st]), std::stoi(f[en])};
  }
  return truth;
}

// label (as the header shows it, trailing blanks dropped) -> its genes
std::unordered_map<std::string, std::set<std::string>> ReadGenes(const char* path) {
  std::unordered_map<std::string, std::set<std::string>> genes;
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(3);
  }
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    std::size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos) {
      continue;
    }
    std::set<std::string>& g = genes[line.substr(0, tab)];
    std::stringstream ss(line.substr(tab + 1));
    for (std::string name; std::getline(ss, name, ',');) {
      g.insert(name);
    }
  }
  return genes;
}

enum class Call { kRight, kFamilyOnly, kWrong, kNone };

struct GeneCounts {
  long reads = 0;
  long n[4] = {0, 0, 0, 0};
};

}  // namespace

int main(int argc, char** argv) {
  const bool per_gene = argc > 1 && std::string_view(argv[1]) == "--per-gene";
  if (per_gene) {
    --argc;
    ++argv;
  }
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr,
                 "usage: accuracy_run [--per-gene] READS.FA TRUTH.TSV DB.VDB DB.JDB"
                 " [DB.GEN]\n");
    return 2;
  }
  auto truth = ReadTruth(argv[2]);
  const bool have_genes = argc == 6;
  const auto genes =
      have_genes ? ReadGenes(argv[5]) : std::unordered_map<std::string, std::set<std::string>>();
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
  long reads = 0, called = 0, j_right = 0, cdr3_right = 0, prod_right = 0, productive = 0,
       aa_right = 0;
  long v_calls[4] = {0, 0, 0, 0};
  std::map<std::string, GeneCounts> per_v, per_j;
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

    Call v = Call::kNone;
    if (r.VFound) {
      const std::string label = Trim(r.VLabel.View());
      const std::string shown = label.size() > 2 ? label.substr(2) : std::string();
      if (shown == t.v_label) {
        v = Call::kRight;
      } else if (have_genes) {
        auto gi = genes.find(label);
        v = gi != genes.end() && gi->second.count(t.v_gene) ? Call::kFamilyOnly : Call::kWrong;
      } else {
        // a family without a subfamily is incomplete, not wrong
        v = shown.size() == 4 && t.v_label.compare(0, 4, shown) == 0 ? Call::kFamilyOnly
                                                                     : Call::kWrong;
      }
    }
    ++v_calls[static_cast<int>(v)];
    GeneCounts& pv = per_v[t.v_gene];
    ++pv.reads;
    ++pv.n[static_cast<int>(v)];

    Call j = !r.JFound                                      ? Call::kNone
             : Trim(r.JLabel.View().substr(2)) == t.j_label ? Call::kRight
                                                            : Call::kWrong;
    j_right += j == Call::kRight;
    GeneCounts& pj = per_j[t.j_gene];
    ++pj.reads;
    ++pj.n[static_cast<int>(j)];

    const bool ends = r.CysFound && r.FgxgFound && r.Cdr3Start == t.start && r.Cdr3End == t.end;
    const bool ours_productive =
        r.CysFound && r.FgxgFound && r.Cdr3Start <= r.Cdr3End && r.InFrame && !r.HasStop;
    bool aa_ok = false;
    if (ends && r.InFrame) {
      TranslateRange(*s, r.Cdr3Start, r.Cdr3End, aa);
      aa_ok = aa.View() == t.aa;
      cdr3_right += aa_ok;
    } else {
      cdr3_right += ends && t.function == "O";
    }
    if (t.function == "P") {
      ++productive;
      aa_right += aa_ok && ours_productive;
    }
    prod_right += ours_productive == (t.function == "P");
  }

  auto pct = [](long n, long of) { return of ? 100.0 * static_cast<double>(n) / of : 0.0; };
  std::printf("reads                          %ld\n", reads);
  std::printf("V and J called                 %6.2f%%\n", pct(called, reads));
  std::printf("V right (family+subfamily)     %6.2f%%\n", pct(v_calls[0], reads));
  std::printf("V family only                  %6.2f%%\n", pct(v_calls[1], reads));
  std::printf("V wrong                        %6.3f%%\n", pct(v_calls[2], reads));
  std::printf("J right                        %6.2f%%\n", pct(j_right, reads));
  std::printf("CDR3 right                     %6.2f%%\n", pct(cdr3_right, reads));
  std::printf("junction aa right (productive) %6.2f%%\n", pct(aa_right, productive));
  std::printf("productive/unproductive right  %6.2f%%\n", pct(prod_right, reads));
  if (!per_gene) {
    return 0;
  }
  std::printf("per V gene                  reads   right  family   wrong    no V\n");
  for (const auto& [name, n] : per_v) {
    std::printf("  %-24s %6ld %6.2f%% %6.2f%% %6.3f%% %6.2f%%\n", name.c_str(), n.reads,
                pct(n.n[0], n.reads), pct(n.n[1], n.reads), pct(n.n[2], n.reads),
                pct(n.n[3], n.reads));
  }
  std::printf("per J gene                  reads   right   wrong    no J\n");
  for (const auto& [name, n] : per_j) {
    std::printf("  %-24s %6ld %6.2f%% %6.3f%% %6.2f%%\n", name.c_str(), n.reads,
                pct(n.n[0], n.reads), pct(n.n[2], n.reads), pct(n.n[3], n.reads));
  }
  return 0;
}
