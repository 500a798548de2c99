#include "shell/exact_bases.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "shell/cpu_avx2.h"
#include "shell/sequence.h"

namespace norva {
namespace {

const auto* Bytes(std::string_view s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

// The plain answer: the motif search with no mismatch over the whole record.
bool PlainContains(std::string_view record, std::string_view term) {
  const std::string padded = "\x01" + std::string(record);  // bases from position 1
  return FindApproxIn(Bytes(padded), static_cast<int32_t>(record.size()), 1,
                      static_cast<int32_t>(record.size()), term, 0) != 0;
}

// Every scan there is on this machine, each with its name.
template <class Check>
void ForEachScan(Check check) {
  check("portable", &exact_bases::ContainsPortable);
  if (HasAvx2()) {
    check("avx2", &exact_bases::ContainsAvx2);
  }
  check("chosen", &ContainsBases);
}

TEST(ExactBases, Cases) {
  const std::string a40(40, 'A');
  struct Case {
    std::string record;
    std::string term;
    bool want;
  } cases[] = {
      {"", "", true},
      {"ACGT", "", true},
      {"", "A", false},
      {"ACG", "ACGT", false},  // longer than the record
      {"ACGT", "ACGT", true},
      {"acgt", "ACGT", true},
      {"ACGT", "acgt", true},
      {"aCgTnN", "CGTN", true},
      {"A@C[", "a`", false},  // only letters have a case
      {"A@C[", "c{", false},
      {"A@C[", "a@c[", true},
      {"GGATC" + a40, "GGATCC", false},
      {a40 + "GGATCC", "GGATCC", true},                 // the very last start
      {"GGATCC" + a40, "GGATCC", true},                 // the first
      {a40 + "GGATC", "GGATCC", false},                 // cut by the end
      {a40 + "AGATCGGAAGAGT", "AGATCGGAAGAGC", false},  // first, last and the two between match
      {a40 + "AGATCGGTAGAGC" + a40, "AGATCGGAAGAGC", false},
      {a40 + "agatcggaagagc" + a40, "AGATCGGAAGAGC", true},
      {std::string(31, 'C') + "T", "T", true},  // 32 starts, the hit in the last
      {std::string(32, 'C') + "T", "T", true},  // 33: the tail block
      {std::string(63, 'C') + "T", "T", true},
      {std::string(64, 'C') + "TA", "TA", true},
      {std::string(100, 'C') + std::string(1, '\0'), std::string(1, '\0'), true},
      {std::string(100, 'C'), std::string(1, '\0'), false},
      {std::string(200, 'N') + "\xff\x80", "\xff\x80", true},
      {std::string(200, 'N') + "\xdf\x80", "\xff\x80", false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(PlainContains(c.record, c.term), c.want) << c.term << " in " << c.record;
    ForEachScan([&](const char* name, auto scan) {
      EXPECT_EQ(scan(Bytes(c.record), c.record.size(), c.term), c.want)
          << name << ": " << c.term << " in " << c.record;
    });
  }
}

// Random records of every length across the 16- and 32-start blocks and the
// last starts, and terms cut from them (case flipped, one byte changed) or
// made up, each scan against the plain search.
TEST(ExactBases, ScansAgreeWithThePlainSearchOnRandomRecords) {
  std::mt19937 rng(19);
  using namespace std::string_literals;
  const std::string alphabets[] = {"ACGT", "ACac", "AAAAAAAC", "ACGTacgtNn,\x00\xff@`[{"s};
  int found = 0;
  int missed = 0;
  for (const std::string& alphabet : alphabets) {
    for (std::size_t len = 0; len <= 300; ++len) {
      std::string record(len, 'A');
      for (char& c : record) {
        c = alphabet[rng() % alphabet.size()];
      }
      for (int round = 0; round < 12; ++round) {
        std::string term;
        const std::size_t L = rng() % 41;
        if (round % 3 != 2 && L <= len) {
          term = record.substr(rng() % (len - L + 1), L);
          for (char& c : term) {
            if (rng() % 4 == 0 && c >= 'A' && c <= 'z') {
              c = static_cast<char>(c ^ 0x20);
            }
          }
          if (round % 3 == 1 && L > 0) {
            term[rng() % L] = alphabet[rng() % alphabet.size()];
          }
        } else {
          for (std::size_t k = 0; k < L % 8; ++k) {
            term += alphabet[rng() % alphabet.size()];
          }
        }
        const bool want = PlainContains(record, term);
        (want ? found : missed)++;
        ForEachScan([&](const char* name, auto scan) {
          ASSERT_EQ(scan(Bytes(record), record.size(), term), want)
              << name << ": " << term << " in " << record;
        });
      }
    }
  }
  EXPECT_GT(found, 100);
  EXPECT_GT(missed, 100);
}

}  // namespace
}  // namespace norva
