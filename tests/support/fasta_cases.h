#pragma once
// FASTA records as a reader gives them, and a body of records built to trip
// whatever cuts a text between records.

#include <ostream>
#include <string>

namespace norva::test {

struct Record {
  std::string header;
  std::string bases;
  bool operator==(const Record&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Record& r) {
  return os << "{" << r.header << " | " << r.bases << "}";
}

// The bases of one read, to build inputs with.
inline const std::string kReadBases = "CAGCTGGAGACTCAGTGGTTCTCGCCATGAAACACAACAAGCTTGG";

// Lines before the first header, records ending in CR LF, LF and CR alone,
// a header-only record, an empty line, a ">" inside the bases, a record of
// many lines and one with a long header, the last without its line end.
inline std::string RecordEdgesBody() {
  const std::string& bases = kReadBases;
  std::string body = "; lines before\r\n>r1 one\r\n" + bases + "\r\n" + bases + "\r\n";
  body += ">r2 header only\n>r3 LF\n" + bases + "\n\n" + bases.substr(0, 20) + ">in bases\n";
  body += ">r4 CR\r" + bases + "\r>r5 long\n";
  for (int i = 0; i < 14; ++i) {
    body += bases + (i % 2 == 0 ? "\n" : "\r\n");
  }
  body += ">r6 " + std::string(100, 'h') + "\r\n" + bases + bases + bases;
  return body;
}

}  // namespace norva::test
