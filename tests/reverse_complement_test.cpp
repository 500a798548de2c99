#include "shell/reverse_complement.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "shell/cpu_avx2.h"

namespace norva {
namespace {

std::string BaseByBase(const std::string& in) {
  const std::string from = "ACGTacgt";
  const std::string to = "TGCAtgca";
  std::string out(in.rbegin(), in.rend());
  for (char& c : out) {
    const std::size_t at = from.find(c);
    c = at == std::string::npos ? c : to[at];
  }
  return out;
}

// Every length across the 32- and 16-byte blocks from both ends and the middle
// left to the table, bytes of every value (the letters that differ from a base
// only in one bit among them), each form against the base-by-base turn; the
// bytes around the run stay untouched.
TEST(ReverseComplementBases, EveryFormSameAsBaseByBase) {
  std::mt19937 rng(16);
  const std::string near_bases = "ACGTacgtNnEeQqUuaa\x01\xc1\xe1\x81";
  struct Form {
    const char* name;
    void (*turn)(uint8_t*, std::size_t);
  };
  std::vector<Form> forms = {{"portable", &reverse_complement::Portable},
                             {"chosen", &ReverseComplementBases}};
  if (HasAvx2()) {
    forms.push_back({"avx2", &reverse_complement::Avx2});
  }
  for (std::size_t len = 0; len <= 300; ++len) {
    for (int round = 0; round < 3; ++round) {
      std::string seq(len, 'A');
      for (char& c : seq) {
        c = round == 0 ? static_cast<char>(rng() % 256) : near_bases[rng() % near_bases.size()];
      }
      const std::string want = "<" + BaseByBase(seq) + ">";
      for (const Form& f : forms) {
        std::string got = "<" + seq + ">";
        f.turn(reinterpret_cast<uint8_t*>(got.data() + 1), len);
        ASSERT_EQ(got, want) << f.name << " length " << len;
      }
    }
  }
}

}  // namespace
}  // namespace norva
