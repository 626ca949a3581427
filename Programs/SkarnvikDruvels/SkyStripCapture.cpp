/*
 * Paints a day of light as coloured bands. Write first rasterizes a frame of labels and an hour
 * axis, then sets the world's clock to each minute, has the light director and the environment
 * actor update themselves, and reads their colours into one pixel column. Both actors are
 * optional, but the clock is not. Because the live world is stepped, the time of day is copied
 * beforehand and put back before the file is written.
 */
#include "SkyStripCapture.h"

#include <algorithm>
#include <filesystem>

#include "KestruneGame/Environment/QD_EnvironmentActor.h"
#include "LD_CelestialRotationComponent.h"
#include "LD_SceneComponents.h"
#include "LD_TrackingComponents.h"
#include "ProcessLog.h"
#include "QD_LightDirector.h"
#include "QD_TimeOfDaySubsystemActor.h"
#include "Render/AtmosphereComponents.h"
#include "Render/MaterialInterface.h"
#include "UI/WidgetPicture.h"
#include "World/ActorIterator.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY_STATIC(LogSkyStrip, Log, All)

namespace {
// One pixel column for each minute, 1440 in all; the loop in Write uses the same number as its
// count of minutes.
constexpr int32 Columns = 24 * 60;
// Sun and moon light times alpha, sky light, fog inscattering, the environment's sky colour.
constexpr int32 Bands = 5;
// With the label margin and the axis the picture is 120 + 1440 = 1560 wide and 5 * 32 + 30 = 190
// high.
constexpr int32 BandHeight = 32;
const char* const BandNames[Bands] = {"Sun", "Moon", "Sky light", "Fog", "Sky colour"};
// The band names stand left of the bands, the hours below them.
constexpr int32 LabelWidth = 120;
constexpr int32 AxisHeight = 30;
constexpr int32 HoursPerLabel = 3;

FWidgetDrawElement MakeBox(FName Name, double X, double Y, double W, double H, const FLinearColor& Color) {
  FWidgetDrawElement Box;
  Box.Kind = FName("Border");
  Box.Name = Name;
  Box.Geometry = {FVector2D(X, Y), FVector2D(W, H)};
  Box.BackgroundColor = Color;
  return Box;
}

FWidgetDrawElement MakeLabel(FName Name, const FString& Text, double X, double Y, double W, double H) {
  FWidgetDrawElement Label;
  Label.Kind = FName("TextBlock");
  Label.Name = Name;
  Label.Text = Text;
  Label.Lines = {Text};
  Label.Font = FSlateFontInfo(FName("Regular"), 16);
  Label.Color = FLinearColor::White;
  Label.Geometry = {FVector2D(X, Y), FVector2D(W, H)};
  Label.Layer = 1;
  return Label;
}

// The picture's frame: a dark margin with each band's name, and below the bands an axis with a
// tick every hour and the time every few hours.
FWidgetDrawList MakeFrame(int32 Width, int32 Height) {
  const FLinearColor Margin(0.08f, 0.08f, 0.1f, 1.0f);
  FWidgetDrawList Frame;
  // The margin box fills the whole picture, and Write later paints the bands straight over its
  // pixels.
  Frame.Elements.push_back(MakeBox(FName("Margin"), 0, 0, Width, Height, Margin));
  for (int32 B = 0; B < Bands; ++B) {
    Frame.Elements.push_back(
        MakeLabel(FName(FString::Printf("Band%d", B)), BandNames[B], 6, B * BandHeight + 6, LabelWidth - 8, BandHeight - 6));
  }
  const int32 AxisTop = Bands * BandHeight;
  for (int32 Hour = 0; Hour <= 24; ++Hour) {
    // Hour 3 lands at 120 + 180 = 300. Hour 24 would fall one pixel past the right edge, so it is
    // held to the last column, 1559.
    const double X = LabelWidth + std::min(Hour * 60, Columns - 1);
    const bool bLabelled = Hour % HoursPerLabel == 0;
    FWidgetDrawElement Tick =
        MakeBox(FName(FString::Printf("Tick%d", Hour)), X, AxisTop, 1, bLabelled ? 8 : 4, FLinearColor(0.8f, 0.8f, 0.8f, 1.0f));
    Tick.Layer = 1;
    Frame.Elements.push_back(Tick);
    // The closing tick at 24 gets no label, which would run off the picture.
    if (!bLabelled || Hour == 24) continue;
    Frame.Elements.push_back(MakeLabel(FName(FString::Printf("Hour%d", Hour)), FString::Printf("%02d:00", Hour), X + 2,
                                       AxisTop + 9, 5 * 8 + 4, AxisHeight - 9));
  }
  return Frame;
}

// The first valid actor of the type, or null; if the world holds several, the iterator's order
// decides.
template <typename T>
T* FirstActor(UWorld* World) {
  for (TActorIterator<T> It(World); It; ++It) {
    if (IsValid(*It)) return *It;
  }
  return nullptr;
}

// Scales the three colours but sets alpha to 1, so a dimmed light turns darker rather than
// transparent.
FLinearColor Scaled(const FLinearColor& Color, float Scale) {
  return FLinearColor(Color.R * Scale, Color.G * Scale, Color.B * Scale, 1.0f);
}
}  // namespace

