#pragma once
// What the screenshot checkers share: a decoded RGBA picture and a colour comparison.

#include <cstddef>

struct FPicture {
  int Width = 0, Height = 0;
  unsigned char* Pixels = nullptr;
  const unsigned char* At(int X, int Y) const { return Pixels + (static_cast<std::size_t>(Y) * Width + X) * 4; }
};

inline bool SameColour(const unsigned char* A, const unsigned char* B) {
  return A[0] == B[0] && A[1] == B[1] && A[2] == B[2];
}
