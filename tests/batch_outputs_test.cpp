// The batch mode's outputs follow the same rules as the dialogs': a device is
// written in place, never replaced, and the error line names each path once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/batch_runner.h"
#include "support/harness.h"

namespace norva {
namespace {

TEST(BatchOutputs, DevicesAreWrittenInPlaceAndTheErrorLineNamesBothPaths) {
  test::ScratchDir d;
  d.Write("in.fa", test::Fixture("exports/ANNOT.FA"));
  ASSERT_EQ(::symlink("/dev/null", d.At("null.txt").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/full", d.At("full.txt").c_str()), 0);
  test::BatchResult r = test::RunNorva({"plain", "in.fa", "-o", "null.txt", "-q"}, d.Path());
  EXPECT_EQ(r.code, 0) << r.err;
  r = test::RunNorva({"plain", "in.fa", "-o", "full.txt", "-q"}, d.Path());
  EXPECT_EQ(r.code, 101);
  char* real = ::realpath(d.Path().c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string host = std::string(real) + "/full.txt";
  std::free(real);
  EXPECT_NE(r.err.find("Runtime error 101: disk write error: C:\\"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("FULL.TXT (" + host + ")\n"), std::string::npos) << r.err;
  for (const char* dev : {"/dev/null", "/dev/full"}) {
    struct stat st {};
    ASSERT_EQ(::stat(dev, &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << dev;
  }
  EXPECT_EQ(d.List(), "full.txt in.fa null.txt");
}

}  // namespace
}  // namespace norva
