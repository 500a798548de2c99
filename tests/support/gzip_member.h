#pragma once
// gzip streams for tests and fuzz targets, made by zlib so that they are
// independent of the program's own decoders.

#include <zlib.h>

#include <string>

namespace norva::test {

// One gzip member of `text`, made at `level` with `strategy`.
inline std::string GzipMember(const std::string& text, int level = 6,
                              int strategy = Z_DEFAULT_STRATEGY) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 8, strategy);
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
