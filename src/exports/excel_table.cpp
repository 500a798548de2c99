#include "exports/excel_table.h"

namespace norva {

void ExportExcelTable(Machine& /*m*/, RunState& /*s*/) {}

}  // namespace norva
