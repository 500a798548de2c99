#pragma once
// A headless machine for tests: a scratch directory as drive C:, keys from a
// script, and the screen read back as text.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_fs.h"
#include "platform/machine.h"
#include "platform/scripted.h"
#include "shell/run_state.h"

namespace norva::test {

// A fresh scratch directory, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& Path() const { return path_; }
  // Host path of a file below the directory ("a/b.fa").
  std::string At(std::string_view rel) const { return path_ + "/" + std::string(rel); }
  void Write(std::string_view rel, std::string_view content) const;
  std::string Read(std::string_view rel) const;
  bool Exists(std::string_view rel) const;
  void MakeDir(std::string_view rel) const;
  // Names in a directory, sorted, hidden ones included.
  std::string List(std::string_view rel = "") const;

 private:
  std::string path_;
};

// Everything a dialog needs, with C:\ at the scratch directory and the current
// directory at `cwd` below it.
struct Rig {
  explicit Rig(std::string_view cwd = "");
  ScratchDir dir;
  ScriptedBackend keys;
  std::unique_ptr<DosFs> fs;
  std::unique_ptr<Machine> m;
  std::unique_ptr<RunState> s;

  std::string Screen() const { return m->Screen().Text(); }
  std::string Row(int row) const;  // trailing blanks dropped
};

// The first screen the program showed while waiting for a key that holds
// `text` (the Rig must record waits); null when none did.
const std::string* ScreenWith(const Rig& rig, std::string_view text);
// The rig as start-up leaves it at the menu: C:\WORK\ the working directory,
// chain 1 with its spans and trim, the blank header template, and the screen
// recorded at every wait. A fixture (a path below tests/fixtures/) is copied
// into C:\WORK under its own name.
void AtMenu(Rig& rig, std::string_view fixture = {});
// Runs the menu once and the operation its key chose.
void RunMenuKey(Rig& rig);
// The rows of a screen text as the screen gives it, row 1 first.
std::vector<std::string> Rows(const std::string& screen);
// A file below tests/fixtures/.
std::string Fixture(std::string_view rel);

std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, std::string_view content);
// The project's source tree, for fixtures.
std::string SourceDir();

}  // namespace norva::test
