// Any file loads as a V or a J database by the file rules, within the tables.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "reference/db_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/norva-db-fuzz-" + std::to_string(::getpid());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    return 0;
  }
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  auto s = std::make_unique<norva::RunState>();
  {
    norva::InputFile in;
    if (in.OpenHost(path, "FUZZ.VDB") != 0) {
      return 0;
    }
    norva::ReadVDatabase(in, *s);
  }
  {
    norva::InputFile in;
    if (in.OpenHost(path, "FUZZ.JDB") != 0) {
      return 0;
    }
    norva::ReadJDatabase(in, *s);
  }
  if (s->VCount < 0 || s->VCount > norva::kMaxVEntries || s->JCount < 0 ||
      s->JCount > norva::kMaxJEntries) {
    std::abort();
  }
  for (const norva::VEntry& e : s->VTable) {
    // A count of 0 or less reads no rows and is kept as read.
    if (e.SubfamilyCount > norva::kMaxSubfamilies) {
      std::abort();
    }
  }
  return 0;
}