bool SkyStripCapture::Write(UWorld* World, const FString& PngPath) {
  AQD_TimeOfDaySubsystemActor* Clock = AQD_TimeOfDaySubsystemActor::Get(World);
  if (!Clock) {
    UE_LOG(LogSkyStrip, Error, "Sky strip: the world has no clock.");
    return false;
  }
  AQD_LightDirector* Director = FirstActor<AQD_LightDirector>(World);
  AQD_EnvironmentActor* Environment = FirstActor<AQD_EnvironmentActor>(World);
  // A copy, not a reference, as the loop below changes the clock's own value.
  const FQD_GameTimeOfDay Saved = Clock->GameTimeOfDay;

  const int32 Width = LabelWidth + Columns;
  const int32 Height = Bands * BandHeight + AxisHeight;
  TArray<uint8> Pixels;
  QD::UI::RasterizeDrawList(MakeFrame(Width, Height), Width, Height, Pixels);
  for (int32 Minute = 0; Minute < Columns; ++Minute) {
    // The clock takes hours, so minute 90 is passed as 1.5.
    Clock->SetTimeOfDay(static_cast<float>(Minute) / 60.0f);
    // Made anew for each minute, so no colour carries over from the column before.
    FLinearColor Band[Bands] = {};
    if (Director) {
      const FQD_GameTimeOfDay& Time = Clock->GetGameTimeOfDay();
      // Days and the current time are added and scaled by 2400: 2 days passed and a current time
      // of 0.5 give 6000. It must be set before UpdateLighting so that the director works from
      // this minute.
      Director->TotalTime = (static_cast<float>(Time.DaysPassed) + static_cast<float>(Time.CurrentTime)) * 2400.0f;
      Director->UpdateLighting();
      const ULD_CelestialRotationComponent* Rotation = Director->CelestialRotation.Get();
      // A light's colour is weighted by its alpha: a channel of 0.8 at alpha 0.25 is drawn as 0.2.
      // Without the rotation component both sun and moon are black.
      Band[0] = Scaled(Director->Sun->GetLightColor(), Rotation ? Rotation->GetSunAlpha() : 0.0f);
      Band[1] = Scaled(Director->Moon->GetLightColor(), Rotation ? Rotation->GetMoonAlpha() : 0.0f);
      // The cap keeps a bright sky light from going beyond its own colour: intensity 0.4 dims it,
      // while 3 is drawn as 1.
      Band[2] = Scaled(Director->SkyLight->GetLightColor(), std::min(Director->SkyLight->Intensity, 1.0f));
      Band[3] = Director->ExponentialHeightFog->FogInscatteringLuminance;
    }
    if (Environment) {
      // The sky material is read after this update, or the band would show the minute before.
      Environment->UpdateEnvironment();
      const UMaterialInstanceDynamic* Sky = Environment->SkySphereComponent->SkySphereMaterialInstance.Get();
      Band[4] = IsValid(Sky) ? Sky->GetVectorParameterValue("Color Sky") : FLinearColor(0.0f, 0.0f, 0.0f, 1.0f);
    }
    for (int32 B = 0; B < Bands; ++B) {
      // The light colours are linear, while the picture's bytes are sRGB, so they are converted
      // here.
      const FColor Color = FLinearColor(Band[B].R, Band[B].G, Band[B].B, 1.0f).ToFColorSRGB();
      for (int32 Row = B * BandHeight; Row < (B + 1) * BandHeight; ++Row) {
        // Band 2 covers rows 64 to 95. Its first row at minute 90 starts at byte (64 * 1560 + 120
        // + 90) * 4 = 400200.
        uint8* Pixel = &Pixels[(static_cast<size_t>(Row) * Width + LabelWidth + Minute) * 4];
        Pixel[0] = Color.R;
        Pixel[1] = Color.G;
        Pixel[2] = Color.B;
        Pixel[3] = 255;
      }
    }
  }
  // The world goes on from where it was.
  Clock->GameTimeOfDay = Saved;
  if (Director) Director->UpdateLighting();
  if (Environment) Environment->UpdateEnvironment();

  const std::filesystem::path Path(PngPath.c_str());
  std::error_code DirectoryError;
  // A failure here is not reported by itself; WritePng then fails and its error is logged.
  if (Path.has_parent_path()) std::filesystem::create_directories(Path.parent_path(), DirectoryError);
  const FWidgetPictureResult Result = QD::UI::WritePng(PngPath, Width, Height, Pixels);
  if (!Result.bSucceeded) {
    UE_LOG(LogSkyStrip, Error, "Sky strip: %s", *Result.Error);
    return false;
  }
  // Goes through Report, so the line reaches both standard output and the log.
  Report("Sky strip: %s (%d x %d: sun, moon, sky light, fog, sky colour; a column per game minute from 00:00)", *PngPath,
         Width, Height);
  return true;
}
