/*
 * Decodes one UTF-8 character: Decode gets the length and first bits from LeadLength, adds the
 * continuation bytes and lets IsValid judge the result.
 */
#include "platform/utf8.h"

namespace norva::utf8 {

int LeadLength(uint8_t lead, char32_t& bits) {
  if (lead < 0x80) {
    bits = lead;
    return 1;
  }
  // C0 and C1 could start only overlong forms, so they fall through to 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    bits = lead & 0x1F;
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    bits = lead & 0x0F;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    bits = lead & 0x07;
    return 4;
  }
  return 0;
}

bool IsValid(char32_t cp, int length) {
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  return length >= 1 && length <= 4 && cp >= kMin[length] && cp <= 0x10FFFF &&
         !(cp >= 0xD800 && cp <= 0xDFFF);
}

int Decode(std::string_view s, std::size_t at, char32_t& cp) {
  const int length = LeadLength(static_cast<uint8_t>(s[at]), cp);
  if (length == 0 || s.size() - at < static_cast<std::size_t>(length)) {
    return 0;
  }
  for (int k = 1; k < length; ++k) {
    const auto b = static_cast<uint8_t>(s[at + static_cast<std::size_t>(k)]);
    if (!IsContinuation(b)) {
      return 0;
    }
    // Each byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  return IsValid(cp, length) ? length : 0;
}

}  // namespace norva::utf8
