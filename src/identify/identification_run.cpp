#include "identify/identification_run.h"

namespace norva {

void RunIdentification(Machine& /*m*/, RunState& /*s*/) {}

}  // namespace norva
