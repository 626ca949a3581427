#include "MapPictureCapture.h"

#include "Core/Logging.h"
#include "Core/Threading.h"
#include "GameProcess.h"
#include "KestruneGame/Game/KestruneGameState.h"
#include "KestruneGame/Game/QD_GeneratedWorldMapManager.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY_STATIC(LogMapPicture, Log, All)

namespace {
// The map is a few million samples at most: far less than this on any machine.
constexpr double MapTimeoutSeconds = 120.0;

bool WaitWhileGenerating(UEngine* Engine, const UQD_GeneratedWorldMapManager* Manager, float DeltaSeconds, double Deadline) {
  while (IsValid(Manager) && Manager->IsGeneratingMap()) {
    if (FPlatformTime::Seconds() >= Deadline) return false;
    TickEngine(Engine, DeltaSeconds);
  }
  return IsValid(Manager);
}
}  // namespace

bool MapPictureCapture::Write(UEngine* Engine, UWorld* World, const FString& PngPath, int32 Size, float DeltaSeconds) {
  UQD_GeneratedWorldMapManager* Manager = World && World->GetGameState<AKestruneGameState>() ? AKestruneGameState::GetGlobalMapManager(World) : nullptr;
  if (!IsValid(Manager)) {
    UE_LOG(LogMapPicture, Error, "Map picture: the world has no map manager.");
    return false;
  }
  const double Deadline = FPlatformTime::Seconds() + MapTimeoutSeconds;
  // A map the start-up began is finished first: the next one is drawn at the size asked for.
  if (!WaitWhileGenerating(Engine, Manager, DeltaSeconds, Deadline)) {
    UE_LOG(LogMapPicture, Error, "Map picture: the map was not drawn in time.");
    return false;
  }
  Manager->Resolution = static_cast<float>(Size);
  if (!Manager->HasMap() || Manager->GetMapSize() != Size) {
    if (!Manager->GenerateMap() || !WaitWhileGenerating(Engine, Manager, DeltaSeconds, Deadline) || !Manager->HasMap()) {
      UE_LOG(LogMapPicture, Error, "Map picture: the map could not be drawn.");
      return false;
    }
  }
  if (!Manager->WriteMapPng(PngPath)) {
    UE_LOG(LogMapPicture, Error, "Map picture: could not write %s", *PngPath);
    return false;
  }
  UE_LOG(LogMapPicture, Display, "Map picture: wrote %s (%d x %d).", *PngPath, Size, Size);
  return true;
}
