#pragma once
// The byte sources of a batch input, stacked under the text-file reader: the
// host file or pipe (counted, and hashed for the report), a gzip decoder when
// the bytes open with the gzip magic, and a FASTQ-to-FASTA converter when the
// text opens with "@".

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/cli/parallel_gzip.h"
#include "app/cli/sha256.h"
#include "platform/byte_source.h"

namespace norva::cli {

// What the bottom of the stack saw; shared with whoever reports on it.
struct RawStats {
  // Read by the progress bar's thread while the reading one adds to it.
  std::atomic<uint64_t> bytes{0};
  bool hash = false;
  Sha256 sha;
};

// An open descriptor (closed with the source). A signal that ends the run is
// noticed while a read waits.
std::unique_ptr<ByteSource> HostStream(int fd, std::shared_ptr<RawStats> stats);

// Inflates gzip data: one member or many (bgzip files are many). A stream
// that is corrupt or ends inside a member ends the run with error 100
// naming `shown`.
std::unique_ptr<ByteSource> GzipDecoder(std::unique_ptr<ByteSource> packed, std::string shown);

// The faults of gzip input, each with its one message, ending the run with
// error 100 naming `shown`.
enum class GzipFault { kTruncated, kNotGzipAfter, kChecksum, kHeader, kCorrupt };
[[noreturn]] void RaiseGzipFault(const std::string& shown, GzipFault fault);

// `head`, then the bytes of `rest`.
std::unique_ptr<ByteSource> Prepend(std::string head, std::unique_ptr<ByteSource> rest);

// FASTQ records as FASTA: "@name" becomes ">name", the bases are kept with
// their line ends, the "+" line and the qualities are dropped. Qualities are
// skipped by count, so a quality line that opens with "@" is still quality.
// A last record cut before its qualities end is a read fault naming `shown`;
// so is a record without its "+" line or with more or fewer qualities than
// bases, naming the record too, as the records after it would be misread.
std::unique_ptr<ByteSource> FastqToFasta(std::unique_ptr<ByteSource> fastq, std::string shown);

// The stack over a raw source: gzip decoded when the bytes open with its
// magic, FASTQ turned into FASTA when the text opens with "@". Says which it
// found ("gzip" or "none", "fastq" or "fasta"). gzip is decoded on
// `gzip.threads` threads.
std::unique_ptr<ByteSource> DecodeInput(std::unique_ptr<ByteSource> raw, const std::string& shown,
                                        std::string& compression, std::string& format,
                                        const GzipThreads& gzip = {});

// Reads the first bytes of `source` (up to `want`) and gives them back
// through a source that yields them again before the rest.
std::unique_ptr<ByteSource> Peek(std::unique_ptr<ByteSource> source, std::size_t want,
                                 std::string& head);

}  // namespace norva::cli
