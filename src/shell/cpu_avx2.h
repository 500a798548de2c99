#pragma once
// Whether this processor (and the system) runs AVX2: the scans that have an
// AVX2 form choose it once, and give the same answers either way.

namespace norva {

inline bool HasAvx2() {
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return avx2;
}

}  // namespace norva
