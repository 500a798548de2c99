#include "app/cli/host_paths.h"

#include <unistd.h>

#include <vector>

#include "platform/dos_fs.h"

namespace norva::cli {

namespace {

std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) {
      j = path.size();
    }
    std::string_view part = path.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) {
        parts.pop_back();
      }
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    i = j + 1;
  }
  return parts;
}

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

}  // namespace

std::string AbsoluteHostPath(std::string_view path) {
  std::string full;
  if (path.empty() || path.front() != '/') {
    std::vector<char> cwd(4096);
    if (::getcwd(cwd.data(), cwd.size()) != nullptr) {
      full = cwd.data();
    }
    full += '/';
  }
  full += path;
  std::string out;
  for (const std::string& part : Components(full)) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

std::string DosPathOf(const std::string& absolute) {
  std::string dos = "C:";
  std::string host_dir = "/";
  const std::vector<std::string> parts = Components(absolute);
  if (parts.empty()) {
    return "C:\\";
  }
  for (const std::string& part : parts) {
    std::string name;
    // A valid 8.3 name shows as itself, upper-cased; only the others need the
    // directory's listing for their alias (a data directory may be large).
    if (!DosFs::IsValid83(part)) {
      for (const DosDirEntry& e : DosFs::ListHostDir(host_dir)) {
        if (e.host_name == part) {
          name = e.name;
          break;
        }
      }
    }
    // A file still to be made has no listing entry: shown as typed.
    if (name.empty()) {
      name = UpperAscii(part);
    }
    dos += '\\';
    dos += name;
    host_dir += part + "/";
  }
  return dos;
}

std::string ShownName(std::string_view path) {
  const std::string absolute = AbsoluteHostPath(path);
  return DosPathOf(absolute) + " (" + absolute + ")";
}

std::string DirOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string BaseOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace norva::cli
