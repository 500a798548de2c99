/*
 * Blocks until a wanted key arrives and redraws a running count at a fixed screen position. The
 * waits that accept only certain keys without repeating a prompt share one read loop; the callers
 * differ in which keys they allow and where the key is kept.
 */
#include "shell/prompts.h"

#include <charconv>
#include <string_view>

#include "platform/keyboard.h"

namespace norva {

namespace {

constexpr const char* kEnterOrEsc = "Press <Enter> to continue or <Esc> to return to Main menu.";
constexpr char kEnter = static_cast<char>(keys::kEnter);

}  // namespace

char ReadKeyAmong(Machine& m, std::initializer_list<char> accepted) {
  for (;;) {
    const char key = static_cast<char>(m.ReadKey());
    for (const char a : accepted) {
      if (key == a) {
        return key;
      }
    }
  }
}

void WaitForEnter(Machine& m, RunState& s) {
  s.LastKey = ReadKeyAmong(m, {kEnter});
}

void WaitForEnterOrEscKey(Machine& m, RunState& s) {
  s.LastKey = ReadKeyAmong(m, {kEnter, kEscKey});
}

void WaitEnterOrEsc(Machine& m, char& key) {
  m.WriteLn(kEnterOrEsc);
  key = ReadKeyAmong(m, {kEnter, kEscKey});
}

bool AskEnterOrEsc(Machine& m, RunState& s, std::string_view prompt) {
  do {
    m.WriteLn(prompt);
    s.LastKey = static_cast<char>(m.ReadKey());
  } while (s.LastKey != kEnter && s.LastKey != kEscKey);
  return s.LastKey == kEnter;
}

void WaitForAnyKey(Machine& m, RunState& s) {
  s.LastKey = static_cast<char>(m.ReadKey());
}

void ProgressSpot::Show(int32_t count) {
  char buf[12];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, count);
  (void)ec;  // 12 characters hold every 32-bit value
  const std::string_view digits(buf, static_cast<std::size_t>(end - buf));
  m_.GotoXY(col_, row_);
  // Leading spaces hold the last digit in one column: 1000 in a width of 7 is three spaces, then
  // four digits. A count wider than the field gets no padding and runs on to the right.
  for (int i = static_cast<int>(digits.size()); i < width_; ++i) {
    m_.Write(" ");
  }
  m_.Write(digits);
  m_.Progress();
}

}  // namespace norva
