#include "shell/integer_line.h"

#include <gtest/gtest.h>

#include <string>

namespace norva {
namespace {

TEST(IntegerLine, SignDigitsAndLeadingSpacesOnly) {
  struct Case {
    std::string line;
    int16_t want;
  } cases[] = {
      {"5", 5},
      {"03", 3},  // the gene numbers of a header are two wide
      {" 7", 7},
      {"3 ", 0},
      {"No", 0},
      {"+5", 5},
      {"007", 7},
      {"-3", -3},
      {" -3", -3},
      {"   42", 42},
      {"12 ", 0},
      {"- 3", 0},
      {"", 0},
      {"-", 0},
      {"+", 0},
      {"  ", 0},
      {"\t5", 0},
      {"5\t", 0},
      {"1e3", 0},
      {"0x10", 0},
      {"++5", 0},
      {"5-", 0},
      {"32767", 32767},
      {"-32768", -32768},
      {"32768", 0},
      {"-32769", 0},
      {"99999999999999999999", 0},
      {"0000000000000000000012", 12},
      {std::string("1\0", 2), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadIntegerLine(c.line), c.want) << '"' << c.line << '"';
  }
}

}  // namespace
}  // namespace norva
