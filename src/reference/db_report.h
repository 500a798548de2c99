#pragma once
// The one notice a loader shows when its file held more than the table has
// room for.

#include "platform/machine.h"
#include "reference/db_files.h"

namespace norva {

// Writes nothing for a file that fitted. Otherwise writes what was left out
// and waits for Enter, so the notice is read before the next screen.
void ReportDbExcess(Machine& m, char gene, const DbReadResult& r, int capacity);

}  // namespace norva
