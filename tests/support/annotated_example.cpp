#include "support/annotated_example.h"

#include <gtest/gtest.h>

#include "reference/db_files.h"
#include "shell/fasta.h"

namespace norva::test {

std::unique_ptr<RunState> StateWithShippedDatabase() {
  auto s = std::make_unique<RunState>();
  s->HeaderTemplate = kHeaderTemplate;
  s->VSearchSpan = 180;
  s->JSearchSpan = 37;
  s->CleanTrim = 25;
  s->ChainChoice = '1';
  InputFile v;
  InputFile j;
  EXPECT_EQ(v.OpenHost(SourceDir() + "/data/MMTRA.VDB", "MMTRA.VDB"), 0);
  EXPECT_EQ(j.OpenHost(SourceDir() + "/data/MMTRA.JDB", "MMTRA.JDB"), 0);
  ReadVDatabase(v, *s);
  ReadJDatabase(j, *s);
  s->VLoaded = s->JLoaded = true;
  return s;
}

std::string ShippedGeneTable() {
  return SourceDir() + "/data/MMTRA.GEN";
}

namespace {

std::unique_ptr<AnnotatedExample> Build() {
  auto e = std::make_unique<AnnotatedExample>();
  e->clean = e->dir.At("RUN1C.FA");
  e->annotated = e->dir.At("RUN1I.FA");
  auto s = StateWithShippedDatabase();

  s->MenuKey = '1';
  CleanOptions o;
  o.OriginName = "--------";
  o.HeaderTemplate = kHeaderTemplate;
  InputFile raw;
  EXPECT_EQ(raw.OpenHost(SourceDir() + "/examples/RUN1.FA", "RUN1.FA"), 0);
  OutputFile clean, shorts, longs;
  EXPECT_EQ(clean.CreateHost(e->clean, "RUN1C.FA"), 0);
  EXPECT_EQ(shorts.CreateHost(e->dir.At("ShortSeq.fa"), "SHORTSEQ.FA"), 0);
  EXPECT_EQ(longs.CreateHost(e->dir.At("LongSeq.fa"), "LONGSEQ.FA"), 0);
  e->clean_counts = CleanUpSequencesBatch(*s, o, raw, {&clean, &shorts, &longs, nullptr});
  clean.Close();
  shorts.Close();
  longs.Close();

  s->MenuKey = '2';
  s->OriginName = "--------";
  InputFile in;
  EXPECT_EQ(in.OpenHost(e->clean, "RUN1C.FA"), 0);
  OutputFile out;
  EXPECT_EQ(out.CreateHost(e->annotated, "RUN1I.FA"), 0);
  EXPECT_TRUE(PrimeFastaInput(*s, in));
  IdentifyRecords(*s, in, out, e->counters);
  out.Close();
  return e;
}

}  // namespace

const AnnotatedExample& Example() {
  static const std::unique_ptr<AnnotatedExample> example = Build();
  return *example;
}

}  // namespace norva::test

namespace norva::test {

std::vector<std::vector<std::string>> ReadTsv(const std::string& path) {
  const std::string text = ReadHostFile(path);
  std::vector<std::vector<std::string>> rows;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', from);
      fields.push_back(
          line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
      if (tab == std::string::npos) {
        break;
      }
      from = tab + 1;
    }
    rows.push_back(std::move(fields));
    at = end + 1;
  }
  return rows;
}

std::size_t Column(const std::vector<std::string>& title, std::string_view name) {
  for (std::size_t i = 0; i < title.size(); ++i) {
    if (title[i] == name) {
      return i;
    }
  }
  ADD_FAILURE() << "no column " << name;
  return 0;
}

}  // namespace norva::test
