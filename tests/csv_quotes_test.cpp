#include "exports/csv_quotes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "shell/cpu_avx2.h"

namespace norva {
namespace {

bool PlainNeedsQuotes(const std::string& text) {
  return text.find_first_of(std::string(",\"\r\n")) != std::string::npos;
}

// Texts of every length across the 16- and 32-byte blocks, mostly bases or
// bytes near the four (all below '-': '+', '-', '!', '#', 0x0b, 0x0c, and
// bytes past 0x7f), with one of the four planted anywhere or none: each scan
// against the plain one.
TEST(CsvQuotes, EveryScanAgreesWithThePlainOne) {
  std::mt19937 rng(11);
  const std::string near = std::string("ACGT+-!#\x0b\x0c\x80\xff \t|") + std::string(1, '\0');
  const std::string four = ",\"\r\n";
  struct Scan {
    const char* name;
    bool (*needs)(std::string_view);
  };
  std::vector<Scan> scans = {{"portable", &csv_quotes::Portable}, {"chosen", &NeedsQuotes}};
  if (HasAvx2()) {
    scans.push_back({"avx2", &csv_quotes::Avx2});
  }
  for (std::size_t len = 0; len <= 200; ++len) {
    for (int round = 0; round < 6; ++round) {
      std::string text(len, 'A');
      for (char& c : text) {
        c = round % 2 == 0 ? "ACGT"[rng() % 4] : near[rng() % near.size()];
      }
      if (round >= 2 && len > 0) {
        text[rng() % len] = four[rng() % four.size()];
      }
      const bool want = PlainNeedsQuotes(text);
      for (const Scan& s : scans) {
        ASSERT_EQ(s.needs(text), want) << s.name << " length " << len << ": " << text;
      }
    }
  }
}

}  // namespace
}  // namespace norva
