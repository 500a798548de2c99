/*
 * Runs the per-record commands on several workers. Each job struct gives RunRecordPipeline its
 * steps: MakeWorker sets up a worker's private state, Record turns one record into text and counts
 * held in a block, Emit sends that block to the real files, and Add folds its counts into the
 * total. Numbering in Emit starts from the total so far, so blocks must be emitted in input order,
 * each before its own counts are added. The functions at the end write any title first, then pair
 * a job with its output files, whose order must match the stream indexes Record uses.
 */
#include "app/cli/parallel_ops.h"

#include "app/cli/repertoire_steps.h"
#include "exports/export_common.h"
#include "repertoire/airr.h"
#include "repertoire/repertoire_pass.h"

namespace norva::cli {

namespace {

// A worker's record state, set up as the reading one.
struct WorkerState {
  explicit WorkerState(const RunState& from) : s(std::make_unique<RunState>()) {
    CopySettings(from, *s);
  }
  // Held by pointer, so the state keeps its address when a worker is moved, and references to it
  // stay good.
  std::unique_ptr<RunState> s;
};

struct CleanJob {
  struct Worker : WorkerState {
    using WorkerState::WorkerState;
    Text80 clean;
  };
  // The job only refers to the caller's state and options; both must outlive the pipeline run.
  const RunState& from;
  const CleanOptions& o;
  bool names;
  bool contam;

  Worker MakeWorker() const { return Worker(from); }
  static RunState& State(Worker& w) { return *w.s; }
  // Stream order is clean, short, long, contaminant, names, the same as the files array in
  // CleanParallel.
  void Record(Worker& w, RecordBlock& b, CleanCounts& c) const {
    const CleanOutputs out{&b.out.at(0), &b.out.at(1), &b.out.at(2),
                           contam ? &b.out.at(3) : nullptr, names ? &b.out.at(4) : nullptr};
    CleanRecord(*w.s, o, out, c, w.clean);
  }
  static void Emit(RecordBlock& b, std::span<OutputFile* const> o, CleanCounts&) {
    EmitStreams(b, o);
  }
  static void Add(CleanCounts& t, const CleanCounts& p) {
    t.CleanCount += p.CleanCount;
    t.ShortCount += p.ShortCount;
    t.LongCount += p.LongCount;
    t.ContamCount += p.ContamCount;
    // Rebuilt from the four sums, so p.TotalCount is not used: 5, 1, 0, 2 plus 3, 0, 1, 0 gives 8
    // + 1 + 1 + 2 = 12.
    t.TotalCount = t.CleanCount + t.ShortCount + t.LongCount + t.ContamCount;
  }
};

struct IdentifyJob {
  struct Worker : WorkerState {
    // The base class makes the state before the gene search is built on it, and the search is
    // destroyed first.
    Worker(const RunState& from, const repertoire::GeneNames* n)
        : WorkerState(from), g(std::make_unique<GeneSearch>(*s)) {
      if (n != nullptr) {
        names = *n;  // the table caches names it makes, so each worker has its own
      }
    }
    std::unique_ptr<GeneSearch> g;
    RecordResults r;
    repertoire::GeneNames names;
    repertoire::Rearrangement scratch;
  };
  const RunState& from;
  const repertoire::GeneNames* names;
  const InputFile& input;

  Worker MakeWorker() const { return Worker(from, names); }
  static RunState& State(Worker& w) { return *w.s; }
  void Record(Worker& w, RecordBlock& b, IdentifyCounters& c) const {
    IdentifyRecord(*w.s, *w.g, w.r, c);
    WriteFastaRecord(*w.s, 1, w.s->SeqLen, b.out.at(0));
    if (names != nullptr && !repertoire::WriteAirrRecord(*w.s, w.names, {}, w.scratch, b.out[1]) &&
        b.refused < 0) {
      // SeqCount is raised only at the end of Record, so this is the record's zero-based place in
      // the block. The test for a negative value keeps the first refusal when later records are
      // refused too.
      b.refused = c.SeqCount;
      b.refused_header = w.s->CurHeader;
    }
    ++c.SeqCount;
  }
  void Emit(RecordBlock& b, std::span<OutputFile* const> o, const IdentifyCounters& t) const {
    // Tested before the block's streams are written. With 200 records in the total and refused at
    // 4, the record named is 200 + 4 + 1 = 205.
    if (b.refused >= 0) {
      RefuseNotAnnotated(input, t.SeqCount + b.refused + 1, b.refused_header.View());
    }
    EmitStreams(b, o);
  }
  static void Add(IdentifyCounters& t, const IdentifyCounters& p) { align::AddCounts(t, p); }
};

struct SubsetJob {
  using Worker = WorkerState;
  const RunState& from;
  const SubsetQuery& q;

