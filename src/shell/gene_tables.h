#pragma once
// The V and J gene tables, loaded once at start-up from the .VDB and .JDB files.

#include <array>
#include <cstdint>

#include "platform/short_string.h"

namespace norva {

constexpr int kMaxVEntries = 40;
constexpr int kMaxSubfamilies = 11;
constexpr int kMaxJEntries = 50;

struct VEntry {
  ShortString<10> VName;
  ShortString<12> VMotif;
  int16_t VMotifOffset = 0;
  ShortString<12> VAltMotif;
  int16_t VAltMotifOffset = 0;
  ShortString<8> Cdr3StartMotif;
  ShortString<8> Cdr3StartAltMotif;
  int16_t Cdr3StartOffset = 0;
  int16_t SubfamilyCount = 0;
  // Row k is at index k - 1.
  std::array<ShortString<4>, kMaxSubfamilies> SubfamilySuffix{};
  std::array<ShortString<11>, kMaxSubfamilies> SubfamilyMotif1{};
  std::array<ShortString<11>, kMaxSubfamilies> SubfamilyMotif2{};
};

struct JEntry {
  ShortString<8> JName;
  ShortString<13> JMotif;
  int16_t JMotifOffset = 0;
  ShortString<13> JAltMotif;
  int16_t JAltMotifOffset = 0;
  ShortString<9> Cdr3EndMotif;
};

}  // namespace norva
