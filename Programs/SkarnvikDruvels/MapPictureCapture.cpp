#include "MapPictureCapture.h"

#include <thread>

#include "Core/Logging.h"
#include "Core/Threading.h"
#include "KestruneGame/Game/KestruneGameState.h"
#include "KestruneGame/Game/QD_GeneratedWorldMapManager.h"
#include "ProcessLog.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY_STATIC(LogMapPicture, Log, All)

namespace {
// The map is a few million samples at most: far less than this on any machine.
constexpr double MapTimeoutSeconds = 120.0;

// The map is drawn on workers and handed over through the game-thread queue: the world does
// not tick meanwhile, so the picture costs no game time.
bool WaitWhileGenerating(const UQD_GeneratedWorldMapManager* Manager, double Deadline) {
  while (IsValid(Manager) && Manager->IsGeneratingMap()) {
    if (FPlatformTime::Seconds() >= Deadline) return false;
    if (FGameThreadQueue::Get().Pump() == 0) std::this_thread::yield();
  }
  return IsValid(Manager);
}
}  // namespace

bool MapPictureCapture::Write(UWorld* World, const FString& PngPath, int32 Size, bool bDrawFog) {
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
  Manager->Resolution = static_cast<float>(Size);
  if (!Manager->HasMap() || Manager->GetPictureSize() != Size) {
    if (!Manager->DrawPicture() || !WaitWhileGenerating(Manager, Deadline) || !Manager->HasMap()) {
      UE_LOG(LogMapPicture, Error, "Map picture: the map could not be drawn.");
      return false;
    }
  }
  if (!Manager->WriteMapPng(PngPath, bDrawFog)) {
    UE_LOG(LogMapPicture, Error, "Map picture: could not write %s", *PngPath);
    return false;
  }
  Report("Map picture: wrote %s (%d x %d).", *PngPath, Size, Size);
  return true;
}
