/*
 * Sets a console variable on a freeze request at once, but defers the release to Tick, which waits
 * for the world's time to move on. bFrozen follows the last value written and bReleasePending
 * marks a release still to be made.
 */
#include "KestruneGame/Voxel/QD_VoxelCameraFreezeSubsystem.h"

#include "Core/Console.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Object/Reflection.h"
#include "World/ActorIterator.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_VoxelCameraFreezeSubsystem, KestruneGame) {
  QD_FUNCTION(R, FreezeVoxelCamera, FUNC_Native | FUNC_BlueprintCallable,
             {"bFreeze"});
  QD_FUNCTION(R, IsVoxelCameraFrozen,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
}

namespace {
constexpr const char* FreezeVariable = "voxel.FreezeCamera";
}  // namespace

void UQD_VoxelCameraFreezeSubsystem::SetCameraFrozen(bool bNewFrozen, const FString& Reason) {
  IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(FreezeVariable);
  if (!Variable) {
    UE_LOG(LogKestrune, Warning, "Voxel camera freeze: console variable '%s' not found.", FreezeVariable);
    return;
  }
  Variable->Set(bNewFrozen ? "1" : "0", ECVF_SetByCode);
  // Reached only when the variable was found, so a failed lookup leaves the state unchanged.
  bFrozen = bNewFrozen;
  UE_LOG(LogKestrune, Display, "Voxel camera %s: %s.", bNewFrozen ? "frozen" : "released", *Reason);
}

void UQD_VoxelCameraFreezeSubsystem::FreezeVoxelCamera(bool bFreeze) {
  if (bFreeze) {
    // A new freeze cancels a release still waiting.
    bReleasePending = false;
    if (!bFrozen) SetCameraFrozen(true, "requested");
    return;
  }
  // Repeated release requests keep the first one's time, so they cannot postpone it.
  if (bFrozen && !bReleasePending) {
    bReleasePending = true;
    ReleaseRequestTime = GetWorld() ? GetWorld()->GetTimeSeconds() : 0.0;
  }
}

void UQD_VoxelCameraFreezeSubsystem::Tick(float) {
  if (!bReleasePending) return;
  UWorld* World = GetWorld();
  APlayerController* Controller = nullptr;
  for (TActorIterator<APlayerController> It(World); It && !Controller; ++It) Controller = *It;
  const APlayerCameraManager* CameraManager = Controller ? Controller->PlayerCameraManager.Get() : nullptr;
  // A release asked for at 12.0 waits while the time is 12.0 and happens at 12.02. Without a
  // camera manager there is no wait.
  if (CameraManager && World->GetTimeSeconds() <= ReleaseRequestTime) return;
  bReleasePending = false;
  SetCameraFrozen(false, "released, camera back on the player's view");
}

void UQD_VoxelCameraFreezeSubsystem::Deinitialize() {
  // Console variables outlive the world, so the freeze must not be left behind.
  if (bFrozen) SetCameraFrozen(false, "world teardown");
  Super::Deinitialize();
}
