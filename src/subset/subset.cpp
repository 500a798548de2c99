#include "subset/subset.h"

namespace norva {

void ExtractSubset(Machine& /*m*/, RunState& /*s*/) {}

}  // namespace norva
