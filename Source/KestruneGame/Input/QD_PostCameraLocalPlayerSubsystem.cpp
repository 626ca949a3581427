/*
 * Calls PostCameraTick for one local player after the actors of its world have ticked. The
 * delegate is shared by all worlds, so the handler filters out ticks that are not from the
 * player's own running game world. The handle stored by Initialize is what Deinitialize needs to
 * unbind.
 */
#include "KestruneGame/Input/QD_PostCameraLocalPlayerSubsystem.h"

#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "World/ActorIterator.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_PostCameraLocalPlayerSubsystem, KestruneGame) { R.ClassFlags(CLASS_Abstract); }

void UQD_PostCameraLocalPlayerSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  PostActorTickHandle =
      FWorldDelegates::OnWorldPostActorTick.AddUObject(this, &UQD_PostCameraLocalPlayerSubsystem::OnWorldPostActorTick);
}

void UQD_PostCameraLocalPlayerSubsystem::Deinitialize() {
  FWorldDelegates::OnWorldPostActorTick.Remove(PostActorTickHandle);
  PostActorTickHandle.Reset();
  Super::Deinitialize();
}

void UQD_PostCameraLocalPlayerSubsystem::OnWorldPostActorTick(UWorld* World, ELevelTick TickType, float DeltaSeconds) {
  if (HasAnyFlags(RF_BeginDestroyed) || !World || TickType == LEVELTICK_TimeOnly) return;
  ULocalPlayer* Player = GetLocalPlayer();
  if (!Player || World != Player->GetWorld() || !World->IsGameWorld() || World->bIsTearingDown) return;
  for (TActorIterator<APlayerController> It(World); It; ++It) {
    if (It->GetLocalPlayer() != Player) continue;
    if (It->PlayerCameraManager) PostCameraTick(DeltaSeconds);
    // The search ends at the player's first controller even if that has no camera manager, so the
    // event fires at most once per world tick.
    return;
  }
}
