#pragma once
// gzip streams for tests and fuzz targets, made by zlib so that they are
// independent of the program's own decoders.

#include <zlib.h>

#include <cstddef>
#include <string>

namespace norva::test {

// One gzip member of `text`, made at `level` with `strategy`; with
// `block_every`, a block ends after each that many bytes of text (a sync
// flush), so that decoded chunks are small.
inline std::string GzipMember(const std::string& text, int level = 6,
                              int strategy = Z_DEFAULT_STRATEGY, std::size_t block_every = 0) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 8, strategy);
  const std::size_t flushes = block_every > 0 ? text.size() / block_every + 1 : 0;
  std::string out(deflateBound(&z, text.size()) + 64 + 8 * flushes, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  std::size_t fed = 0;
  for (; block_every > 0 && fed + block_every < text.size(); fed += block_every) {
    z.avail_in = static_cast<uInt>(block_every);
    deflate(&z, Z_SYNC_FLUSH);
  }
  z.avail_in = static_cast<uInt>(text.size() - fed);
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Raw deflate of `text` (no gzip header or trailer), optionally with a preset
// dictionary.
inline std::string RawDeflate(const std::string& text, int level = 6,
                              int strategy = Z_DEFAULT_STRATEGY, const std::string& dict = "",
                              int mem_level = 9) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, mem_level, strategy);
  if (!dict.empty()) {
    deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dict.data()),
                         static_cast<uInt>(dict.size()));
  }
  std::string out(deflateBound(&z, text.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace norva::test
