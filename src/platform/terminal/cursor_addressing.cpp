#include "platform/terminal/cursor_addressing.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

namespace norva {

std::string WhyNoCursorAddressing() {
  int err = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) {
    return {};
  }
  // tigetstr gives (char*)-1 for a name that is no string capability.
  const char* cup = tigetstr(const_cast<char*>("cup"));
  const bool can = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  if (can) {
    return {};
  }
  const char* term = std::getenv("TERM");
  return std::string("this program needs a terminal with cursor addressing (TERM=") +
         (term != nullptr ? term : "") + " has none)";
}

}  // namespace norva
