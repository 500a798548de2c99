// The motif search kernel: the plain FindApprox against the bit-plane search,
// on the two searches that dominate identification (a 13-base J motif with
// one mismatch over the last 41 starts, a 12-base V motif exactly over the
// last 180), and the cost of building the planes for a record.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "identify/motif_search.h"
#include "shell/sequence.h"

namespace {

struct Data {
  Data() : s(std::make_unique<norva::RunState>()) {
    std::mt19937 rng(99);
    std::string read(350, 'A');
    for (char& c : read) {
      c = "ACGT"[rng() % 4];
    }
    s->SeqBuf.Put(1, read.data(), 350);
    s->SeqLen = 350;
    for (int i = 0; i < 40; ++i) {
      std::string m(13, 'A');
      for (char& c : m) {
        c = "ACGT"[rng() % 4];
      }
      motifs.push_back(m);
    }
    for (const std::string& m : motifs) {
      j_packed.emplace_back(m);
      v_packed.emplace_back(std::string_view(m).substr(0, 12));
    }
    planes.Load(*s);
  }
  std::unique_ptr<norva::RunState> s;
  std::vector<std::string> motifs;
  std::vector<norva::PackedMotif> j_packed;
  std::vector<norva::PackedMotif> v_packed;
  norva::BasePlanes planes;
};

Data& Shared() {
  static Data d;
  return d;
}

// Every motif of the table tried once (none hits: the worst case of a pass).
void BM_JPassPlain(benchmark::State& state) {
  Data& d = Shared();
  for (auto _ : state) {
    for (const std::string& m : d.motifs) {
      benchmark::DoNotOptimize(norva::FindApprox(*d.s, 310, 350, m, 1));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(d.motifs.size()));
}
BENCHMARK(BM_JPassPlain);

void BM_JPassPlanes(benchmark::State& state) {
  Data& d = Shared();
  for (auto _ : state) {
    for (const norva::PackedMotif& m : d.j_packed) {
      benchmark::DoNotOptimize(d.planes.Find(310, 350, m, 1));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(d.j_packed.size()));
}
BENCHMARK(BM_JPassPlanes);

void BM_VPassPlain(benchmark::State& state) {
  Data& d = Shared();
  for (auto _ : state) {
    for (const norva::PackedMotif& m : d.v_packed) {
      benchmark::DoNotOptimize(norva::FindApprox(*d.s, 171, 350, m.Text, 0));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(d.v_packed.size()));
}
BENCHMARK(BM_VPassPlain);

void BM_VPassPlanes(benchmark::State& state) {
  Data& d = Shared();
  for (auto _ : state) {
    for (const norva::PackedMotif& m : d.v_packed) {
      benchmark::DoNotOptimize(d.planes.Find(171, 350, m, 0));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(d.v_packed.size()));
}
BENCHMARK(BM_VPassPlanes);

void BM_LoadPlanes(benchmark::State& state) {
  Data& d = Shared();
  for (auto _ : state) {
    d.planes.Load(*d.s);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LoadPlanes);

}  // namespace
