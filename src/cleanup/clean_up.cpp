#include "cleanup/clean_up.h"

namespace norva {

void CleanUpSequences(Machine& /*m*/, RunState& /*s*/) {}

}  // namespace norva
