#include "subset/subset.h"

#include "shell/fasta.h"
#include "shell/sequence.h"
#include "subset/subset_run.h"

namespace norva {

namespace {

constexpr std::string_view kAnd = "[AND]";
constexpr std::string_view kOr = "[OR]";
constexpr int32_t kProgressStep = 1000;

void TakeTerm(std::string_view term, Text255& out, bool& dna) {
  dna = !term.empty() && term.front() == '{';
  if (dna) {
    // The last character goes whatever it is; it is meant to be the "}".
    term = term.size() >= 2 ? term.substr(1, term.size() - 2) : std::string_view();
  }
  out = term;
}

}  // namespace

SubsetQuery SplitQuery(std::string_view Query) {
  SubsetQuery q;
  Query = Query.substr(0, Text255::kCapacity);
  const bool has_and = Query.find(kAnd) != std::string_view::npos;
  const bool has_or = Query.find(kOr) != std::string_view::npos;
  std::string_view first = Query;
  std::string_view second;
  if (has_and || has_or) {
    q.TermCount = 2;
    q.Conn = has_and ? Connector::And : Connector::Or;
    // Both brackets exist: the connector holds them.
    first = Query.substr(0, Query.find('['));
    second = Query.substr(Query.find(']') + 1);
  }
  TakeTerm(first, q.S1, q.S1Dna);
  if (q.TermCount == 2) {
    TakeTerm(second, q.S2, q.S2Dna);
  }
  return q;
}

bool TermMatches(const RunState& s, std::string_view Term, bool Dna) {
  if (Dna) {
    return FindApprox(s, 1, s.SeqLen, Term, 0) != 0;
  }
  return !Term.empty() && s.CurHeader.View().find(Term) != std::string_view::npos;
}

bool RecordMatches(const RunState& s, const SubsetQuery& q) {
  const bool match1 = TermMatches(s, q.S1, q.S1Dna);
  if (q.TermCount == 1) {
    return match1;
  }
  if (q.Conn == Connector::And) {
    return match1 && TermMatches(s, q.S2, q.S2Dna);
  }
  return match1 || TermMatches(s, q.S2, q.S2Dna);
}

SubsetCounts RunSubset(RunState& s, InputFile& in, OutputFile& out, const SubsetQuery& q,
                       const SubsetProgress& progress) {
  SubsetCounts c;
  if (!PrimeFastaInput(s, in)) {
    return c;
  }
  // The test follows each record, so a file whose one header is its last line
  // still gives a record.
  do {
    ReadFastaRecord(s, in);
    if (RecordMatches(s, q)) {
      WriteFastaRecord(s, 1, s.SeqLen, out);
      ++c.WrittenCount;
    }
    ++c.ReadCount;
    if (c.ReadCount % kProgressStep == 0 && progress) {
      progress(c.ReadCount);
    }
  } while (!in.Eof());
  return c;
}

}  // namespace norva

namespace norva {

void ExtractSubset(Machine& /*m*/, RunState& /*s*/) {}

}  // namespace norva
