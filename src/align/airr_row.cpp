#include "align/airr_row.h"

#include <charconv>
#include <cstdio>

namespace norva::align {

namespace {

constexpr std::string_view kColumns[] = {"sequence_id",
                                         "sequence",
                                         "rev_comp",
                                         "productive",
                                         "v_call",
                                         "d_call",
                                         "j_call",
                                         "sequence_alignment",
                                         "germline_alignment",
                                         "junction",
                                         "junction_aa",
                                         "v_cigar",
                                         "d_cigar",
                                         "j_cigar",
                                         "locus",
                                         "vj_in_frame",
                                         "stop_codon",
                                         "cdr3",
                                         "cdr3_aa",
                                         "junction_length",
                                         "v_sequence_start",
                                         "v_sequence_end",
                                         "v_germline_start",
                                         "v_germline_end",
                                         "j_sequence_start",
                                         "j_sequence_end",
                                         "j_germline_start",
                                         "j_germline_end",
                                         "v_score",
                                         "v_identity",
                                         "j_score",
                                         "j_identity",
                                         "norva_function"};
constexpr std::string_view kMotifColumns[] = {"norva_motif_v_call", "norva_motif_j_call",
                                              "norva_motif_function", "norva_disagreement"};

}  // namespace

AirrWriter::AirrWriter(const GermlineSet& set, const HeaderLabels& labels, bool with_motif)
    : set_(set), labels_(labels), with_motif_(with_motif) {}

void AirrWriter::Field(std::string_view v) {
  if (!first_) {
    row_ += '\t';
  }
  first_ = false;
  for (char c : v) {
    // A tab or line end inside a value would break the row.
    row_ += (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
  }
}

void AirrWriter::Number(long v) {
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  Field(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

void AirrWriter::Flag(bool known, bool v) {
  Field(known ? (v ? "T" : "F") : "");
}

void AirrWriter::Calls(const std::vector<GermlineGene>& genes, const std::vector<int>& ties) {
  std::string& calls = scratch_;
  calls.clear();
  for (int t : ties) {
    if (!calls.empty()) {
      calls += ',';
    }
    calls += genes[static_cast<std::size_t>(t)].allele;
  }
  Field(calls);
}

// Soft clips for the read outside the alignment, N for the germline bases
// before it, M for aligned columns.
void AirrWriter::Cigar(const GeneAlignment& a, int read_length) {
  if (!a.found()) {
    Field("");
    return;
  }
  std::string& c = scratch_;
  c.clear();
  auto put = [&c](int n, char op) {
    if (n > 0) {
      char buf[16];
      const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
      c.append(buf, end);
      c += op;
    }
  };
  put(a.seq_start, 'S');
  put(a.germ_start, 'N');
  for (std::size_t k = 0; k < a.ops.size();) {
    const char op = a.ops[k] == 'X' ? '=' : a.ops[k];
    std::size_t e = k;
    while (e < a.ops.size() && (a.ops[e] == 'X' ? '=' : a.ops[e]) == op) {
      ++e;
    }
    put(static_cast<int>(e - k), op == '=' ? 'M' : op);
    k = e;
  }
  put(read_length - a.seq_end, 'S');
  Field(c);
}

void AirrWriter::Identity(const GeneAlignment& a) {
  if (!a.found() || a.ops.empty()) {
    Field("");
    return;
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.4f",
                static_cast<double>(a.matches) / static_cast<double>(a.columns()));
  Field(buf);
}

void AirrWriter::MotifGenes(bool is_v, std::string_view label) {
  std::string& genes = scratch_;
  genes.clear();
  const auto& list = is_v ? set_.v : set_.j;
  for (std::size_t g = 0; g < list.size() && !label.empty(); ++g) {
    const bool means = is_v ? labels_.VLabelMeans(label, static_cast<int>(g))
                            : labels_.JLabelMeans(label, static_cast<int>(g));
    if (means) {
      if (!genes.empty()) {
        genes += ',';
      }
      genes += list[g].gene;
    }
  }
  Field(genes);
}

void AirrWriter::WriteTitle(OutputFile& out) {
  row_.clear();
  first_ = true;
  for (auto c : kColumns) {
    Field(c);
  }
  if (with_motif_) {
    for (auto c : kMotifColumns) {
      Field(c);
    }
  }
  row_ += '\n';
  out.Write(row_);
}

std::string_view AirrWriter::Disagreement(const ReadCall& call, const MotifCall& motif) {
  std::string& out = disagreement_;
  out.clear();
  auto add = [&out](const char* what) {
    if (!out.empty()) {
      out += ',';
    }
    out += what;
  };
  auto differs = [&](bool is_v) {
    const std::string_view label = is_v ? motif.v_label : motif.j_label;
    const GeneAlignment& a = is_v ? call.v : call.j;
    if (label.empty() || !a.found()) {
      return label.empty() != !a.found();
    }
    for (int t : is_v ? call.v_ties : call.j_ties) {
      if (is_v ? labels_.VLabelMeans(label, t) : labels_.JLabelMeans(label, t)) {
        return false;
      }
    }
    return true;
  };
  if (differs(true)) {
    add("v");
  }
  if (differs(false)) {
    add("j");
  }
  const bool motif_junction = motif.cdr3_start > 0 && motif.cdr3_end > 0;
  if (motif_junction != call.junction_found() ||
      (motif_junction &&
       (motif.cdr3_start != call.junction_start + 1 || motif.cdr3_end != call.junction_end + 1))) {
    add("junction");
  }
  if (motif.function != call.function) {
    add("function");
  }
  return out;
}

void AirrWriter::WriteRow(OutputFile& out, std::string_view sequence_id, std::string_view read,
                          const ReadCall& call, const MotifCall* motif) {
  row_.clear();
  first_ = true;
  const bool junction = call.junction_found();
  const auto js = static_cast<std::size_t>(call.junction_start);
  const std::size_t jn =
      junction ? static_cast<std::size_t>(call.junction_end - call.junction_start + 1) : 0;
  Field(sequence_id);
  Field(read);
  Field("F");  // the clean-up already turned every read to the searched strand
  Field(call.productive() ? "T" : "F");
  Calls(set_.v, call.v_ties);
  Field("");  // d_call: an alpha chain has no D
  Calls(set_.j, call.j_ties);

  // The V(D)J region: the read with '-' where it lacks germline bases, and
  // the germline with '-' where the read has extra ones and N between V and J.
  std::string& seq_aln = seq_aln_;
  std::string& germ_aln = germ_aln_;
  seq_aln.clear();
  germ_aln.clear();
  auto add = [&](const GeneAlignment& a, const std::string& germ) {
    int r = a.seq_start;
    int g = a.germ_start;
    for (char op : a.ops) {
      const bool uses_read = op != 'D';
      const bool uses_germ = op != 'I';
      seq_aln += uses_read ? read[static_cast<std::size_t>(r++)] : '-';
      germ_aln += uses_germ ? germ[static_cast<std::size_t>(g++)] : '-';
    }
  };
  if (call.v.found()) {
    add(call.v, set_.v[static_cast<std::size_t>(call.v.gene)].seq);
  }
  if (call.v.found() && call.j.found()) {
    for (int r = call.v.seq_end; r < call.j.seq_start; ++r) {
      seq_aln += read[static_cast<std::size_t>(r)];
      germ_aln += 'N';
    }
  }
  if (call.j.found()) {
    add(call.j, set_.j[static_cast<std::size_t>(call.j.gene)].seq);
  }
  Field(seq_aln);
  Field(germ_aln);
  Field(junction ? read.substr(js, jn) : std::string_view());
  Field(call.junction_aa);
  Cigar(call.v, static_cast<int>(read.size()));
  Field("");  // d_cigar
  Cigar(call.j, static_cast<int>(read.size()));
  Field(set_.locus);
  Flag(junction, call.in_frame);
  Flag(junction && call.in_frame, call.stop_codon);
  Field(junction && jn >= 6 ? read.substr(js + 3, jn - 6) : std::string_view());
  Field(call.junction_aa.size() >= 2
            ? std::string_view(call.junction_aa).substr(1, call.junction_aa.size() - 2)
            : std::string_view());
  if (junction) {
    Number(static_cast<long>(jn));
  } else {
    Field("");
  }
  for (const GeneAlignment* a : {&call.v, &call.j}) {
    if (a->found()) {
      Number(a->seq_start + 1);
      Number(a->seq_end);
      Number(a->germ_start + 1);
      Number(a->germ_end);
    } else {
      for (int k = 0; k < 4; ++k) {
        Field("");
      }
    }
  }
  for (const GeneAlignment* a : {&call.v, &call.j}) {
    if (a->found()) {
      Number(a->score);
    } else {
      Field("");
    }
    Identity(*a);
  }
  Field(std::string_view(&call.function, 1));
  if (with_motif_) {
    MotifGenes(true, motif != nullptr ? motif->v_label : std::string_view());
    MotifGenes(false, motif != nullptr ? motif->j_label : std::string_view());
    Field(motif != nullptr && motif->function != 0 ? std::string_view(&motif->function, 1)
                                                   : std::string_view());
    Field(motif != nullptr ? Disagreement(call, *motif) : std::string_view());
  }
  row_ += '\n';
  out.Write(row_);
}

}  // namespace norva::align
