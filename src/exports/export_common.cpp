#include "exports/export_common.h"

#include <charconv>

#include "exports/export_batch.h"

namespace norva {

Text255 TableNameFor(std::string_view InputName) {
  const std::size_t dot = InputName.find('.');
  Text255 name(dot == std::string_view::npos ? std::string_view() : InputName.substr(0, dot + 1));
  name.Append("TXT");
  return name;
}

Text255 SetNameFor(std::string_view InputName) {
  Text255 name(InputName.substr(0, InputName.size() >= 3 ? InputName.size() - 3 : 0));
  name.Append(".SET");
  return name;
}

namespace exports {

std::string_view Decimal(int32_t value, char (&buf)[12]) {
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;  // 12 characters hold every 32-bit value
  return {buf, static_cast<std::size_t>(end - buf)};
}

void WriteDecimal(OutputFile& out, int32_t value) {
  char buf[12];
  out.Write(Decimal(value, buf));
}

}  // namespace exports
}  // namespace norva
