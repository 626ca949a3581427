/*
 * Turns a world's generated map into a PNG with a legend and a scale bar beside it. Write first
 * lets any map in progress finish, then has the world's map manager draw one of the size asked for
 * unless it already holds one, pumping the game-thread queue while it waits. The pixels, fog and
 * markers included, then go to ComposePicture, which rasterizes the legend and copies the map in
 * at its left. One deadline covers both waits, and each failure is logged and returned as false.
 */
#include "MapPictureCapture.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "Core/Logging.h"
#include "Core/Threading.h"
#include "KestruneGame/Game/KestruneGameState.h"
#include "KestruneGame/Game/QD_GeneratedWorldMapManager.h"
#include "ProcessLog.h"
#include "UI/WidgetPicture.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY_STATIC(LogMapPicture, Log, All)

namespace {
// The map is a few million samples at most: far less than this on any machine.
constexpr double MapTimeoutSeconds = 120.0;

// The map is drawn on workers and handed over through the game-thread queue: the world does
// not tick meanwhile, so the picture costs no game time.
bool WaitWhileGenerating(const UQD_GeneratedWorldMapManager* Manager, double Deadline) {
  // The manager is tested anew on each turn, because pumped tasks run on this thread between two
  // tests.
  while (IsValid(Manager) && Manager->IsGeneratingMap()) {
    if (FPlatformTime::Seconds() >= Deadline) return false;
    if (FGameThreadQueue::Get().Pump() == 0) std::this_thread::yield();
  }
  // True says only that the manager is still valid and idle, not that it holds a map: Write asks
  // HasMap itself after drawing.
  return IsValid(Manager);
}
// The legend beside the map: what its colours mean, and a scale bar.
constexpr int32 LegendWidth = 270;
// Must hold the longest legend: with the fog row the scale label starts at y = 200 and is 24 high,
// so it ends at 224.
constexpr int32 LegendHeight = 250;
constexpr int32 Margin = 10;
constexpr int32 SwatchSize = 14;
constexpr int32 RowHeight = 24;

// Boxes share layer 1, below the labels' layer 2. The ground is one of them, so it is pushed
// before the swatches and bars that lie on it.
FWidgetDrawElement MakeBox(const FString& Name, double X, double Y, double W, double H, const FLinearColor& Color) {
  FWidgetDrawElement Box;
  Box.Kind = FName("Border");
  Box.Name = FName(Name);
  Box.Geometry = {FVector2D(X, Y), FVector2D(W, H)};
  Box.BackgroundColor = Color;
  Box.Layer = 1;
  return Box;
}

FWidgetDrawElement MakeLabel(const FString& Name, const FString& Text, double X, double Y) {
  FWidgetDrawElement Label;
  Label.Kind = FName("TextBlock");
  Label.Name = FName(Name);
  Label.Text = Text;
  Label.Lines = {Text};
  Label.Font = FSlateFontInfo(FName("Regular"), 16);
  Label.Color = FLinearColor::White;
  Label.Geometry = {FVector2D(X, Y), FVector2D(LegendWidth, RowHeight)};
  Label.Layer = 2;
  return Label;
}

// A plain division by 255 with no gamma step: 200 becomes about 0.784.
FLinearColor FromBytes(int32 R, int32 G, int32 B) { return FLinearColor(R / 255.f, G / 255.f, B / 255.f, 1.f); }

// The longest round length (1, 2 or 5 times a power of ten metres) whose bar fits MaxPixels.
double ScaleMetres(double MetresPerPixel, int32 MaxPixels) {
  // Candidates rise from 0.01 m, so the last that fits is the longest: at 4 m per pixel and 250
  // pixels, 1000 m fits exactly and 2000 m does not. The result stays 0 when not even 0.01 m fits,
  // and the caller then draws no bar. MetresPerPixel must be above zero.
  double Best = 0.0;
  for (double Power = 0.01; Power <= 1.0e7; Power *= 10.0) {
    for (double Step : {1.0, 2.0, 5.0}) {
      if (Step * Power / MetresPerPixel <= MaxPixels) Best = Step * Power;
    }
  }
  return Best;
}

// The map at the left, the legend at its right on a dark ground.
TArray<uint8> ComposePicture(const TArray<uint8>& Map, int32 Size, double MetresPerPixel, bool bDrawFog, int32& OutWidth,
                             int32& OutHeight, double& OutScaleMetres) {
  OutWidth = Size + LegendWidth;
  // A map lower than the legend leaves ground below it: size 128 gives a picture of 398 x 250.
  OutHeight = std::max(Size, LegendHeight);
  FWidgetDrawList List;
  List.Elements.push_back(MakeBox("LegendGround", 0, 0, OutWidth, OutHeight, FLinearColor(0.08f, 0.08f, 0.1f, 1.f)));
  struct FEntry {
    const char* Text;
    FLinearColor Color;
  };
  // These colours are written out here, not read from the manager, so a change to how the map is
  // coloured needs a matching change in this table.
  TArray<FEntry> Entries = {{"Ground: lighter is higher", FromBytes(200, 200, 200)},
                            {"Tint: micro-biome", FromBytes(120, 170, 110)},
                            {"River", FromBytes(40, 90, 200)},
                            {"Stream", FromBytes(70, 140, 230)},
                            {"Ring: map marker", FromBytes(255, 60, 60)}};
  if (bDrawFog) Entries.push_back({"Dark: hidden by fog", FromBytes(50, 50, 58)});
  const double Left = Size + Margin;
  List.Elements.push_back(MakeLabel("LegendTitle", "Map, north up", Left, Margin));
  for (int32 Index = 0; Index < Num(Entries); ++Index) {
    // Row 0 is the title, so entry 0 starts at y = 34. Its 14-pixel swatch is centred in the
    // 24-pixel row and raised by 2, to y = 37.
    const double Y = Margin + (Index + 1) * RowHeight;
    List.Elements.push_back(MakeBox(FString::Printf("Swatch%d", Index), Left, Y + (RowHeight - SwatchSize) / 2.0 - 2,
                                    SwatchSize, SwatchSize, Entries[Index].Color));
    List.Elements.push_back(MakeLabel(FString::Printf("Entry%d", Index), Entries[Index].Text, Left + SwatchSize + 8, Y));
  }
  OutScaleMetres = ScaleMetres(MetresPerPixel, LegendWidth - 2 * Margin);
  // Follows the number of entries: 166 with five of them, 190 when the fog row is added.
  const double BarY = Margin + (Num(Entries) + 1) * RowHeight + 12;
  if (OutScaleMetres > 0.0) {
    const double BarPixels = OutScaleMetres / MetresPerPixel;
    List.Elements.push_back(MakeBox("ScaleBar", Left, BarY, BarPixels, 4, FLinearColor::White));
    List.Elements.push_back(MakeBox("ScaleStart", Left, BarY - 4, 2, 12, FLinearColor::White));
    // Drawn 2 pixels back, so that the tick's right edge ends with the bar and the measured length
    // stays true.
    List.Elements.push_back(MakeBox("ScaleEnd", Left + BarPixels - 2, BarY - 4, 2, 12, FLinearColor::White));
    const FString Length = OutScaleMetres >= 1000.0 ? FString::Printf("%g km", OutScaleMetres / 1000.0)
                                                    : FString::Printf("%g m", OutScaleMetres);
    List.Elements.push_back(MakeLabel("ScaleLabel", Length, Left, BarY + 10));
  }
  TArray<uint8> Pixels;
  QD::UI::RasterizeDrawList(List, OutWidth, OutHeight, Pixels);
  // Copied row by row, as the strides differ: at size 512 a map row has 2048 bytes and a picture
  // row 3128. This comes after the rasterizing because the map replaces the ground drawn beneath
  // it.
  for (int32 Y = 0; Y < Size; ++Y) {
    std::copy_n(Map.begin() + static_cast<std::ptrdiff_t>(Y) * Size * 4, static_cast<std::size_t>(Size) * 4,
                Pixels.begin() + static_cast<std::ptrdiff_t>(Y) * OutWidth * 4);
  }
  return Pixels;
}
}  // namespace

