#pragma once
// The batch front door: `norva COMMAND ...` runs one operation over files,
// with options in place of the dialogs' answers, and returns an exit code
// scripts can trust (0 done, 2 usage, a DOS error number for a file error,
// 128 + the signal when one ended the run).

namespace norva::cli {

int RunCommandLine(int argc, char** argv);

}  // namespace norva::cli
