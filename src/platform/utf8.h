#pragma once
// UTF-8 as the host's names and a terminal's keys arrive in it, by the one
// strict rule: no overlong forms, no surrogates, nothing above U+10FFFF.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace norva::utf8 {

// The length of the character a byte starts (1 for ASCII, 2 to 4), and the
// bits it carries; 0 for a byte that never starts one.
int LeadLength(uint8_t lead, char32_t& bits);
// Whether a character of `length` bytes may decode to `cp`.
bool IsValid(char32_t cp, int length);
// Whether a byte continues a character.
constexpr bool IsContinuation(uint8_t b) {
  return (b & 0xC0) == 0x80;
}
// Decodes the character at s[at]: its length, or 0 when it is ill-formed or
// cut short.
int Decode(std::string_view s, std::size_t at, char32_t& cp);

}  // namespace norva::utf8
