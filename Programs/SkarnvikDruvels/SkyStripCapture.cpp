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
constexpr int32 Columns = 24 * 60;
// Sun and moon light times alpha, sky light, fog inscattering, the environment's sky colour.
constexpr int32 Bands = 5;
constexpr int32 BandHeight = 32;

template <typename T>
T* FirstActor(UWorld* World) {
  for (TActorIterator<T> It(World); It; ++It) {
    if (IsValid(*It)) return *It;
  }
  return nullptr;
}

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
  const FQD_GameTimeOfDay Saved = Clock->GameTimeOfDay;

  TArray<uint8> Pixels(static_cast<size_t>(Columns) * Bands * BandHeight * 4, 0);
  for (int32 Minute = 0; Minute < Columns; ++Minute) {
    Clock->SetTimeOfDay(static_cast<float>(Minute) / 60.0f);
    FLinearColor Band[Bands] = {};
    if (Director) {
      const FQD_GameTimeOfDay& Time = Clock->GetGameTimeOfDay();
      Director->TotalTime = (static_cast<float>(Time.DaysPassed) + static_cast<float>(Time.CurrentTime)) * 2400.0f;
      Director->UpdateLighting();
      const ULD_CelestialRotationComponent* Rotation = Director->CelestialRotation.Get();
      Band[0] = Scaled(Director->Sun->GetLightColor(), Rotation ? Rotation->GetSunAlpha() : 0.0f);
      Band[1] = Scaled(Director->Moon->GetLightColor(), Rotation ? Rotation->GetMoonAlpha() : 0.0f);
      Band[2] = Scaled(Director->SkyLight->GetLightColor(), std::min(Director->SkyLight->Intensity, 1.0f));
      Band[3] = Director->ExponentialHeightFog->FogInscatteringLuminance;
    }
    if (Environment) {
      Environment->UpdateEnvironment();
      const UMaterialInstanceDynamic* Sky = Environment->SkySphereComponent->SkySphereMaterialInstance.Get();
      Band[4] = IsValid(Sky) ? Sky->GetVectorParameterValue("Color Sky") : FLinearColor(0.0f, 0.0f, 0.0f, 1.0f);
    }
    for (int32 B = 0; B < Bands; ++B) {
      const FColor Color = FLinearColor(Band[B].R, Band[B].G, Band[B].B, 1.0f).ToFColorSRGB();
      for (int32 Row = B * BandHeight; Row < (B + 1) * BandHeight; ++Row) {
        uint8* Pixel = &Pixels[(static_cast<size_t>(Row) * Columns + Minute) * 4];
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
  if (Path.has_parent_path()) std::filesystem::create_directories(Path.parent_path(), DirectoryError);
  const FWidgetPictureResult Result = QD::UI::WritePng(PngPath, Columns, Bands * BandHeight, Pixels);
  if (!Result.bSucceeded) {
    UE_LOG(LogSkyStrip, Error, "Sky strip: %s", *Result.Error);
    return false;
  }
  Report("Sky strip: %s (%d x %d: sun, moon, sky light, fog, sky colour)", *PngPath, Columns, Bands * BandHeight);
  return true;
}
