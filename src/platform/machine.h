#pragma once
// The PC and DOS as the program sees them: one object that every routine gets.
// The program never touches a terminal or the host file system but through it.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/dos_fs.h"
#include "platform/keyboard.h"
#include "platform/text_file.h"
#include "platform/text_screen.h"

namespace norva {

class Machine {
 public:
  Machine(Backend& backend, DosFs& fs);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  TextScreen& Screen() { return screen_; }
  Keyboard& Keys() { return keyboard_; }
  Backend& Host() { return backend_; }
  DosFs& Fs() { return fs_; }

  // Text-screen services.
  void ClrScr() { screen_.Clear(); }
  void GotoXY(int col, int row) { screen_.GotoXY(col, row); }
  int WhereX() const { return screen_.WhereX(); }
  int WhereY() const { return screen_.WhereY(); }
  void TextColor(uint8_t colour) { screen_.SetTextColor(colour); }
  void Write(std::string_view text) { screen_.Write(text); }
  void WriteLn(std::string_view text = {}) {
    screen_.Write(text);
    screen_.NewLine();
  }

  // Keyboard services. ReadKey blocks (showing the screen first) and returns one
  // byte: an extended key gives 0, then its scan code on the next call.
  uint8_t ReadKey();
  // Blocks until a key is waiting, without taking it.
  void WaitForKey();
  // Looks at the next key without waiting or taking it; false when none.
  bool PeekKey(PcKey& key);
  // An echoed keyboard line ended by Enter; at most `max` characters count.
  std::string ReadLine(std::size_t max = 255);

  // BIOS services.
  void SetCursorShape(uint8_t start, uint8_t end) { screen_.SetCursorShape(start, end); }
  uint8_t VideoMode() const { return backend_.VideoMode(); }
  Adapter DisplayAdapter() const { return backend_.DisplayAdapter(); }
  // The 4000 (or 8000) bytes at a text-screen segment. Only the segment of the
  // adapter in use (B000h in mode 7, B800h otherwise) is the visible screen;
  // the other one is memory nobody shows.
  uint8_t* VideoSegment(uint16_t segment);

  void Sound(int hz, int ms) { backend_.Sound(hz, ms); }
  void Delay(int ms);

  // Called by long operations at each progress figure: shows the screen (at
  // most about 20 times a second) and ends the program if a signal came.
  void Progress();
  void CheckInterrupt();

  // Files by DOS path; a failure ends the program through the I/O error path.
  void OpenRead(InputFile& f, std::string_view dos_path);
  void Create(OutputFile& f, std::string_view dos_path);
  void ChangeDir(std::string_view dos_path);

 private:
  void Present();

  Backend& backend_;
  DosFs& fs_;
  TextScreen screen_;
  Keyboard keyboard_;
  std::vector<uint8_t> other_segment_;
  uint64_t last_present_ms_ = 0;
};

}  // namespace norva
