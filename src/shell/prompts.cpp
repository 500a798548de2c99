#include "shell/prompts.h"

#include <charconv>
#include <string_view>

#include "platform/keyboard.h"

namespace norva {

namespace {

constexpr const char* kEnterOrEsc = "Press <Enter> to continue or <Esc> to return to Main menu.";

}  // namespace

void WaitForEnter(Machine& m, RunState& s) {
  do {
    s.LastKey = static_cast<char>(m.ReadKey());
  } while (s.LastKey != keys::kEnter);
}

void WaitForEnterOrEscKey(Machine& m, RunState& s) {
  do {
    s.LastKey = static_cast<char>(m.ReadKey());
  } while (s.LastKey != keys::kEnter && s.LastKey != kEscKey);
}

void WaitEnterOrEsc(Machine& m, char& key) {
  m.WriteLn(kEnterOrEsc);
  do {
    key = static_cast<char>(m.ReadKey());
  } while (key != keys::kEnter && key != kEscKey);
}

void ProgressSpot::Show(int32_t count) {
  char buf[12];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, count);
  (void)ec;  // 12 characters hold every 32-bit value
  const std::string_view digits(buf, static_cast<std::size_t>(end - buf));
  m_.GotoXY(col_, row_);
  for (int i = static_cast<int>(digits.size()); i < width_; ++i) {
    m_.Write(" ");
  }
  m_.Write(digits);
  m_.Progress();
}

}  // namespace norva
