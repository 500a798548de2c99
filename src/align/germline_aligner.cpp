/*
 * Calls the V and J gene of a read and the junction between them. Align copies the read into seq_
 * as upper-case bases, CollectSeeds fills hits_ with the k-mers shared with the germline, and
 * PickCandidates ranks genes by hit count. AlignV and AlignJ then align the candidates around the
 * seeds that MainDiagonal picks. V runs first, because its end is the floor below which no J seed
 * counts. Hits number the J genes after the V genes, so J indices are shifted by the V count.
 */
#include "align/germline_aligner.h"

#include <algorithm>

#include "identify/cdr3.h"

namespace norva::align {

namespace {

constexpr int kK = SeedIndex::kK;
// How far from the main diagonal a seed may lie (indels) and still count.
constexpr int kDiagonalSlack = Extension::kBand;
// Below these a gene is not called: chance alignments of a few dozen bases
// score about as much.
constexpr int kMinVScore = 30;
constexpr int kMinJScore = 18;
constexpr int kMinSeeds = 2;

// Removes the leading columns whose sum is negative: the local start.
void ClipStart(GeneAlignment& a, const Scoring& sc) {
  int score = 0;
  int low = 0;
  std::size_t cut = 0;
  char prev = 0;
  for (std::size_t k = 0; k < a.ops.size(); ++k) {
    const char op = a.ops[k];
    score += sc.Of(op);
    if ((op == 'I' || op == 'D') && op != prev) {
      score -= sc.GapOpen;
    }
    prev = op;
    // The cut falls after the lowest running sum. With +2 for a match and -3 for a mismatch,
    // XX=X==== runs -3, -6, -4, -7, -5, -3, -1, 1: the first four columns go and the four matches
    // stay.
    if (score < low) {
      low = score;
      cut = k + 1;
    }
  }
  while (cut < a.ops.size() && (a.ops[cut] == 'I' || a.ops[cut] == 'D')) {
    ++cut;
  }
  for (std::size_t k = 0; k < cut; ++k) {
    if (a.ops[k] != 'I') {
      ++a.germ_start;
    }
    if (a.ops[k] != 'D') {
      ++a.seq_start;
    }
  }
  a.ops.erase(0, cut);
}

// Removes the trailing columns whose sum is negative: the local end.
void ClipEnd(GeneAlignment& a, const Scoring& sc) {
  int score = 0;
  int low = 0;
  std::size_t keep = a.ops.size();
  char prev = 0;
  // ClipStart mirrored: the sum runs from the last column, so a gap pays its opening cost there;
  // the total is the same.
  for (std::size_t k = a.ops.size(); k-- > 0;) {
    const char op = a.ops[k];
    score += sc.Of(op);
    if ((op == 'I' || op == 'D') && op != prev) {
      score -= sc.GapOpen;
    }
    prev = op;
    if (score < low) {
      low = score;
      keep = k;
    }
  }
  while (keep > 0 && (a.ops[keep - 1] == 'I' || a.ops[keep - 1] == 'D')) {
    --keep;
  }
  for (std::size_t k = keep; k < a.ops.size(); ++k) {
    if (a.ops[k] != 'I') {
      --a.germ_end;
    }
    if (a.ops[k] != 'D') {
      --a.seq_end;
    }
  }
  a.ops.resize(keep);
}

}  // namespace

// Scores and positions inside v and j keep the previous read's values; they mean something only
// once gene is no longer -1.
void ReadCall::Reset() {
  v.gene = j.gene = -1;
  v.ops.clear();
  j.ops.clear();
  v_ties.clear();
  j_ties.clear();
  junction_start = junction_end = -1;
  in_frame = stop_codon = false;
  junction_aa.clear();
  function = 'U';
}

// counts_ gets one slot per gene, V then J, and is sized only here, so the set must not gain genes
// afterwards.
GermlineAligner::GermlineAligner(const GermlineSet& set, const SeedIndex& index)
    : set_(set), index_(index), counts_(set.v.size() + set.j.size(), 0) {}

void GermlineAligner::CollectSeeds() {
  hits_.clear();
  uint32_t kmer = 0;
  int valid = 0;
  constexpr uint32_t kMask = (1u << (2 * kK)) - 1;
  for (std::size_t i = 0; i < seq_.size(); ++i) {
    const int c = SeedIndex::Code(seq_[i]);
    if (c < 0) {
      // kmer keeps its old bits, but the next lookup needs kK fresh bases, which shift them all
      // out.
      valid = 0;
      continue;
    }
    kmer = ((kmer << 2) | static_cast<uint32_t>(c)) & kMask;
    if (++valid < kK) {
      continue;
    }
    const int start = static_cast<int>(i) + 1 - kK;
    for (const auto& e : index_.Lookup(kmer)) {
      hits_.push_back(Hit{e.gene, start, e.pos});
    }
  }
}

// Counts hits at or after min_read_pos for genes first_gene to end_gene - 1. A best count of 20
// sets the floor at 15, and 3 sets it at 3, since 3 / 4 is 0; a best of 1 leaves no candidate, as
// kMinSeeds is 2.
void GermlineAligner::PickCandidates(int first_gene, int end_gene, int min_read_pos) {
  std::fill(counts_.begin() + first_gene, counts_.begin() + end_gene, 0);
  for (const auto& h : hits_) {
    if (h.gene >= first_gene && h.gene < end_gene && h.read_pos >= min_read_pos) {
      ++counts_[static_cast<std::size_t>(h.gene)];
    }
  }
  candidates_.clear();
  int best = 0;
  for (int g = first_gene; g < end_gene; ++g) {
    best = std::max(best, counts_[static_cast<std::size_t>(g)]);
  }
  // Genes within a quarter of the best share are worth aligning: one
  // difference costs a gene up to k seeds.
  const int floor = std::max(kMinSeeds, best - best / 4);
  for (int g = first_gene; g < end_gene; ++g) {
    if (counts_[static_cast<std::size_t>(g)] >= floor) {
      candidates_.push_back(Candidate{g, counts_[static_cast<std::size_t>(g)]});
    }
  }
  // Stable, so equal counts stay in gene order and the cut below keeps the same genes on each run.
  std::stable_sort(candidates_.begin(), candidates_.end(),
                   [](const Candidate& a, const Candidate& b) { return a.count > b.count; });
  if (candidates_.size() > kMaxCandidates) {
    candidates_.resize(kMaxCandidates);
  }
}

// Takes the commonest read_pos - germ_pos of the gene's hits, then the outermost hits within
// kDiagonalSlack of it, so that chance hits further off cannot stretch the alignment. Without a
// hit it returns false and leaves first and last as they were.
bool GermlineAligner::MainDiagonal(int gene, int min_read_pos, Hit& first, Hit& last) {
  // The most frequent diagonal; indels split a gene's seeds over a few.
  diagonals_.clear();
  for (const auto& h : hits_) {
    if (h.gene == gene && h.read_pos >= min_read_pos) {
      diagonals_.push_back(h.read_pos - h.germ_pos);
    }
  }
  if (diagonals_.empty()) {
    return false;
  }
  std::sort(diagonals_.begin(), diagonals_.end());
  int diag = diagonals_[0];
  std::size_t best_run = 0;
  for (std::size_t a = 0, b; a < diagonals_.size(); a = b) {
    for (b = a; b < diagonals_.size() && diagonals_[b] == diagonals_[a]; ++b) {
    }
    // Strictly longer, so among equal runs the lowest diagonal wins.
    if (b - a > best_run) {
      best_run = b - a;
      diag = diagonals_[a];
    }
  }
  bool any = false;
  for (const auto& h : hits_) {
    if (h.gene != gene || h.read_pos < min_read_pos) {
      continue;
    }
    const int d = h.read_pos - h.germ_pos;
    if (d < diag - kDiagonalSlack || d > diag + kDiagonalSlack) {
      continue;
    }
    if (!any || h.read_pos < first.read_pos) {
      first = h;
    }
    if (!any || h.read_pos >= last.read_pos) {
      last = h;
    }
    any = true;
  }
  return any;
}

// Has to run after clipping, as the score is counted from the columns that are left.
void GermlineAligner::Finish(GeneAlignment& a, const Scoring& sc) const {
  a.score = ScoreOps(a.ops, sc);
  a.matches = static_cast<int>(std::count(a.ops.begin(), a.ops.end(), '='));
}

// Joins two pieces: body_ aligns up to the end of the last seed, and ext_ goes on from there to
// its highest-scoring cell. On false, `out` may be half filled and must be dropped.
bool GermlineAligner::AlignV(int gene, GeneAlignment& out) {
  Hit first{}, last{};
  if (!MainDiagonal(gene, 0, first, last)) {
    return false;
  }
  const std::string& g = set_.v[static_cast<std::size_t>(gene)].seq;
  const std::string_view read(seq_);
  // Where base 1 of the read lies on the germline; the read either starts
  // inside the V or has bases before it.
  const int g0 = first.germ_pos - first.read_pos;
  WfaBody::Ends ends;
  int pb = 0;
  int tb = 0;
  // The start may shift by kDiagonalSlack either way. With g0 = 50 the germline window opens at 42
  // and germ_begin is 16, reaching 58; with g0 = 3 it opens at 0 and germ_begin is 11. With g0 =
  // -20 the read window opens at 12 instead.
  if (g0 >= 0) {
    pb = std::max(0, g0 - kDiagonalSlack);
    ends.germ_begin = g0 + kDiagonalSlack - pb;
    ends.read_begin = kDiagonalSlack;
  } else {
    tb = std::max(0, -g0 - kDiagonalSlack);
    ends.read_begin = -g0 + kDiagonalSlack - tb;
    ends.germ_begin = kDiagonalSlack;
  }
  const int pe = last.germ_pos + kK;
  const int te = last.read_pos + kK;
  // The seeds can lie on different diagonals, so the last may end before the window opens; a
  // negative length would turn huge when cast to size_t.
  if (pe <= pb || te <= tb) {
    return false;
  }
  out.gene = gene;
  out.ops.clear();
  WfaBody::Span span;
  if (!body_.Align(std::string_view(g).substr(static_cast<std::size_t>(pb),
                                              static_cast<std::size_t>(pe - pb)),
                   read.substr(static_cast<std::size_t>(tb), static_cast<std::size_t>(te - tb)),
                   ends, out.ops, span)) {
    return false;
  }
  out.germ_start = pb + span.germ_skipped;
  out.seq_start = tb + span.read_skipped;
  const int germ_at = out.germ_start + span.germ_used;
  const int read_at = out.seq_start + span.read_used;
  const auto tail = ext_.Extend(std::string_view(g).substr(static_cast<std::size_t>(germ_at)),
                                read.substr(static_cast<std::size_t>(read_at)), kVScoring, out.ops);
  out.germ_end = germ_at + tail.germ_used;
  out.seq_end = read_at + tail.read_used;
  ClipStart(out, kVScoring);
  Finish(out, kVScoring);
  return out.score >= kMinVScore;
}

// Works outwards from the first seed: body_ covers the rest of the J, and ext_ runs over reversed
// copies of what lies before it. The head must come first in out.ops, so the body waits in
// scratch_.
bool GermlineAligner::AlignJ(int gene, int read_floor, GeneAlignment& out) {
  const int id = static_cast<int>(set_.v.size()) + gene;
  Hit first{}, last{};
  if (!MainDiagonal(id, read_floor, first, last)) {
    return false;
  }
  const std::string& g = set_.j[static_cast<std::size_t>(gene)].seq;
  const std::string_view read(seq_);
  // A 60-base J with its first seed at 20 gives plen 40 and at most 56 read bases.
  const int plen = static_cast<int>(g.size()) - first.germ_pos;
  const int tlen =
      std::min(static_cast<int>(read.size()) - first.read_pos, plen + 2 * kDiagonalSlack);
  WfaBody::Ends ends;
  ends.germ_end = plen;  // the read may end inside the J
  ends.read_end = tlen;  // or go on past it
  scratch_.clear();
  WfaBody::Span span;
  if (!body_.Align(
          std::string_view(g).substr(static_cast<std::size_t>(first.germ_pos)),
          read.substr(static_cast<std::size_t>(first.read_pos), static_cast<std::size_t>(tlen)),
          ends, scratch_, span)) {
    return false;
  }
  const int germ_at = first.germ_pos + span.germ_skipped;
  const int read_at = first.read_pos + span.read_skipped;
  // The J's 5' end: an extension backwards, no further than the V's end.
  const int glo = std::max(0, germ_at - Extension::kMaxGerm);
  const int rlo = std::max(read_floor, read_at - (germ_at - glo) - Extension::kBand);
  // rbegin() + (size - p) points at base p - 1, so each copy starts just before the body and runs
  // towards the 5' end.
  rev_germ_.assign(g.rbegin() + (static_cast<int>(g.size()) - germ_at),
                   g.rbegin() + (static_cast<int>(g.size()) - glo));
  rev_read_.assign(seq_.rbegin() + (static_cast<int>(seq_.size()) - read_at),
                   seq_.rbegin() + (static_cast<int>(seq_.size()) - rlo));
  out.gene = gene;
  out.ops.clear();
  const auto head = ext_.Extend(rev_germ_, rev_read_, kJScoring, out.ops);
  // Extend listed the head's columns outwards from the seed; turned round, they run in read order
  // and the body can follow.
  std::reverse(out.ops.begin(), out.ops.end());
  out.ops += scratch_;
  out.germ_start = germ_at - head.germ_used;
  out.seq_start = read_at - head.read_used;
  out.germ_end = germ_at + span.germ_used;
  out.seq_end = read_at + span.read_used;
  ClipEnd(out, kJScoring);
  ClipStart(out, kJScoring);
  Finish(out, kJScoring);
  return out.score >= kMinJScore;
}

// The junction includes both anchor codons, hence anchor + 2 for the J. One end may be set while
// function stays U.
void GermlineAligner::FindJunction(ReadCall& call) const {
  if (call.v.found()) {
    call.junction_start = call.v.ReadPosOf(set_.v[static_cast<std::size_t>(call.v.gene)].anchor);
  }
  if (call.j.found()) {
    call.junction_end = call.j.ReadPosOf(set_.j[static_cast<std::size_t>(call.j.gene)].anchor + 2);
  }
  if (!call.v.found() || !call.j.found() || !call.junction_found()) {
    call.function = 'U';
    return;
  }
  // Both ends count: 100 to 141 is 42 bases, 14 codons.
  const int len = call.junction_end - call.junction_start + 1;
  call.in_frame = len % 3 == 0;
  if (!call.in_frame) {
    call.function = 'O';
    return;
  }
  for (int p = call.junction_start; p + 2 <= call.junction_end; p += 3) {
    const auto k = static_cast<std::size_t>(p);
    call.junction_aa += TranslateCodon(seq_[k], seq_[k + 1], seq_[k + 2]);
  }
  // Only a stop inside the junction counts here, not one elsewhere in the V or J.
  call.stop_codon = call.junction_aa.find('*') != std::string::npos;
  call.function = call.stop_codon ? 'T' : 'P';
}

void GermlineAligner::Align(std::string_view read, ReadCall& call) {
  call.Reset();
  seq_.resize(read.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    const char c = read[i];
    const int code = SeedIndex::Code(c);
    seq_[i] = code < 0 ? 'N' : "ACGT"[code];
  }
  CollectSeeds();

  const int nv = static_cast<int>(set_.v.size());
  const int nj = static_cast<int>(set_.j.size());
  PickCandidates(0, nv, 0);
  for (const auto& c : candidates_) {
    if (!AlignV(c.gene, trial_)) {
      continue;
    }
    // Candidates come with the most seeds first and only a higher score replaces the best, so on a
    // tie the earlier one is reported and the later one joins v_ties.
    if (!call.v.found() || trial_.score > call.v.score) {
      call.v = trial_;
      call.v_ties.assign(1, c.gene);
    } else if (trial_.score == call.v.score) {
      call.v_ties.push_back(c.gene);
    }
  }
  const int floor = call.v.found() ? call.v.seq_end : 0;
  // Refills candidates_, so the V loop must be finished. Without a V the whole read is searched.
  PickCandidates(nv, nv + nj, floor);
  for (const auto& c : candidates_) {
    if (!AlignJ(c.gene - nv, floor, trial_)) {
      continue;
    }
    if (!call.j.found() || trial_.score > call.j.score) {
      call.j = trial_;
      call.j_ties.assign(1, c.gene - nv);
    } else if (trial_.score == call.j.score) {
      call.j_ties.push_back(c.gene - nv);
    }
  }
  FindJunction(call);
}

}  // namespace norva::align
