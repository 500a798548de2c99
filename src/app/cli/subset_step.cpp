#include <string>

#include "app/cli/parallel_ops.h"
#include "app/cli/steps.h"
#include "subset/subset_batch.h"

namespace norva::cli {

void SubsetStep(BatchRun& run, const SubsetArgs& a) {
  RunState& s = run.State();
  s.MenuKey = '3';
  const SubsetQuery q = SplitQuery(a.query);
  // The dialog's echo of how the query was understood.
  run.Say("S1=" + q.S1.Str() + "  S2=" + q.S2.Str());

  BatchInput in;
  run.OpenInput(in, a.in, s.InFile);
  run.CreateOutput("subset", a.out, s.OutFile);
  auto bar = run.Progress("subset", in);
  const SubsetProgress progress = [&](int32_t n) { bar->Update(n); };
  const SubsetCounts c = run.Threads() == 1
                             ? ExtractSubsetBatch(s, s.InFile, s.OutFile, q, progress)
                             : SubsetParallel(s, s.InFile, s.OutFile, q, run.Shape(in), progress);
  bar->Clear();
  s.InFile.Close();
  s.OutFile.Close();

  run.ReportInput(in);
  run.Report().SetCount("subset", "read", c.ReadCount);
  run.Report().SetCount("subset", "written", c.WrittenCount);
  run.Say(std::to_string(c.ReadCount) + " sequences were analyzed from " + a.in);
  run.Say(std::to_string(c.WrittenCount) + " sequences were output to file " + a.out);
}

}  // namespace norva::cli
