#include "support/harness.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "app/startup.h"

namespace norva::test {

ScratchDir::ScratchDir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base != nullptr ? base : "/tmp") + "/norva-test-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = buf.data();
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void ScratchDir::Write(std::string_view rel, std::string_view content) const {
  WriteHostFile(At(rel), content);
}

std::string ScratchDir::Read(std::string_view rel) const {
  return ReadHostFile(At(rel));
}

bool ScratchDir::Exists(std::string_view rel) const {
  struct stat st {};
  return ::stat(At(rel).c_str(), &st) == 0;
}

void ScratchDir::MakeDir(std::string_view rel) const {
  std::filesystem::create_directories(At(rel));
}

std::string ScratchDir::List(std::string_view rel) const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(rel.empty() ? path_ : At(rel))) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) {
    out += (out.empty() ? "" : " ") + n;
  }
  return out;
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteHostFile(const std::string& path, std::string_view content) {
  std::filesystem::path p(path);
  if (p.has_parent_path()) {
    std::filesystem::create_directories(p.parent_path());
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
}

std::string SourceDir() {
  const char* env = std::getenv("NORVA_SOURCE_DIR");
  return env != nullptr ? env : NORVA_SOURCE_DIR;
}

Rig::Rig(std::string_view cwd) {
  if (!cwd.empty()) {
    dir.MakeDir(cwd);
  }
  fs = std::make_unique<DosFs>(dir.Path(), cwd.empty() ? dir.Path() : dir.At(cwd));
  m = std::make_unique<Machine>(keys, *fs);
  s = std::make_unique<RunState>();
}

const std::string* ScreenWith(const Rig& rig, std::string_view text) {
  for (const std::string& s : rig.keys.WaitScreens()) {
    if (s.find(text) != std::string::npos) {
      return &s;
    }
  }
  return nullptr;
}

void AtMenu(Rig& rig, std::string_view fixture) {
  RunState& s = *rig.s;
  s.WorkDir = "C:\\WORK\\";
  s.HeaderTemplate = kHeaderTemplate;
  s.ChainChoice = '1';
  s.VSearchSpan = 180;
  s.JSearchSpan = 37;
  s.CleanTrim = 25;
  rig.keys.RecordWaits(true);
  if (!fixture.empty()) {
    const std::size_t slash = fixture.rfind('/');
    rig.dir.Write("WORK/" + std::string(fixture.substr(slash + 1)), Fixture(fixture));
  }
}

std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  for (std::size_t nl; (nl = screen.find('\n', start)) != std::string::npos; start = nl + 1) {
    rows.push_back(screen.substr(start, nl - start));
  }
  rows.push_back(screen.substr(start));
  return rows;
}

void RunMenuKey(Rig& rig) {
  MainMenu(*rig.m, *rig.s);
  if (!rig.s->QuitRequested) {
    DispatchMenuKey(*rig.m, *rig.s, rig.s->MenuKey);
  }
}

std::string Fixture(std::string_view rel) {
  return ReadHostFile(SourceDir() + "/tests/fixtures/" + std::string(rel));
}

std::string Rig::Row(int row) const {
  std::string r = m->Screen().RowText(row);
  r.erase(r.find_last_not_of(' ') + 1);
  return r;
}

}  // namespace norva::test
