#include "exports/set_file.h"

namespace norva {

void ExportSetFile(Machine& /*m*/, RunState& /*s*/) {}

}  // namespace norva
