/*
 * Compares the owner's ground position with a square centred on the origin, once at begin play and
 * then on a repeating timer. Listeners hear about crossings, while the distance is worked out
 * afresh on each call.
 */
#include "KestruneGame/Components/QD_WorldBoundsComponent.h"

#include <algorithm>
#include <cmath>

#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"
#include "QD_WorldDeveloperSettings.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_WorldBoundsComponent, KestruneGame) {
  QD_PROPERTY(R, TickInterval, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, OnCurrentlyOutsideWorldBoundsChanged,
             CPF_BlueprintAssignable);
  QD_FUNCTION(R, GetIsOutsideWorldBounds,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const);
  QD_FUNCTION(R, GetDistanceToWorldBounds,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const);
}

UQD_WorldBoundsComponent::UQD_WorldBoundsComponent() { PrimaryComponentTick.bCanEverTick = false; }

void UQD_WorldBoundsComponent::BeginPlay() {
  Super::BeginPlay();
  const UQD_WorldDeveloperSettings* Settings = UQD_WorldDeveloperSettings::Get();
  // A WorldSize of 1000 gives bounds from -500 to 500 on both axes. Without settings they shrink
  // to the origin, and every position counts as outside.
  const double Half = Settings ? double(Settings->WorldSize) / 2.0 : 0.0;
  WorldBounds = FBox2D(FVector2D(-Half, -Half), FVector2D(Half, Half));
  bBoundsValid = true;
  if (UWorld* World = GetWorld()) {
    // The timer calls back through a weak binding and is cleared at end of play, so it never
    // reaches a destroyed component.
    World->GetTimerManager().SetTimer(TimerHandle, this, &UQD_WorldBoundsComponent::CheckWorldBounds, TickInterval, true);
  }
  // Checks at once instead of waiting a full TickInterval. The flag starts as false, so an owner
  // that begins inside causes no broadcast.
  CheckWorldBounds();
}

void UQD_WorldBoundsComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(TimerHandle);
  Super::EndPlay(EndPlayReason);
}

bool UQD_WorldBoundsComponent::HasTimer() const {
  const UWorld* World = GetWorld();
  return World && World->GetTimerManager().IsTimerActive(TimerHandle);
}

FVector2D UQD_WorldBoundsComponent::GetOwnerLocation2D() const {
  const AActor* Owner = GetOwner();
  const USceneComponent* Root = Owner ? Owner->GetRootComponent() : nullptr;
  // An owner without a root component is treated as standing at the origin.
  const FVector Location = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
  return FVector2D(Location.X, Location.Y);
}

bool UQD_WorldBoundsComponent::IsInside(const FVector2D& L) const {
  // The comparisons are strict, so a point exactly on the edge is outside although its distance is
  // 0.
  return WorldBounds.Min.X < L.X && L.X < WorldBounds.Max.X && WorldBounds.Min.Y < L.Y && L.Y < WorldBounds.Max.Y;
}

void UQD_WorldBoundsComponent::CheckWorldBounds() {
  const bool bOutside = !IsInside(GetOwnerLocation2D());
  if (bOutside == IsOutsideWorldBounds) return;
  IsOutsideWorldBounds = bOutside;
  OnCurrentlyOutsideWorldBoundsChanged.Broadcast(IsOutsideWorldBounds);
}

double UQD_WorldBoundsComponent::GetDistanceToWorldBounds() const {
  const FVector2D L = GetOwnerLocation2D();
  if (IsInside(L)) return 0.0;
  // Clamping gives the nearest point of the square. With bounds of 500, the position (800, 900)
  // clamps to (500, 500), and the offsets 300 and 400 make a distance of 500.
  const double X = std::clamp(L.X, WorldBounds.Min.X, WorldBounds.Max.X);
  const double Y = std::clamp(L.Y, WorldBounds.Min.Y, WorldBounds.Max.Y);
  return std::hypot(L.X - X, L.Y - Y);
}
