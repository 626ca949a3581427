/*
 * Tracks one actor's position on the server as a spot from which fog is revealed. BeginPlay
 * registers the component with the subsystem, InitializeFrom binds a view actor and starts a
 * timer, and the timer sets the dirty flag once the actor has moved far enough for the subsystem
 * to look again. Invalidate undoes the binding and has to come before a second InitializeFrom
 * while the first actor is still valid.
 */
#include "QD_FogOfWarGenSource.h"

#include "Object/Reflection.h"
#include "QD_FogOfWarBuffer.h"
#include "QD_FogOfWarSubsystem.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"
#include "World/World.h"

namespace {
constexpr float SampleInterval = 0.5f;
}

QD_IMPLEMENT_CLASS(UQD_FogOfWarGenSource, QDFogOfWar) {
  QD_PROPERTY(R, DistanceForUpdate, CPF_Edit | CPF_DisableEditOnInstance);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, InitializeFrom, Callable, {"GenSourceViewActor"});
  QD_FUNCTION(R, Invalidate, Callable);
  QD_FUNCTION(R, InvalidateDirty, Callable);
  QD_FUNCTION(R, GetPosition, Callable);
  QD_FUNCTION(R, GetIsPositionDirty, Callable);
  QD_FUNCTION(R, OnGenSourceViewActorEndPlay, FUNC_Native, {"Actor", "EndPlayReason"});
}

UQD_FogOfWarGenSource::UQD_FogOfWarGenSource() { PrimaryComponentTick.bCanEverTick = false; }

void UQD_FogOfWarGenSource::BeginPlay() {
  Super::BeginPlay();
  UWorld* World = GetWorld();
  if (!World || World->IsNetMode(NM_Client)) return;
  UQD_FogOfWarSubsystem* Fog = World->GetSubsystem<UQD_FogOfWarSubsystem>();
  if (!Fog) return;
  Fog->RegisterGenSource(this);
  // Reveals at once instead of at the next timer tick; a source that has no view actor yet is
  // skipped there.
  if (Fog->IsRevealRunning()) Fog->RevealAroundSources();
}

void UQD_FogOfWarGenSource::EndPlay(EEndPlayReason::Type EndPlayReason) {
  Invalidate();
  UWorld* World = GetWorld();
  if (UQD_FogOfWarSubsystem* Fog = World ? World->GetSubsystem<UQD_FogOfWarSubsystem>() : nullptr) Fog->UnregisterGenSource(this);
  Super::EndPlay(EndPlayReason);
}

// Does nothing on clients or without authority, and refuses to replace a view actor that is still
// valid, so one binding and one timer exist at a time.
void UQD_FogOfWarGenSource::InitializeFrom(AActor* InGenSourceViewActor) {
  UWorld* World = GetWorld();
  const AActor* Owner = GetOwner();
  if (!World || World->IsNetMode(NM_Client) || !Owner || !Owner->HasAuthority()) return;
  if (!IsValid(InGenSourceViewActor) || InGenSourceViewActor->IsActorBeingDestroyed()) {
    UE_LOG(LogQDFogOfWar, Warning, "FogOfWarGenSource: InitializeFrom: GenSourceViewActor is not valid.");
    return;
  }
  if (HasValidViewActor()) {
    UE_LOG(LogQDFogOfWar, Warning, "FogOfWarGenSource: InitializeFrom: GenSourceViewActor is already valid. Call Invalidate first.");
    return;
  }
  GenSourceViewActor = InGenSourceViewActor;
  Position = GetViewActorPosition();
  // Dirty from the start, so the first reveal does not wait for movement.
  bPositionDirty = true;
  InGenSourceViewActor->OnEndPlay.AddUniqueDynamic(this, &UQD_FogOfWarGenSource::OnGenSourceViewActorEndPlay);
  World->GetTimerManager().SetTimer(UpdateTimerHandle, this, &UQD_FogOfWarGenSource::TryUpdatePosition, SampleInterval, true,
                                    SampleInterval);
}

void UQD_FogOfWarGenSource::Invalidate() {
  // The delegate is removed while the pointer still resolves; after Reset the actor could no
  // longer be reached.
  if (AActor* Actor = GenSourceViewActor.Get()) Actor->OnEndPlay.RemoveDynamic(this, &UQD_FogOfWarGenSource::OnGenSourceViewActorEndPlay);
  GenSourceViewActor.Reset();
  bPositionDirty = false;
  Position = FVector2D(0.0, 0.0);
  if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(UpdateTimerHandle);
}

void UQD_FogOfWarGenSource::OnGenSourceViewActorEndPlay(AActor* Actor, EEndPlayReason::Type EndPlayReason) {
  // Other reasons leave the binding in place; TryUpdatePosition drops it once the actor is no
  // longer valid.
  if (EndPlayReason == EEndPlayReason::Destroyed) Invalidate();
}

FVector2D UQD_FogOfWarGenSource::GetViewActorPosition() const {
  const AActor* Actor = GenSourceViewActor.Get();
  if (!IsValid(Actor)) {
    UE_LOG(LogQDFogOfWar, Warning, "FogOfWarGenSource: GetViewActorPosition: GenSourceViewActor is not valid.");
    return FVector2D(0.0, 0.0);
  }
  const USceneComponent* Root = Actor->GetRootComponent();
  if (!Root) return FVector2D(0.0, 0.0);
  const FVector Location = Root->GetComponentLocation();
  return FVector2D(Location.X, Location.Y);
}

void UQD_FogOfWarGenSource::TryUpdatePosition() {
  const AActor* Actor = GenSourceViewActor.Get();
  if (!IsValid(Actor) || Actor->IsActorBeingDestroyed()) {
    UE_LOG(LogQDFogOfWar, Warning, "FogOfWarGenSource: TryUpdatePosition: GenSourceViewActor is not valid. Invalidating.");
    Invalidate();
    return;
  }
  const FVector2D Current = GetViewActorPosition();
  if (Current == Position) return;
  // Distance counts from the last accepted position, so slow steps add up: with a threshold of
  // 100, a first step of 60 is ignored and a second one the same way, 120 in total, sets the flag.
  if ((Current - Position).Size() >= DistanceForUpdate) {
    Position = Current;
    bPositionDirty = true;
  }
}

bool UQD_FogOfWarGenSource::HasValidViewActor() const { return IsValid(GenSourceViewActor.Get()); }

AActor* UQD_FogOfWarGenSource::GetViewActor() const { return GenSourceViewActor.Get(); }
