#include "repertoire/tsv.h"

#include <charconv>

namespace norva::repertoire {

void WriteTsvValue(OutputFile& out, std::string_view value) {
  // One pass the compiler can vectorise: anything from tab to CR is a
  // candidate, and only then is the value taken apart.
  bool suspect = false;
  for (char c : value) {
    suspect |= static_cast<unsigned char>(static_cast<unsigned char>(c) - '\t') <= '\r' - '\t';
  }
  if (!suspect) {
    out.Write(value);
    return;
  }
  constexpr std::string_view kBreaks("\t\r\n", 3);
  std::size_t from = 0;
  for (std::size_t at = value.find_first_of(kBreaks); at != std::string_view::npos;
       at = value.find_first_of(kBreaks, from)) {
    out.Write(value.substr(from, at - from));
    out.Write(' ');
    from = at + 1;
  }
  out.Write(value.substr(from));
}

void WriteTsvNumber(OutputFile& out, int64_t value) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.Write(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

}  // namespace norva::repertoire
