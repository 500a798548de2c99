#pragma once

namespace norva::cli {

#ifndef NORVA_VERSION
#define NORVA_VERSION "0"
#endif
constexpr const char* kVersion = NORVA_VERSION;

}  // namespace norva::cli
