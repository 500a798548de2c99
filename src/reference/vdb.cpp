#include "reference/vdb.h"

namespace norva {

void LoadVDatabase(Machine& /*m*/, RunState& /*s*/) {}

}  // namespace norva
