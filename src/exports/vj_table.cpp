#include "exports/vj_table.h"

namespace norva {

void BuildVJTable(Machine& /*m*/, RunState& /*s*/) {}

}  // namespace norva