bool MapPictureCapture::Write(UWorld* World, const FString& PngPath, int32 Size, bool bDrawFog) {
  // A world that is null or has another kind of game state gives a null manager, which the next
  // test reports.
  UQD_GeneratedWorldMapManager* Manager = World && World->GetGameState<AKestruneGameState>() ? AKestruneGameState::GetGlobalMapManager(World) : nullptr;
  if (!IsValid(Manager)) {
    UE_LOG(LogMapPicture, Error, "Map picture: the world has no map manager.");
    return false;
  }
  const double Deadline = FPlatformTime::Seconds() + MapTimeoutSeconds;
  // A map the start-up began is finished first: the next one is drawn at the size asked for.
  if (!WaitWhileGenerating(Manager, Deadline)) {
    UE_LOG(LogMapPicture, Error, "Map picture: the map was not drawn in time.");
    return false;
  }
  // The manager keeps this resolution after the call; it is not put back.
  Manager->Resolution = static_cast<float>(Size);
  // A finished map that already has the right size is used as it is, without a second drawing.
  if (!Manager->HasMap() || Manager->GetPictureSize() != Size) {
    if (!Manager->DrawPicture() || !WaitWhileGenerating(Manager, Deadline) || !Manager->HasMap()) {
      UE_LOG(LogMapPicture, Error, "Map picture: the map could not be drawn.");
      return false;
    }
  }
  const TArray<uint8> Map = Manager->GetMapPixelsWithMarkers(bDrawFog);
  const int32 Drawn = Manager->GetPictureSize();
  // ComposePicture copies Drawn rows of Drawn * 4 bytes without checking, so the buffer must match
  // exactly: 1,048,576 bytes at 512. Drawn is the size the manager reports, not the one asked for.
  if (Drawn <= 0 || Map.size() != static_cast<std::size_t>(Drawn) * Drawn * 4) {
    UE_LOG(LogMapPicture, Error, "Map picture: the map could not be drawn.");
    return false;
  }
  int32 Width = 0, Height = 0;
  double Metres = 0.0;
  // From centimetres to metres: 400 becomes 4. The lower bound keeps ScaleMetres and the bar's
  // length from dividing by zero.
  const double MetresPerPixel = std::max(Manager->GetPicturePixelSize(), 1.0e-3) / 100.0;
  const TArray<uint8> Pixels = ComposePicture(Map, Drawn, MetresPerPixel, bDrawFog, Width, Height, Metres);
  const FWidgetPictureResult Result = QD::UI::WritePng(PngPath, Width, Height, Pixels);
  if (!Result.bSucceeded) {
    UE_LOG(LogMapPicture, Error, "Map picture: could not write %s: %s", *PngPath, *Result.Error);
    return false;
  }
  Report("Map picture: wrote %s (%d x %d), its legend and a %g m scale at its right (%d x %d in all; 1 pixel = %.3g m).",
         *PngPath, Drawn, Drawn, Metres, Width, Height, MetresPerPixel);
  return true;
}
