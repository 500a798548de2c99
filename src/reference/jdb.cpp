#include "reference/jdb.h"

namespace norva {

void LoadJDatabase(Machine& /*m*/, RunState& /*s*/) {}

}  // namespace norva
