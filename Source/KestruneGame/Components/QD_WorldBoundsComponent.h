#pragma once
// Checks every few seconds whether its owner stands inside the square world, and reports changes.

#include "Core/Math/Box2D.h"
#include "Object/Delegates.h"
#include "World/ActorComponent.h"
#include "World/TimerManager.h"

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FQD_OnOutsideWorldBoundsChanged, bool, IsOutsideWorldBounds);

class UQD_WorldBoundsComponent : public UActorComponent {
  QD_CLASS(UQD_WorldBoundsComponent, UActorComponent)

  UQD_WorldBoundsComponent();
  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  bool GetIsOutsideWorldBounds() const { return IsOutsideWorldBounds; }
  // 0 inside; otherwise the distance in the ground plane to the nearest point of the bounds.
  double GetDistanceToWorldBounds() const;
  FQD_OnOutsideWorldBoundsChanged& GetOnCurrentlyOutsideWorldBoundsChanged() {
    return OnCurrentlyOutsideWorldBoundsChanged;
  }
  const FBox2D& GetWorldBounds() const { return WorldBounds; }
  bool HasTimer() const;

  float TickInterval = 5.0f;
  FQD_OnOutsideWorldBoundsChanged OnCurrentlyOutsideWorldBoundsChanged;

 private:
  void CheckWorldBounds();
  FVector2D GetOwnerLocation2D() const;
  bool IsInside(const FVector2D& Location) const;

  FBox2D WorldBounds;
  bool bBoundsValid = false;
  FTimerHandle TimerHandle;
  bool IsOutsideWorldBounds = false;
};
