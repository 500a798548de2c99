// A signal stops every operation at its next record, also inside a long one,
// and nothing is put in place after it.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>

#include "cleanup/clean_batch.h"
#include "exports/export_batch.h"
#include "identify/identify_batch.h"
#include "platform/end_signals.h"
#include "platform/host_io.h"
#include "platform/io_error.h"
#include "reference/db_files.h"
#include "shell/fasta.h"
#include "subset/subset_batch.h"
#include "support/harness.h"

namespace norva {
namespace {

using test::ScratchDir;

int g_reads = 0;
int g_progress = 0;  // progress figures shown after the signal
void Count(int32_t) {
  ++g_progress;
}

// The signal comes while the first block of the input is being read.
HostIo SignalInFirstRead() {
  HostIo io = RealHostIo();
  io.read = [](int fd, void* buf, size_t n) {
    if (++g_reads == 1) {
      std::raise(SIGTERM);
    }
    return RealHostIo().read(fd, buf, n);
  };
  return io;
}

// Annotated records over several read blocks.
std::string ManyRecords() {
  std::string out;
  for (int i = 0; out.size() < 900000; ++i) {
    char head[80];
    std::snprintf(head, sizeof head, ">SIMUL%08d |--------|No V      |No J    |-|0   |0   |\r\n",
                  i);
    out += head;
    out += std::string(200, "ACGT"[i % 4]) + "\r\n";
  }
  return out;
}

// Tens of thousands of records in the first read block, so a stop at the
// block's end would show progress figures first.
std::string TinyRecords() {
  std::string out;
  for (int i = 0; i < 40000; ++i) {
    out += ">SIMUL\r\nACGT\r\n";
  }
  return out;
}

// One record whose single sequence line spans several read blocks.
std::string OneLongRecord() {
  return ">SIMUL00000001 |--------|No V      |No J    |-|0   |0   |\r\n" +
         std::string(1500000, 'A') + "\r\n";
}

using Operation = std::function<void(RunState&, InputFile&, OutputFile&)>;

class SignalStopsRuns : public ::testing::Test {
 protected:
  void TearDown() override { ClearEndSignal(); }

  // Runs `run` on `input` with the signal in the first read: it must end with
  // 143 before it asks for a second block, the old target kept.
  void Expect(const char* what, const std::string& input, const Operation& run) {
    ScratchDir dir;
    dir.Write("in.fa", input);
    dir.Write("out.fa", "old");
    auto s = std::make_unique<RunState>();
    InputFile in;
    ASSERT_EQ(in.OpenHost(dir.At("in.fa"), "IN.FA"), 0);
    int code = 0;
    g_reads = 0;
    g_progress = 0;
    {
      OutputFile out;
      ASSERT_EQ(out.CreateHost(dir.At("out.fa"), "OUT.FA"), 0);
      const HostIo io = SignalInFirstRead();
      HostIoOverride shim(io);
      try {
        run(*s, in, out);
        out.Close();
      } catch (const ProgramExit& e) {
        code = e.code;
      }
    }
    EXPECT_EQ(code, 128 + SIGTERM) << what;
    EXPECT_EQ(g_reads, 1) << what << ": read on after the signal";
    EXPECT_EQ(g_progress, 0) << what << ": records went on after the signal";
    EXPECT_EQ(dir.Read("out.fa"), "old") << what;
    EXPECT_EQ(dir.List(), "in.fa out.fa") << what;
    ClearEndSignal();
  }

  EndSignalHandlers handlers_;
};

TEST_F(SignalStopsRuns, EveryOperationAtItsNextRecord) {
  // Tables for identification, loaded before the shim counts reads.
  auto tables = std::make_unique<RunState>();
  for (const char* name : {"MMTRA.VDB", "MMTRA.JDB"}) {
    InputFile db;
    ASSERT_EQ(db.OpenHost(test::SourceDir() + "/data/" + name, name), 0);
    name[6] == 'V' ? ReadVDatabase(db, *tables) : ReadJDatabase(db, *tables);
  }
  struct Case {
    const char* name;
    Operation run;
  } cases[] = {
      {"clean-up",
       [](RunState& s, InputFile& in, OutputFile& out) {
         CleanOptions o;
         CleanUpSequencesBatch(s, o, in, CleanOutputs{&out, &out, &out, nullptr}, Count);
       }},
      {"identification",
       [&](RunState& s, InputFile& in, OutputFile& out) {
         s.VTable = tables->VTable;
         s.VCount = tables->VCount;
         s.JTable = tables->JTable;
         s.JCount = tables->JCount;
         s.VSearchSpan = 180;
         s.JSearchSpan = 37;
         IdentifyCounters c;
         s.MenuKey = '2';
         if (PrimeFastaInput(s, in)) {
           IdentifyRecords(s, in, out, c, Count);
         }
       }},
      {"subset",
       [](RunState& s, InputFile& in, OutputFile& out) {
         ExtractSubsetBatch(s, in, out, SplitQuery("SIMUL"), Count);
       }},
      {"Excel table", [](RunState& s, InputFile& in,
                         OutputFile& out) { ExportExcelTableBatch(s, in, out, "B6", Count); }},
      {"VJ table",
       [](RunState& s, InputFile& in, OutputFile& out) { BuildVJTableBatch(s, in, out, Count); }},
      {"plain table",
       [](RunState& s, InputFile& in, OutputFile& out) { ExportPlainTableBatch(s, in, out); }},
      {"set file", [](RunState&, InputFile& in, OutputFile& out) { ExportSetFileBatch(in, out); }},
  };
  const std::string many = ManyRecords();
  const std::string one = OneLongRecord();
  const std::string tiny = TinyRecords();
  for (const Case& c : cases) {
    Expect((std::string(c.name) + ", tiny records").c_str(), tiny, c.run);
    Expect(c.name, many, c.run);
    Expect((std::string(c.name) + ", one long record").c_str(), one, c.run);
  }
}

TEST_F(SignalStopsRuns, PlainTableExportKeepsTheOldTable) {
  // Through the dialog: the export has no progress figure, so only the reads
  // and the close can see the signal.
  test::Rig rig("WORK");
  rig.s->WorkDir = "C:\\WORK\\";
  rig.dir.Write("WORK/ANNOT.FA", ManyRecords());
  rig.dir.Write("WORK/ANNOT.TXT", "old");
  rig.keys.Key('X').Enter().Enter().Enter();
  g_reads = 0;
  const HostIo io = SignalInFirstRead();
  int code = 0;
  try {
    HostIoOverride shim(io);
    test::RunMenuKey(rig);
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  rig.s->OutFile.Abandon();  // as the program's way out does
  EXPECT_EQ(code, 128 + SIGTERM);
  EXPECT_EQ(rig.dir.Read("WORK/ANNOT.TXT"), "old");
  EXPECT_EQ(rig.dir.List("WORK"), "ANNOT.FA ANNOT.TXT");
}

}  // namespace
}  // namespace norva
