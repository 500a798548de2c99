/*
 * Builds the output names and decimal numbers the exports share, and shows the closing lines that
 * wait for a key before the screen is cleared.
 */
#include "exports/export_common.h"

#include <charconv>

#include "exports/export_batch.h"
#include "shell/prompts.h"

namespace norva {

Text255 TableNameFor(std::string_view InputName) {
  // The first dot decides, not the last: A.B.FA gives A.TXT.
  const std::size_t dot = InputName.find('.');
  Text255 name(dot == std::string_view::npos ? std::string_view() : InputName.substr(0, dot + 1));
  name.Append("TXT");
  return name;
}

Text255 SetNameFor(std::string_view InputName) {
  // A name of fewer than three characters gives just .SET.
  Text255 name(InputName.substr(0, InputName.size() >= 3 ? InputName.size() - 3 : 0));
  name.Append(".SET");
  return name;
}

namespace exports {

// The returned view points into buf, so buf must outlive it.
std::string_view Decimal(int32_t value, char (&buf)[12]) {
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;  // 12 characters hold every 32-bit value
  return {buf, static_cast<std::size_t>(end - buf)};
}

void WriteDecimal(OutputFile& out, int32_t value) {
  char buf[12];
  out.Write(Decimal(value, buf));
}

void ShowDataSummary(Machine& m, RunState& s, int32_t count) {
  char buf[12];
  m.Write(Decimal(count, buf));
  m.Write("Sequences have been analyzed from file");
  m.WriteLn(s.InputName);
  m.Write("Your data have been output to file: ");
  m.WriteLn(s.OutputName);
  WaitEnterOrEsc(m, s.LastKey);
  m.ClrScr();
}

}  // namespace exports
}  // namespace norva
