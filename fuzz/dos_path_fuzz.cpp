// Any DOS path or mask, against a small fixed tree, resolves without a crash
// and never to a host path outside the drive's root.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dos_fs.h"

namespace {

const std::string& Root() {
  static const std::string root = [] {
    std::string r = "/tmp/norva-dos-fuzz-" + std::to_string(::getpid());
    ::mkdir(r.c_str(), 0755);
    ::mkdir((r + "/work").c_str(), 0755);
    ::mkdir((r + "/Long Directory Name").c_str(), 0755);
    for (const char* f : {"/work/run1.fa", "/work/README", "/work/a.b.c", "/.hidden"}) {
      if (FILE* fp = std::fopen((r + f).c_str(), "w")) {
        std::fclose(fp);
      }
    }
    return r;
  }();
  return root;
}

// The tree goes when the fuzzer ends, however many inputs it ran. Registered
// after Root() is built, so it runs before the name is destroyed.
[[maybe_unused]] const bool kRemovedAtExit = [] {
  Root();
  return std::atexit([] { std::filesystem::remove_all(Root()); }) == 0;
}();

void MustStayInside(const std::string& host) {
  if (host.compare(0, Root().size(), Root()) != 0 || host.find("/../") != std::string::npos) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string path(reinterpret_cast<const char*>(data), size);
  norva::DosFs fs(Root(), Root() + "/work");
  std::string host;
  if (fs.ResolveExisting(path, host) == 0) {
    MustStayInside(host);
  }
  if (fs.ResolveForCreate(path, host) == 0) {
    MustStayInside(host);
  }
  std::string abs;
  fs.Absolute(path, abs);
  norva::DosSearch search;
  norva::DosDirEntry e;
  for (int err = fs.FindFirst(path, norva::attr::kAny, search, e); err == 0;
       err = fs.FindNext(search, e)) {
  }
  norva::DosFs::IsValid83(path);
  norva::DosFs::WildcardMatch(path, "RUN1.FA");
  if (fs.ChangeDir(path) == 0 && fs.CurrentDir().compare(0, 3, "C:\\") != 0) {
    std::abort();
  }
  return 0;
}
