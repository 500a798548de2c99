// norva: the VDJ sequence analysis program in a terminal.

#include <cstdio>
#include <memory>

#include "platform/dos_fs.h"
#include "platform/io_error.h"
#include "platform/machine.h"
#include "platform/terminal/terminal.h"
#include "shell/run_state.h"
#include "shell/startup.h"

int main() {
  std::unique_ptr<norva::Backend> backend = norva::MakeTerminalBackend();
  norva::DosFs fs("/");
  int code = 0;
  std::string message;
  {
    norva::Machine machine(*backend, fs);
    auto state = std::make_unique<norva::RunState>();
    try {
      code = norva::RunProgram(machine, *state);
    } catch (const norva::ProgramExit& e) {
      code = e.code;
      message = e.message;
    }
    // The state's open files are closed (and unfinished outputs removed) here.
  }
  backend->Restore();
  if (!message.empty()) {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
  return code;
}
