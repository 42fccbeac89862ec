#pragma once
// A 5-pixel-high bitmap font built into the artwork generator, so that the
// words in the built-in pictures are the same on every machine whatever
// fonts are installed. Most glyphs are 3 pixels wide; M, W, N, Q and the
// micro sign are wider, I and the point narrower.
#include <QColor>
#include <QImage>
#include <QString>
#include <array>

namespace zk::artwork {

struct PixelGlyph {
  char32_t ch;
  std::array<const char*, 5> rows;  // '#' lit
};

inline constexpr PixelGlyph kPixelFont[] = {
    {U'0', {"###", "#.#", "#.#", "#.#", "###"}}, {U'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {U'2', {"###", "..#", "###", "#..", "###"}}, {U'3', {"###", "..#", ".##", "..#", "###"}},
    {U'4', {"#.#", "#.#", "###", "..#", "..#"}}, {U'5', {"###", "#..", "###", "..#", "###"}},
    {U'6', {"###", "#..", "###", "#.#", "###"}}, {U'7', {"###", "..#", ".#.", ".#.", ".#."}},
    {U'8', {"###", "#.#", "###", "#.#", "###"}}, {U'9', {"###", "#.#", "###", "..#", "###"}},
    {U'A', {".#.", "#.#", "###", "#.#", "#.#"}}, {U'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {U'C', {".##", "#..", "#..", "#..", ".##"}}, {U'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {U'E', {"###", "#..", "##.", "#..", "###"}}, {U'F', {"###", "#..", "##.", "#..", "#.."}},
    {U'G', {".##", "#..", "#.#", "#.#", ".##"}}, {U'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {U'I', {"#", "#", "#", "#", "#"}},           {U'K', {"#.#", "#.#", "##.", "#.#", "#.#"}},
    {U'L', {"#..", "#..", "#..", "#..", "###"}}, {U'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#"}},
    {U'N', {"#..#", "##.#", "#.##", "#..#", "#..#"}}, {U'O', {".#.", "#.#", "#.#", "#.#", ".#."}},
    {U'P', {"##.", "#.#", "##.", "#..", "#.."}}, {U'Q', {".##.", "#..#", "#..#", "#.##", ".###"}},
    {U'R', {"##.", "#.#", "##.", "#.#", "#.#"}}, {U'S', {".##", "#..", ".#.", "..#", "##."}},
    {U'T', {"###", ".#.", ".#.", ".#.", ".#."}}, {U'U', {"#.#", "#.#", "#.#", "#.#", "###"}},
    {U'V', {"#.#", "#.#", "#.#", "#.#", ".#."}}, {U'W', {"#...#", "#...#", "#.#.#", "##.##", "#...#"}},
    {U'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}}, {U'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}},
    {U'Z', {"###", "..#", ".#.", "#..", "###"}}, {U'.', {".", ".", ".", ".", "#"}},
    {U':', {".", "#", ".", "#", "."}},           {U'-', {"...", "...", "###", "...", "..."}},
    {U'!', {"#", "#", "#", ".", "#"}},           {U' ', {"..", "..", "..", "..", ".."}},
    // micro sign: a u with a descender on the left, kept inside 5 rows
    {U'\u00B5', {"#.#", "#.#", "#.#", "###", "#.."}},
};

inline const PixelGlyph* FindPixelGlyph(char32_t c) {
  for (const auto& g : kPixelFont)
    if (g.ch == c) return &g;
  return nullptr;
}

inline int GlyphWidth(const PixelGlyph& g) { return static_cast<int>(std::char_traits<char>::length(g.rows[0])); }

// Width of a text with one pixel between glyphs.
inline int PixelTextWidth(const QString& text) {
  int w = 0;
  for (const char32_t c : text.toUcs4()) {
    const PixelGlyph* g = FindPixelGlyph(c);
    w += (g ? GlyphWidth(*g) : 3) + 1;
  }
  return w > 0 ? w - 1 : 0;
}

// Sets the lit pixels of text with its top-left at (x, y); returns the width.
inline int DrawPixelText(QImage& img, int x, int y, const QString& text, QColor color) {
  const QRgb rgb = color.rgba();
  const int x0 = x;
  for (const char32_t c : text.toUcs4()) {
    const PixelGlyph* g = FindPixelGlyph(c);
    if (!g) {
      x += 4;
      continue;
    }
    const int w = GlyphWidth(*g);
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < w; ++col)
        if (g->rows[static_cast<size_t>(row)][col] == '#' && img.rect().contains(x + col, y + row))
          img.setPixel(x + col, y + row, rgb);
    x += w + 1;
  }
  return x > x0 ? x - x0 - 1 : 0;
}

}  // namespace zk::artwork
