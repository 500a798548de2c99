// Every screen-free operation on any input held in memory: the clean-up,
// identification, the subset and the four exports run to the end without
// reading outside a buffer, and their counts agree with each other. The first
// byte picks the options; the outputs go to /dev/null, written in place.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "cleanup/clean_batch.h"
#include "exports/export_batch.h"
#include "identify/identify_batch.h"
#include "platform/byte_source.h"
#include "platform/io_error.h"
#include "platform/text_file.h"
#include "reference/db_files.h"
#include "subset/subset_batch.h"

namespace {

using norva::InputFile;
using norva::OutputFile;
using norva::RunState;

// The tables that identification and the VJ table look genes up in.
const RunState& Tables() {
  static const std::unique_ptr<RunState> tables = [] {
    auto s = std::make_unique<RunState>();
    for (const char* name : {"MMTRA.VDB", "MMTRA.JDB"}) {
      InputFile db;
      if (db.OpenHost(std::string(NORVA_SOURCE_DIR) + "/data/" + name, name) != 0) {
        std::abort();
      }
      name[6] == 'V' ? norva::ReadVDatabase(db, *s) : norva::ReadJDatabase(db, *s);
    }
    return s;
  }();
  return *tables;
}

// One operation's state, files and buffers, kept from run to run so that a
// run costs no large allocation: each starts from the same fresh state.
struct Run {
  std::unique_ptr<RunState> fresh = std::make_unique<RunState>();
  std::unique_ptr<RunState> s = std::make_unique<RunState>();
  InputFile in;
  OutputFile out;

  Run() {
    const RunState& t = Tables();
    fresh->VTable = t.VTable;
    fresh->VCount = t.VCount;
    fresh->JTable = t.JTable;
    fresh->JCount = t.JCount;
    fresh->VSearchSpan = 180;
    fresh->JSearchSpan = 37;
    fresh->CleanTrim = 25;
    fresh->ChainChoice = '1';
    fresh->OriginName = "FUZZ    ";
    fresh->HeaderTemplate = norva::kHeaderTemplate;
  }
  Run& Start(const uint8_t* data, std::size_t size) {
    s = std::make_unique<RunState>();
    s->VTable = fresh->VTable;
    s->VCount = fresh->VCount;
    s->JTable = fresh->JTable;
    s->JCount = fresh->JCount;
    s->VSearchSpan = fresh->VSearchSpan;
    s->JSearchSpan = fresh->JSearchSpan;
    s->CleanTrim = fresh->CleanTrim;
    s->ChainChoice = fresh->ChainChoice;
    s->OriginName = fresh->OriginName;
    s->HeaderTemplate = fresh->HeaderTemplate;
    in.Open(std::make_unique<norva::MemorySource>(
                std::string(reinterpret_cast<const char*>(data), size)),
            "FUZZ.FA");
    if (out.CreateHost("/dev/null", "NUL") != 0 || !out.InPlace()) {
      std::abort();
    }
    return *this;
  }
};

void Check(bool ok) {
  if (!ok) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const uint8_t opts = data[0];
  ++data;
  --size;
  static Run run;
  try {
    {
      Run& r = run.Start(data, size);
      norva::CleanOptions o;
      o.ConvertStrand = opts & 1;
      o.MinLen = static_cast<int16_t>((opts >> 1) & 7) * 10;
      o.MaxLen = (opts & 16) ? 9999 : 120;
      o.Contaminant = (opts & 32) ? "GATTACA" : "";
      o.OriginName = r.s->OriginName;
      o.HeaderTemplate = r.s->HeaderTemplate;
      norva::CleanOutputs outs{&r.out, &r.out, &r.out, (opts & 32) ? &r.out : nullptr};
      norva::CleanCounts c = norva::CleanUpSequencesBatch(*r.s, o, r.in, outs);
      Check(c.TotalCount == c.CleanCount + c.ShortCount + c.LongCount + c.ContamCount);
      r.out.Close();
    }
    {
      Run& r = run.Start(data, size);
      norva::IdentifyCounters c = norva::RunIdentificationBatch(*r.s, r.in, r.out);
      Check(c.ProductiveCount <= c.SeqCount && c.NoVCount <= c.SeqCount);
      r.out.Close();
    }
    {
      Run& r = run.Start(data, size);
      static const char* const kQueries[] = {"|P|", "{ACGT}", "|O|[AND]{TGT}", "A[OR]", ""};
      norva::SubsetCounts c =
          norva::ExtractSubsetBatch(*r.s, r.in, r.out, norva::SplitQuery(kQueries[opts % 5]));
      Check(c.WrittenCount <= c.ReadCount);
      r.out.Close();
    }
    {
      Run& r = run.Start(data, size);
      Check(norva::ExportExcelTableBatch(*r.s, r.in, r.out, "B6") >= 0);
      r.out.Close();
    }
    {
      Run& r = run.Start(data, size);
      Check(norva::BuildVJTableBatch(*r.s, r.in, r.out) >= 0);
      r.out.Close();
    }
    {
      Run& r = run.Start(data, size);
      Check(norva::ExportPlainTableBatch(*r.s, r.in, r.out) >= 0);
      r.out.Close();
    }
    {
      Run& r = run.Start(data, size);
      const int32_t blocks = norva::ExportSetFileBatch(r.in, r.out);
      Check(blocks >= 0 && blocks <= norva::kSetFileMaxRecords);
      r.out.Close();
    }
  } catch (const norva::ProgramExit& e) {
    run.out.Abandon();
    // Only a record too long to hold may end an operation early.
    Check(e.code != 0 && e.code != norva::kErrFileNotOpen);
  }
  return 0;
}
