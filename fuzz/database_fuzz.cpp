// Any file loads as a V or a J database by the file rules, within the tables.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/byte_source.h"
#include "reference/db_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  auto s = std::make_unique<norva::RunState>();
  {
    norva::InputFile in;
    in.Open(std::make_unique<norva::MemorySource>(bytes), "FUZZ.VDB");
    norva::ReadVDatabase(in, *s);
  }
  {
    norva::InputFile in;
    in.Open(std::make_unique<norva::MemorySource>(bytes), "FUZZ.JDB");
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
