// Any file reads as FASTA records in both modes without reading outside the
// buffer, and the filler after every record stays 0.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "shell/fasta.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/norva-fasta-fuzz-" + std::to_string(::getpid());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    return 0;
  }
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  for (char mode : {'1', '2'}) {
    auto s = std::make_unique<norva::RunState>();
    s->MenuKey = mode;
    norva::InputFile in;
    if (in.OpenHost(path, "FUZZ.FA") != 0) {
      return 0;
    }
    if (!norva::PrimeFastaInput(*s, in)) {
      continue;
    }
    do {
      norva::ReadFastaRecord(*s, in);
      if (s->SeqLen < 0 || s->SeqBuf[s->SeqLen + 1] != 0 || s->CurHeader.size() > 80) {
        std::abort();
      }
    } while (!in.Eof());
  }
  return 0;
}
