#include "identify/motif_search.h"

namespace norva {

PackedMotif::PackedMotif(std::string_view motif) : Text(motif) {
  Packed = !motif.empty() && motif.size() <= static_cast<std::size_t>(kMaxLength);
  if (!Packed) {
    return;
  }
  Length = static_cast<uint8_t>(motif.size());
  for (std::size_t k = 0; k < motif.size(); ++k) {
    if (BaseIndex(motif[k]) < 0) {
      Packed = false;
      return;
    }
    Bits |= ((static_cast<uint8_t>(motif[k]) >> 1) & 3u) << (2 * k);
  }
}

}  // namespace norva
