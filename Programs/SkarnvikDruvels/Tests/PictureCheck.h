#pragma once
// What the screenshot checkers share: a decoded RGBA picture and a colour comparison.

#include <cstddef>
#include <vector>

struct FPicture {
  int Width = 0, Height = 0;
  unsigned char* Pixels = nullptr;
  const unsigned char* At(int X, int Y) const { return Pixels + (static_cast<std::size_t>(Y) * Width + X) * 4; }
};

inline bool SameColour(const unsigned char* A, const unsigned char* B) {
  return A[0] == B[0] && A[1] == B[1] && A[2] == B[2];
}

// A line of text in a picture region: rows Top to Bottom (inclusive) that hold text pixels,
// with rows free of them above and below. Its height runs from ascender to descender.
struct FTextLine {
  int Top = 0, Bottom = 0;
  int Height() const { return Bottom - Top + 1; }
};

template <typename F>
std::vector<FTextLine> FindTextLines(const FPicture& P, int X0, int Y0, int X1, int Y1, F IsText) {
  std::vector<FTextLine> Lines;
  bool bInLine = false;
  for (int Y = Y0; Y < Y1 && Y < P.Height; ++Y) {
    bool bText = false;
    for (int X = X0; X < X1 && X < P.Width && !bText; ++X) bText = IsText(P.At(X, Y));
    if (bText && !bInLine) Lines.push_back({Y, Y});
    if (bText) Lines.back().Bottom = Y;
    bInLine = bText;
  }
  return Lines;
}

template <typename F>
int TallestTextLine(const FPicture& P, int X0, int Y0, int X1, int Y1, F IsText) {
  int Tallest = 0;
  for (const FTextLine& Line : FindTextLines(P, X0, Y0, X1, Y1, IsText)) Tallest = Line.Height() > Tallest ? Line.Height() : Tallest;
  return Tallest;
}

// Text at least this tall reads at 1:1.
inline constexpr int MinTextHeight = 10;
