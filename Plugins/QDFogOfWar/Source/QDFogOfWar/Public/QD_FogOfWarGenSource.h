#pragma once
// UQD_FogOfWarGenSource: makes the fog of war follow one actor (typically a player's pawn). On
// the server it samples the actor's position twice a second and marks itself dirty once the
// actor has moved DistanceForUpdate since the last stored position; the fog subsystem's next
// pass reveals around it.

#include "Core/Math/Vector.h"
#include "Object/WeakObjectPtr.h"
#include "World/ActorComponent.h"
#include "World/EngineTypes.h"
#include "World/TimerManager.h"

class AActor;

class UQD_FogOfWarGenSource : public UActorComponent {
  QD_CLASS(UQD_FogOfWarGenSource, UActorComponent)

  UQD_FogOfWarGenSource();

  void BeginPlay() override;
  void EndPlay(EEndPlayReason::Type EndPlayReason) override;

  // Server only: starts following the actor.
  void InitializeFrom(AActor* InGenSourceViewActor);
  void Invalidate();
  void InvalidateDirty() { bPositionDirty = false; }
  FVector2D GetPosition() const { return Position; }
  bool GetIsPositionDirty() const { return bPositionDirty; }
  bool HasValidViewActor() const;
  AActor* GetViewActor() const;

  // World units.
  float DistanceForUpdate = 500.f;

 private:
  void OnGenSourceViewActorEndPlay(AActor* Actor, EEndPlayReason::Type EndPlayReason);
  void TryUpdatePosition();
  FVector2D GetViewActorPosition() const;

  TWeakObjectPtr<AActor> GenSourceViewActor;
  FVector2D Position = FVector2D(0.0, 0.0);
  bool bPositionDirty = false;
  FTimerHandle UpdateTimerHandle;
};
