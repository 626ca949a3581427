// Checks the picture "host --map-picture" writes: the map of the asked size at the left, and at
// its right a legend of at least six lines of text 10 pixels high or more, above a scale bar.

#include <stb_image.h>

#include <cstdio>
#include <cstdlib>

#include "PictureCheck.h"

namespace {
bool IsLightText(const unsigned char* P) { return P[0] > 150 && P[1] > 150 && P[2] > 150; }
bool IsWhite(const unsigned char* P) { return P[0] == 255 && P[1] == 255 && P[2] == 255; }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <map.png> <map-size>\n", argv[0]);
    return 2;
  }
  const int Size = std::atoi(argv[2]);
  FPicture Shot;
  int Channels = 0;
  Shot.Pixels = stbi_load(argv[1], &Shot.Width, &Shot.Height, &Channels, 4);
  if (!Shot.Pixels || Size <= 0 || Shot.Width <= Size + 100 || Shot.Height < Size) {
    std::fprintf(stderr, "cannot read a picture wider than the %d-pixel map with its legend\n", Size);
    return 1;
  }
  int Failures = 0;
  const std::vector<FTextLine> Lines = FindTextLines(Shot, Size + 1, 0, Shot.Width, Shot.Height, IsLightText);
  int Tall = 0;
  for (const FTextLine& Line : Lines) Tall += Line.Height() >= MinTextHeight ? 1 : 0;
  if (Tall < 6) {
    std::fprintf(stderr, "%d legend lines of %d or more pixels, expected 6 or more\n", Tall, MinTextHeight);
    ++Failures;
  }
  int Bar = 0;
  for (int Y = 0; Y < Shot.Height; ++Y) {
    int Run = 0;
    for (int X = Size + 1; X < Shot.Width; ++X) {
      Run = IsWhite(Shot.At(X, Y)) ? Run + 1 : 0;
      Bar = Run > Bar ? Run : Bar;
    }
  }
  if (Bar < 40) {
    std::fprintf(stderr, "no scale bar beside the map (longest white run %d pixels)\n", Bar);
    ++Failures;
  }
  std::printf("%zu legend lines (%d tall enough), scale bar %d pixels\n", Lines.size(), Tall, Bar);
  stbi_image_free(Shot.Pixels);
  return Failures == 0 ? 0 : 1;
}
