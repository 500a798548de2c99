#pragma once
// The PC text screen: 80 columns of character+attribute cells, a cursor and a
// current colour. Its cell array doubles as the video memory the picker pokes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace norva {

class TextScreen {
 public:
  static constexpr int kCols = 80;
  static constexpr uint8_t kDefaultAttr = 0x07;

  explicit TextScreen(int rows = 25);

  int Rows() const { return rows_; }

  void Clear();
  void GotoXY(int col, int row);
  int WhereX() const { return col_; }
  int WhereY() const { return row_; }
  // Foreground colour 0-15, background kept; a colour above 15 also sets blink.
  void SetTextColor(uint8_t colour);
  uint8_t Attr() const { return attr_; }
  void SetAttr(uint8_t attr) { attr_ = attr; }

  // Every byte is shown as its CP437 glyph; the cursor wraps at column 80 and
  // the screen scrolls at the bottom.
  void Write(std::string_view bytes);
  void WriteChar(uint8_t ch);
  void NewLine();

  void SetCursorShape(uint8_t start, uint8_t end) {
    cursor_start_ = start;
    cursor_end_ = end;
  }
  bool CursorVisible() const { return cursor_start_ <= cursor_end_; }

  // The video memory: ((row-1)*80 + (col-1))*2 holds the character, +1 the attribute.
  uint8_t* Memory() { return cells_.data(); }
  const uint8_t* Memory() const { return cells_.data(); }
  std::size_t MemorySize() const { return cells_.size(); }
  uint8_t CharAt(int col, int row) const { return cells_[Offset(col, row)]; }
  uint8_t AttrAt(int col, int row) const { return cells_[Offset(col, row) + 1]; }

  // For tests and captures: a row's characters as raw bytes, trailing blanks kept.
  std::string RowText(int row) const;
  // The whole screen, rows joined by '\n', trailing blanks of each row dropped.
  std::string Text() const;
  // The attribute bytes of a row as two hex digits each, for readable diffs.
  std::string RowAttrs(int row) const;

 private:
  static std::size_t Offset(int col, int row) {
    return (static_cast<std::size_t>(row - 1) * kCols + static_cast<std::size_t>(col - 1)) * 2;
  }
  void ScrollUp();

  int rows_;
  std::vector<uint8_t> cells_;
  int col_ = 1;
  int row_ = 1;
  uint8_t attr_ = kDefaultAttr;
  uint8_t cursor_start_ = 6;
  uint8_t cursor_end_ = 7;
};

}  // namespace norva
