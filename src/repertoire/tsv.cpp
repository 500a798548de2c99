#include "repertoire/tsv.h"

#include <charconv>

namespace norva::repertoire {

void WriteTsvValue(OutputFile& out, std::string_view value) {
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