  Worker MakeWorker() const { return Worker(from); }
  static RunState& State(Worker& w) { return *w.s; }
  void Record(Worker& w, RecordBlock& b, SubsetCounts& c) const {
    if (RecordMatches(*w.s, q)) {
      WriteFastaRecord(*w.s, 1, w.s->SeqLen, b.out.at(0));
      ++c.WrittenCount;
    }
    // Counts each record read, matching or not.
    ++c.ReadCount;
  }
  static void Emit(RecordBlock& b, std::span<OutputFile* const> o, SubsetCounts&) {
    EmitStreams(b, o);
  }
  static void Add(SubsetCounts& t, const SubsetCounts& p) {
    t.ReadCount += p.ReadCount;
    t.WrittenCount += p.WrittenCount;
  }
};

struct RowCount {
  int32_t rows = 0;
};

// The Excel and the plain table: a row per record, numbered here in input
// order; workers write each row from the "," after its number.
template <bool kExcel>
struct TableJob {
  using Worker = WorkerState;
  const RunState& from;
  std::string_view strain;

  Worker MakeWorker() const { return Worker(from); }
  static RunState& State(Worker& w) { return *w.s; }
  void Record(Worker& w, RecordBlock& b, RowCount& c) const {
    if constexpr (kExcel) {
      WriteExcelRowFields(*w.s, strain, b.out[0]);
    } else {
      WritePlainRowFields(*w.s, b.out[0]);
    }
    // Marks where this row ends in the held text, so Emit can cut the rows apart again.
    b.marks.push_back(b.out[0].Held().size());
    ++c.rows;
  }
  static void Emit(RecordBlock& b, std::span<OutputFile* const> o, RowCount& total) {
    const std::string_view rows = b.out[0].Held();
    std::size_t from = 0;
    // A local copy, as Add raises the total later. With 10 rows so far and marks 30 and 55, row 11
    // gets bytes 0 to 30 and row 12 gets bytes 30 to 55.
    int32_t row = total.rows;
    for (const std::size_t end : b.marks) {
      exports::WriteDecimal(*o[0], ++row);
      o[0]->Write(rows.substr(from, end - from));
      from = end;
    }
  }
  static void Add(RowCount& t, const RowCount& p) { t.rows += p.rows; }
};

}  // namespace

CleanCounts CleanParallel(RunState& s, const CleanOptions& o, InputFile& in,
                          const CleanOutputs& out, const PipelineShape& shape,
                          const CleanProgress& progress) {
  PrimeFastaInput(s, in);
  // Needs both a contaminant and a file for it; with just one of them, stream 3 goes to the unused
  // file.
  const bool contam = !o.Contaminant.empty() && out.Contam != nullptr;
  CleanJob job{s, o, out.Names != nullptr, contam};
  // Streams 3 and 4 exist in every batch; a file not asked for gets nothing.
  OutputFile unused_contam;
  OutputFile unused_names;
  unused_contam.AttachMemory("");
  unused_names.AttachMemory("");
  OutputFile* files[] = {out.Clean, out.Short, out.Long, contam ? out.Contam : &unused_contam,
                         out.Names != nullptr ? out.Names : &unused_names};
  CleanCounts c;
  RunRecordPipeline(s, in, shape, job, files, c, progress);
  return c;
}

void IdentifyParallel(RunState& s, InputFile& in, OutputFile& out, IdentifyCounters& c,
                      const PipelineShape& shape, const IdentifyProgress& progress,
                      const repertoire::GeneNames* names, OutputFile* airr) {
  // Without an annotation file the names are dropped, so Record leaves stream 1 alone and one
  // output file is enough.
  IdentifyJob job{s, airr != nullptr ? names : nullptr, in};
  if (airr != nullptr) {
    repertoire::WriteAirrTitle(*airr);
    OutputFile* files[] = {&out, airr};
    RunRecordPipeline(s, in, shape, job, files, c, progress);
    return;
  }
  OutputFile* files[] = {&out};
  RunRecordPipeline(s, in, shape, job, files, c, progress);
}

SubsetCounts SubsetParallel(RunState& s, InputFile& in, OutputFile& out, const SubsetQuery& q,
                            const PipelineShape& shape, const SubsetProgress& progress) {
  PrimeFastaInput(s, in);
  SubsetJob job{s, q};
  OutputFile* files[] = {&out};
  SubsetCounts c;
  RunRecordPipeline(s, in, shape, job, files, c, progress);
  return c;
}

int32_t ExcelParallel(RunState& s, InputFile& in, OutputFile& out, std::string_view Strain,
                      const PipelineShape& shape, const ExportProgress& progress) {
  // Written straight to the file before the pipeline starts, so the title comes ahead of row 1.
  WriteExcelTitle(out);
  PrimeFastaInput(s, in);
  TableJob<true> job{s, Strain};
  OutputFile* files[] = {&out};
  RowCount c;
  RunRecordPipeline(s, in, shape, job, files, c, progress);
  return c.rows;
}

int32_t PlainParallel(RunState& s, InputFile& in, OutputFile& out, const PipelineShape& shape) {
  const std::function<void(int32_t)> progress;
  WritePlainTitle(out);
  PrimeFastaInput(s, in);
  // The strain can stay empty, since only the Excel branch of Record reads it.
  TableJob<false> job{s, {}};
  OutputFile* files[] = {&out};
  RowCount c;
  RunRecordPipeline(s, in, shape, job, files, c, progress);
  return c.rows;
}

}  // namespace norva::cli
