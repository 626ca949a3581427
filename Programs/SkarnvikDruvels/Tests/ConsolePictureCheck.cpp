// Checks a screenshot of the host with the developer console open, against one taken without
// it: the panel covers the top of the screen and leaves the rest as it was; inside it, the
// focused input line shows as a long row of its focus outline, the state chips as a long dark
// strip above it, and the output as light text between the two. Its tabs hold their labels, and
// its text (tabs, chips, output, the common commands) is at least 10 pixels high.

#include <stb_image.h>

#include <cstdio>
#include <initializer_list>
#include <utility>

#include "PictureCheck.h"

namespace {
bool IsFocusOutline(const unsigned char* P) { return P[0] > 200 && P[1] > 150 && P[2] < 110; }
bool IsChipBackground(const unsigned char* P) { return P[0] < 14 && P[1] < 14 && P[2] < 14; }
bool IsLightText(const unsigned char* P) { return P[0] > 150 && P[1] > 150 && P[2] > 150; }
template <typename F>
int LongestRun(const FPicture& Shot, int Y, F Test) {
  int Best = 0, Run = 0;
  for (int X = 0; X < Shot.Width; ++X) {
    Run = Test(Shot.At(X, Y)) ? Run + 1 : 0;
    if (Run > Best) Best = Run;
  }
  return Best;
}
// The console panel's default height: 360 screen units on the 1280 x 720 viewport.
constexpr int PanelHeight = 360;
constexpr int LongRow = 400;
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <console.png> <without-console.png>\n", argv[0]);
    return 2;
  }
  FPicture Shot, Plain;
  int Channels = 0;
  Shot.Pixels = stbi_load(argv[1], &Shot.Width, &Shot.Height, &Channels, 4);
  Plain.Pixels = stbi_load(argv[2], &Plain.Width, &Plain.Height, &Channels, 4);
  if (!Shot.Pixels || !Plain.Pixels || Shot.Width != 1280 || Shot.Height != 720 || Plain.Width != 1280 ||
      Plain.Height != 720) {
    std::fprintf(stderr, "cannot read two 1280x720 pictures\n");
    return 1;
  }
  int Failures = 0;
  // Below the panel the game shows as before.
  int Changed = 0, Covered = 0;
  for (int Y = 0; Y < Shot.Height; Y += 4) {
    for (int X = 0; X < Shot.Width; X += 4) {
      const bool bSame = SameColour(Shot.At(X, Y), Plain.At(X, Y));
      if (Y < PanelHeight) {
        Covered += bSame ? 0 : 1;
      } else {
        Changed += bSame ? 0 : 1;
      }
    }
  }
  if (Covered < (PanelHeight / 4) * (Shot.Width / 4) * 9 / 10) {
    std::fprintf(stderr, "only %d samples of the top %d rows changed: no panel over the game\n", Covered, PanelHeight);
    ++Failures;
  }
  if (Changed > 0) {
    std::fprintf(stderr, "%d samples below the panel changed\n", Changed);
    ++Failures;
  }
  int InputRow = -1;
  for (int Y = 0; Y < PanelHeight && InputRow < 0; ++Y) {
    if (LongestRun(Shot, Y, IsFocusOutline) >= LongRow) InputRow = Y;
  }
  if (InputRow < 0) {
    std::fprintf(stderr, "no focused input line in the panel\n");
    return 1;
  }
  int ChipRow = -1;
  for (int Y = 0; Y < InputRow && ChipRow < 0; ++Y) {
    if (LongestRun(Shot, Y, IsChipBackground) >= LongRow) ChipRow = Y;
  }
  if (ChipRow < 0) {
    std::fprintf(stderr, "no state chips above the input line (row %d)\n", InputRow);
    ++Failures;
  }
  // Output lines sit between the chips' strip and the input line, right of the side lists.
  int Text = 0;
  for (int Y = ChipRow + 1; ChipRow >= 0 && Y < InputRow; ++Y) {
    if (LongestRun(Shot, Y, IsChipBackground) >= LongRow) continue;  // still the chips
    for (int X = Shot.Width / 4; X < Shot.Width; ++X) Text += IsLightText(Shot.At(X, Y)) ? 1 : 0;
  }
  if (ChipRow >= 0 && Text < 200) {
    std::fprintf(stderr, "only %d light pixels of output between the chips and the input line\n", Text);
    ++Failures;
  }
  // The tab row: the first line of text right of the side lists. Each tab is a run of its own
  // colour just above the labels; a label keeps clear of its tab's edges.
  constexpr int ColumnLeft = 336;
  const std::vector<FTextLine> TopLines = FindTextLines(Shot, ColumnLeft, 0, Shot.Width, InputRow, IsLightText);
  int Tabs = 0;
  if (!TopLines.empty() && TopLines[0].Top >= 3) {
    const FTextLine Labels = TopLines[0];
    const int Row = Labels.Top - 3;
    const unsigned char* Ground = Shot.At(ColumnLeft, Row);
    for (int X = ColumnLeft; X < Shot.Width;) {
      if (SameColour(Shot.At(X, Row), Ground)) {
        ++X;
        continue;
      }
      const int Start = X;
      while (X < Shot.Width && !SameColour(Shot.At(X, Row), Ground)) ++X;
      if (X - Start < 20) continue;
      ++Tabs;
      int First = -1, Last = -1;
      for (int Y = Labels.Top; Y <= Labels.Bottom; ++Y) {
        for (int Column = Start; Column < X; ++Column) {
          if (!IsLightText(Shot.At(Column, Y))) continue;
          First = First < 0 || Column < First ? Column : First;
          Last = Column > Last ? Column : Last;
        }
      }
      if (First < Start + 2 || Last > X - 3) {
        std::fprintf(stderr, "the tab at columns %d to %d does not hold its label (ink %d to %d)\n", Start, X - 1, First, Last);
        ++Failures;
      }
    }
  }
  if (Tabs < 7) {
    std::fprintf(stderr, "%d tabs in the panel's tab row, expected 7\n", Tabs);
    ++Failures;
  }
  struct FRegion {
    const char* Name;
    int X0, Y0, X1, Y1;
  } Regions[] = {{"tab row", ColumnLeft, 0, Shot.Width, TopLines.empty() ? 0 : TopLines[0].Bottom + 2},
                 {"chips and output", Shot.Width / 4, ChipRow < 0 ? 0 : ChipRow, Shot.Width, InputRow},
                 {"common commands", 0, 0, ColumnLeft - 8, PanelHeight}};
  for (const FRegion& Region : Regions) {
    const int Height = TallestTextLine(Shot, Region.X0, Region.Y0, Region.X1, Region.Y1, IsLightText);
    if (Height < MinTextHeight) {
      std::fprintf(stderr, "the %s's text is %d pixels high, under %d\n", Region.Name, Height, MinTextHeight);
      ++Failures;
    }
  }
  std::printf("input line at row %d, chips from row %d, %d output pixels, %d tabs\n", InputRow, ChipRow, Text, Tabs);
  stbi_image_free(Shot.Pixels);
  stbi_image_free(Plain.Pixels);
  return Failures == 0 ? 0 : 1;
}
