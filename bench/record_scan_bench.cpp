// The per-record kernels of the clean-up, the subset and the Excel table, each
// form side by side: the exact term test (the plain FindApprox with no
// mismatch, the portable scan, the AVX2 scan), the reverse complement and the
// quote test, on 1,024 random 360-base records in memory.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "exports/csv_quotes.h"
#include "shell/cpu_avx2.h"
#include "shell/exact_bases.h"
#include "shell/reverse_complement.h"
#include "shell/sequence.h"

namespace {

constexpr std::size_t kRecords = 1024;
constexpr std::size_t kLength = 360;

// Each record after a filler byte, so that position 1 is its first base.
const std::vector<std::string>& Records() {
  static const std::vector<std::string> records = [] {
    std::mt19937 rng(360);
    std::vector<std::string> r(kRecords, std::string(kLength + 1, 'A'));
    for (std::string& rec : r) {
      for (std::size_t i = 1; i <= kLength; ++i) {
        rec[i] = "ACGT"[rng() % 4];
      }
    }
    return r;
  }();
  return records;
}

const auto* Bases(const std::string& rec) {
  return reinterpret_cast<const uint8_t*>(rec.data()) + 1;
}

// Skips a benchmark of an AVX2 form on a processor without AVX2.
bool SkippedWithoutAvx2(benchmark::State& state, bool avx2_form) {
  if (avx2_form && !norva::HasAvx2()) {
    state.SkipWithError("no AVX2");
    return true;
  }
  return false;
}

using Contains = bool (*)(const uint8_t*, std::size_t, std::string_view);

bool PlainContains(const uint8_t* bases, std::size_t n, std::string_view term) {
  return norva::FindApproxIn(bases - 1, static_cast<int32_t>(n), 1, static_cast<int32_t>(n), term,
                             0) != 0;
}

void TermTest(benchmark::State& state, Contains contains, std::string_view term) {
  if (SkippedWithoutAvx2(state, contains == &norva::exact_bases::ContainsAvx2)) {
    return;
  }
  const auto& records = Records();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& rec = records[i++ % kRecords];
    benchmark::DoNotOptimize(contains(Bases(rec), kLength, term));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(TermTest, site_plain, &PlainContains, "GGATCC");
BENCHMARK_CAPTURE(TermTest, site_portable, &norva::exact_bases::ContainsPortable, "GGATCC");
BENCHMARK_CAPTURE(TermTest, site_avx2, &norva::exact_bases::ContainsAvx2, "GGATCC");
BENCHMARK_CAPTURE(TermTest, adapter_plain, &PlainContains, "AGATCGGAAGAGC");
BENCHMARK_CAPTURE(TermTest, adapter_portable, &norva::exact_bases::ContainsPortable,
                  "AGATCGGAAGAGC");
BENCHMARK_CAPTURE(TermTest, adapter_avx2, &norva::exact_bases::ContainsAvx2, "AGATCGGAAGAGC");

void Turn(benchmark::State& state, void (*turn)(uint8_t*, std::size_t)) {
  if (SkippedWithoutAvx2(state, turn == &norva::reverse_complement::Avx2)) {
    return;
  }
  std::vector<std::string> records = Records();
  std::size_t i = 0;
  for (auto _ : state) {
    std::string& rec = records[i++ % kRecords];
    turn(reinterpret_cast<uint8_t*>(rec.data()) + 1, kLength);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(Turn, portable, &norva::reverse_complement::Portable);
BENCHMARK_CAPTURE(Turn, avx2, &norva::reverse_complement::Avx2);

void Quotes(benchmark::State& state, bool (*needs)(std::string_view)) {
  if (SkippedWithoutAvx2(state, needs == &norva::csv_quotes::Avx2)) {
    return;
  }
  const auto& records = Records();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& rec = records[i++ % kRecords];
    benchmark::DoNotOptimize(needs(std::string_view(rec).substr(1)));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(Quotes, portable, &norva::csv_quotes::Portable);
BENCHMARK_CAPTURE(Quotes, avx2, &norva::csv_quotes::Avx2);

}  // namespace
