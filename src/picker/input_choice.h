#pragma once
// The question an operation on a FASTA file opens with: which file to read.

#include "platform/machine.h"
#include "shell/run_state.h"

namespace norva {

// Writes the prompt, waits for Enter, lets the user choose a directory from
// the working directory (into OpDir) and a *.FA file there (into InputName),
// and opens it into InFile. False, with nothing open, when no file was chosen.
bool OpenChosenFasta(Machine& m, RunState& s);
// The same in the current directory: no directory is asked for, and the
// name alone is opened.
bool OpenChosenFastaHere(Machine& m, RunState& s);

}  // namespace norva
