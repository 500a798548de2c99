#include "app/cli/run_command.h"

namespace norva::cli {

void WriteRunExtras(BatchRun& /*run*/, const RunPaths& /*paths*/) {}

}  // namespace norva::cli
