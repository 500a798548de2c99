/*
 * Aligns a stretch of germline with a stretch of read by one reusable wavefront aligner, set up in
 * the constructor and freed in the destructor. Align sets the free ends for the call, runs the
 * aligner, strips the gaps at both ends of its operations and appends the rest to the caller's
 * ops, counting the bases used on either side.
 */
#include "align/wfa_body.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <new>

extern "C" {
#include <wavefront/wavefront_align.h>
}

namespace norva::align {

WfaBody::WfaBody() {
  wavefront_aligner_attr_t attr = wavefront_aligner_attr_default;
  attr.distance_metric = gap_affine;
  // The penalties that rank alignments as kVScoring does (mismatch 2(M-X),
  // gap 2 * open, extension 2 * extend + M).
  attr.affine_penalties.match = 0;
  attr.affine_penalties.mismatch = 4;
  attr.affine_penalties.gap_opening = 6;
  attr.affine_penalties.gap_extension = 3;
  attr.alignment_scope = compute_alignment;
  attr.alignment_form.span = alignment_endsfree;
  attr.heuristic.strategy = wf_heuristic_none;
  attr.memory_mode = wavefront_memory_high;
  wf_ = wavefront_aligner_new(&attr);
  if (wf_ == nullptr) {
    throw std::bad_alloc();
  }
  // A read that is nothing like the germline is not worth the time.
  wavefront_aligner_set_max_alignment_score(wf_, 400);
}

WfaBody::~WfaBody() {
  wavefront_aligner_delete(wf_);
}

// On false, ops is untouched and span is all zeros.
bool WfaBody::Align(std::string_view germ, std::string_view read, const Ends& ends, Ops& ops,
                    Span& span) {
  span = Span{};
  if (germ.empty() || read.empty()) {
    return false;
  }
  const int plen = static_cast<int>(germ.size());
  const int tlen = static_cast<int>(read.size());
  // The free lengths stay in the aligner between calls, so they are set again here, clamped to the
  // sequence lengths.
  wavefront_aligner_set_alignment_free_ends(
      wf_, std::clamp(ends.germ_begin, 0, plen), std::clamp(ends.germ_end, 0, plen),
      std::clamp(ends.read_begin, 0, tlen), std::clamp(ends.read_end, 0, tlen));
  const int status = wavefront_align(wf_, germ.data(), plen, read.data(), tlen);
  if (status != WF_STATUS_SUCCESSFUL) {
    return false;
  }
  const cigar_t* c = wf_->cigar;
  int a = c->begin_offset;
  int b = c->end_offset;
  // Leading and trailing gaps are the free ends.
  for (; a < b && (c->operations[a] == 'D' || c->operations[a] == 'I'); ++a) {
    ++(c->operations[a] == 'D' ? span.germ_skipped : span.read_skipped);
  }
  // Trailing gaps are dropped uncounted; span reports skipped bases only at the front.
  while (b > a && (c->operations[b - 1] == 'D' || c->operations[b - 1] == 'I')) {
    --b;
  }
  for (int k = a; k < b; ++k) {
    const char op = c->operations[k];
    // The aligner's M becomes =. From DDMMXIM, germ_skipped is 2, ops gains ==XI=, germ_used is 4
    // and read_used is 5.
    ops += op == 'M' ? '=' : op;
    if (op != 'I') {
      ++span.germ_used;
    }
    if (op != 'D') {
      ++span.read_used;
    }
  }
  return true;
}

}  // namespace norva::align
