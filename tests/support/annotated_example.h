#pragma once
// examples/RUN1.FA cleaned and identified with the shipped database, once per
// test process: the input the repertoire outputs are checked on.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/clean_batch.h"
#include "identify/identify_batch.h"
#include "shell/run_state.h"
#include "support/harness.h"

namespace norva::test {

struct AnnotatedExample {
  ScratchDir dir;
  std::string clean;      // host path of the clean file
  std::string annotated;  // host path of the identified file
  CleanCounts clean_counts;
  IdentifyCounters counters;
};

const AnnotatedExample& Example();

// A record state for chain 1 with the shipped database loaded.
std::unique_ptr<RunState> StateWithShippedDatabase();
// The shipped gene table.
std::string ShippedGeneTable();

}  // namespace norva::test

namespace norva::test {

// A tab-separated file as rows of fields (LF or CR LF line ends).
std::vector<std::vector<std::string>> ReadTsv(const std::string& path);
// The column of `name` in a title row; fails the test when missing.
std::size_t Column(const std::vector<std::string>& title, std::string_view name);

}  // namespace norva::test
