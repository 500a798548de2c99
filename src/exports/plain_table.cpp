#include "exports/plain_table.h"

namespace norva {

void ExportPlainTable(Machine& /*m*/, RunState& /*s*/) {}

}  // namespace norva
