// Checks a screenshot of the host: the viewport's size, the plain background in the corners,
// and the summary panel low in the middle of the screen. Given a second screenshot (taken without
// debug windows), checks that the first differs from it: the windows are drawn over the screen.

#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "PictureCheck.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s <picture.png> [picture-without-windows.png]\n", argv[0]);
    return 2;
  }
  FPicture Shot;
  int Channels = 0;
  Shot.Pixels = stbi_load(argv[1], &Shot.Width, &Shot.Height, &Channels, 4);
  if (!Shot.Pixels) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  int Failures = 0;
  if (Shot.Width != 1280 || Shot.Height != 720) {
    std::fprintf(stderr, "size %dx%d, expected the viewport's 1280x720\n", Shot.Width, Shot.Height);
    return 1;
  }
  // The toolkit's background: (0.25, 0.35, 0.45).
  const unsigned char Background[3] = {64, 89, 115};
  for (const auto& [X, Y] : {std::pair{2, 2}, std::pair{1277, 717}}) {
    if (!SameColour(Shot.At(X, Y), Background)) {
      std::fprintf(stderr, "(%d, %d) is not the background\n", X, Y);
      ++Failures;
    }
  }
  // The summary panel (560 wide) sits low in the middle: every sample there is a widget.
  for (int Y = 560; Y < 600; Y += 8) {
    for (int X = 400; X < 880; X += 16) {
      if (SameColour(Shot.At(X, Y), Background)) {
        std::fprintf(stderr, "(%d, %d) shows the background inside the summary panel\n", X, Y);
        ++Failures;
      }
    }
  }
  if (argc == 3) {
    FPicture Plain;
    Plain.Pixels = stbi_load(argv[2], &Plain.Width, &Plain.Height, &Channels, 4);
    if (!Plain.Pixels || Plain.Width != Shot.Width || Plain.Height != Shot.Height) {
      std::fprintf(stderr, "cannot compare with %s\n", argv[2]);
      ++Failures;
    } else {
      int Different = 0;
      for (int Y = 0; Y < Shot.Height; Y += 4) {
        for (int X = 0; X < Shot.Width; X += 4) Different += SameColour(Shot.At(X, Y), Plain.At(X, Y)) ? 0 : 1;
      }
      if (Different < 1000) {
        std::fprintf(stderr, "only %d samples differ: no debug window over the screen\n", Different);
        ++Failures;
      }
      stbi_image_free(Plain.Pixels);
    }
  }
  stbi_image_free(Shot.Pixels);
  return Failures == 0 ? 0 : 1;
}
