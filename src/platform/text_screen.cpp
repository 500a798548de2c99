/*
 * Keeps a grid of character and attribute byte pairs with a cursor counted from 1. Write feeds
 * WriteChar byte by byte; WriteChar fills the cell under the cursor and moves on, calling NewLine
 * after the last column, and NewLine scrolls when it is already on the bottom row. A cell takes
 * the attribute current when it is written, so a colour change touches later output only.
 */
#include "platform/text_screen.h"

#include <algorithm>
#include <cstring>

namespace norva {

TextScreen::TextScreen(int rows) : rows_(rows), cells_(static_cast<std::size_t>(rows) * kCols * 2) {
  Clear();
}

void TextScreen::Clear() {
  for (std::size_t i = 0; i < cells_.size(); i += 2) {
    cells_[i] = ' ';
    cells_[i + 1] = attr_;
  }
  col_ = 1;
  row_ = 1;
}

void TextScreen::GotoXY(int col, int row) {
  col_ = std::clamp(col, 1, kCols);
  row_ = std::clamp(row, 1, rows_);
}

void TextScreen::SetTextColor(uint8_t colour) {
  // As the CRT unit does: colours above 15 set the blink bit.
  attr_ = static_cast<uint8_t>((attr_ & 0x70) | (colour & 0x0F) | (colour > 15 ? 0x80 : 0));
}

void TextScreen::ScrollUp() {
  const std::size_t row_bytes = kCols * 2;
  // Source and target overlap, which memmove allows and memcpy does not.
  std::memmove(cells_.data(), cells_.data() + row_bytes, cells_.size() - row_bytes);
  for (std::size_t i = cells_.size() - row_bytes; i < cells_.size(); i += 2) {
    cells_[i] = ' ';
    cells_[i + 1] = attr_;
  }
}

void TextScreen::NewLine() {
  col_ = 1;
  if (row_ == rows_) {
    ScrollUp();
  } else {
    ++row_;
  }
}

void TextScreen::WriteChar(uint8_t ch) {
  std::size_t off = Offset(col_, row_);
  cells_[off] = ch;
  cells_[off + 1] = attr_;
  // The wrap comes as soon as column 80 is filled, so a character put there on the bottom row
  // scrolls at once.
  if (col_ == kCols) {
    NewLine();
  } else {
    ++col_;
  }
}

void TextScreen::Write(std::string_view bytes) {
  for (char c : bytes) {
    WriteChar(static_cast<uint8_t>(c));
  }
}

std::string TextScreen::RowText(int row) const {
  std::string s(kCols, ' ');
  for (int c = 1; c <= kCols; ++c) {
    s[c - 1] = static_cast<char>(CharAt(c, row));
  }
  return s;
}

std::string TextScreen::Text() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) {
    std::string line = RowText(r);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole line goes.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    if (r < rows_) {
      out += '\n';
    }
  }
  return out;
}

std::string TextScreen::RowAttrs(int row) const {
  static const char* hex = "0123456789ABCDEF";
  std::string s;
  for (int c = 1; c <= kCols; ++c) {
    uint8_t a = AttrAt(c, row);
    s += hex[a >> 4];
    s += hex[a & 15];
  }
  return s;
}

}  // namespace norva
