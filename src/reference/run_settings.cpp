#include "reference/run_settings.h"

namespace norva {

void AskWorkDir(Machine& /*m*/, RunState& /*s*/) {}

void AskChain(Machine& /*m*/, RunState& s) {
  s.ChainChoice = '1';
  s.VSearchSpan = 180;
  s.JSearchSpan = 37;
  s.CleanTrim = 25;
}

void AskMouseStrain(Machine& /*m*/, RunState& s) { s.MouseStrain = "Unknown"; }

void AskOriginField(Machine& /*m*/, RunState& /*s*/, std::string_view /*Current*/,
                    ShortString<8>& Result) {
  Result = "--------";
}

}  // namespace norva
