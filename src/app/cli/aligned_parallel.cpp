// The germline alignment's record loop on several threads: the same
// AlignedIdentifier::Record as the one-thread loop, each worker with its
// own identifier over the shared reference.

#include "align/aligned_identification.h"
#include "app/cli/parallel_ops.h"

namespace norva::cli {

namespace {

struct AlignedJob {
  struct Worker {
    Worker(const RunState& from, const align::AlignedReference& ref)
        : s(std::make_unique<RunState>()) {
      CopySettings(from, *s);
      identifier = std::make_unique<align::AlignedIdentifier>(ref, *s);
    }
    std::unique_ptr<RunState> s;
    std::unique_ptr<align::AlignedIdentifier> identifier;
  };
  const RunState& from;
  const align::AlignedReference& ref;
  bool airr;
  const std::function<std::string_view()>& name;

  Worker MakeWorker() const { return Worker(from, ref); }
  static RunState& State(Worker& w) { return *w.s; }
  void Cut(RecordBlock& b) const {
    // The names are read here, the only thread that reads in input order.
    const auto records = static_cast<std::size_t>(b.records);
    if (!airr || !name) {
      b.names.clear();
      return;
    }
    b.names.resize(records);
    for (std::string& n : b.names) {
      n.assign(name());
    }
  }
  void Record(Worker& w, RecordBlock& b, align::AlignedCounts& c) const {
    // A block's counts start at zero, so its records so far number it.
    const auto at = static_cast<std::size_t>(c.header.SeqCount);
    const std::string_view id = at < b.names.size() ? std::string_view(b.names[at]) : "";
    w.identifier->Record(b.out.at(0), airr ? &b.out.at(1) : nullptr, id, c);
  }
  static void Emit(RecordBlock& b, std::span<OutputFile* const> o, align::AlignedCounts&) {
    EmitStreams(b, o);
  }
  static void Add(align::AlignedCounts& t, const align::AlignedCounts& p) {
    align::AddCounts(t, p);
  }
};

}  // namespace

void IdentifyAlignedParallel(RunState& s, InputFile& in, OutputFile& out, OutputFile* airr,
                             const align::AlignedReference& ref, align::AlignedCounts& counts,
                             const PipelineShape& shape, const IdentifyProgress& progress,
                             const std::function<std::string_view()>& name) {
  AlignedJob job{s, ref, airr != nullptr, name};
  if (airr != nullptr) {
    align::AlignedIdentifier(ref, s).WriteAirrTitle(*airr);
    OutputFile* files[] = {&out, airr};
    RunRecordPipeline(s, in, shape, job, files, counts, progress);
    return;
  }
  OutputFile* files[] = {&out};
  RunRecordPipeline(s, in, shape, job, files, counts, progress);
}

}  // namespace norva::cli
