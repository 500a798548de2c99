#pragma once
// The prompts every screen shares: the waits for a key and the progress
// figure of a record loop.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "platform/machine.h"
#include "shell/run_state.h"

namespace norva {

// Reads keys until one of `accepted` comes and gives it; every other key is
// ignored.
char ReadKeyAmong(Machine& m, std::initializer_list<char> accepted);

// Reads keys into LastKey until Enter comes.
void WaitForEnter(Machine& m, RunState& s);
// Reads keys into LastKey until Enter or Esc comes, with no prompt line.
void WaitForEnterOrEscKey(Machine& m, RunState& s);
// Writes the prompt line, then waits for Enter or Esc and stores it in `key`.
void WaitEnterOrEsc(Machine& m, char& key);
// Writes `prompt` before every key it reads into LastKey, until Enter or Esc
// comes; true for Enter.
bool AskEnterOrEsc(Machine& m, RunState& s, std::string_view prompt);
// Reads one key, whatever it is, into LastKey.
void WaitForAnyKey(Machine& m, RunState& s);

// Where a progress figure goes: the cursor just after its label.
class ProgressSpot {
 public:
  ProgressSpot(Machine& m, int width) : m_(m), col_(m.WhereX()), row_(m.WhereY()), width_(width) {}
  // `count` right-aligned in the field's width at the remembered place.
  void Show(int32_t count);

 private:
  Machine& m_;
  int col_;
  int row_;
  int width_;
};

}  // namespace norva
