#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos_fs_names.h"

namespace norva {
namespace {

TEST(Utf8, OneStrictRule) {
  struct Case {
    std::string text;
    int length;  // 0: ill-formed
    char32_t cp;
  } cases[] = {
      {"A", 1, U'A'},
      {"\xc3\xa9", 2, 0xE9},
      {"\xe2\x94\x80", 3, 0x2500},
      {"\xf0\x9f\x98\x80", 4, 0x1F600},
      {"\xc0\x80", 0, 0},          // overlong NUL
      {"\xe0\x83\xa9", 0, 0},      // overlong e-acute
      {"\xed\xa0\x80", 0, 0},      // a surrogate
      {"\xf4\x90\x80\x80", 0, 0},  // above U+10FFFF
      {"\xf8\x88\x80\x80\x80", 0, 0},
      {"\x80", 0, 0},  // a continuation byte alone
      {"\xc3", 0, 0},  // cut short
      {"\xc3"
       "A",
       0, 0},
  };
  for (const Case& c : cases) {
    char32_t cp = 0;
    const int length = utf8::Decode(c.text, 0, cp);
    EXPECT_EQ(length, c.length) << c.text;
    if (c.length != 0) {
      EXPECT_EQ(cp, c.cp) << c.text;
    }
  }
}

TEST(Utf8, HostNamesThatAreNotWellFormedHaveNoDosForm) {
  std::string form;
  EXPECT_TRUE(dosname::HostToDosForm("caf\xc3\xa9.fa", form));
  EXPECT_EQ(form, "caf\x82.fa");
  // The overlong spelling of the same letter is not taken for it.
  EXPECT_FALSE(dosname::HostToDosForm("caf\xe0\x83\xa9.fa", form));
}

}  // namespace
}  // namespace norva
