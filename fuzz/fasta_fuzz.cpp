// Any bytes read as FASTA records without reading outside the buffer; the
// filler after every record stays 0, and the records hold exactly the header
// lines and bases that a plain split of the bytes into lines finds.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/byte_source.h"
#include "shell/fasta.h"

namespace {

struct Expected {
  long records = 0;
  long long bases = 0;
};

// The same rule written the slow way: a UTF-8 byte-order mark that opens the
// input is no text; lines end at CR LF, CR or LF; Ctrl-Z ends the input; bases
// count from the first header on.
Expected CountPlainly(const char* p, std::size_t n) {
  Expected e;
  std::string_view rest(p, n);
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") {
    rest.remove_prefix(3);
  }
  rest = rest.substr(0, rest.find('\x1a'));
  bool in_record = false;
  while (!rest.empty()) {
    std::size_t end = rest.find_first_of("\r\n");
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line[0] == '>') {
      ++e.records;
      in_record = true;
    } else if (in_record) {
      e.bases += static_cast<long long>(line.size());
    }
    if (end == std::string_view::npos) {
      break;
    }
    std::size_t skip = rest.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    rest.remove_prefix(end + skip);
  }
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  auto s = std::make_unique<norva::RunState>();
  norva::InputFile in;
  in.Open(std::make_unique<norva::MemorySource>(std::string(bytes, size)), "FUZZ.FA");
  Expected got;
  norva::PrimeFastaInput(*s, in);
  while (norva::ReadFastaRecord(*s, in)) {
    if (s->SeqLen < 0 || s->SeqBuf[s->SeqLen + 1] != 0 || s->CurHeader.size() > 80 ||
        s->CurHeader.View().front() != '>') {
      std::abort();
    }
    ++got.records;
    got.bases += s->SeqLen;
  }
  const Expected want = CountPlainly(bytes, size);
  if (!in.Eof() || got.records != want.records || got.bases != want.bases) {
    std::abort();
  }
  return 0;
}
