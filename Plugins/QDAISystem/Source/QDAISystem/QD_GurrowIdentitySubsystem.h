#pragma once
// The world's identities of players: where each player was last placed, by unique net id, and
// an event when player identities change.

#include "Core/Math/Transform.h"
#include "Object/Delegates.h"
#include "World/WorldSubsystem.h"

class APlayerState;

DECLARE_MULTICAST_DELEGATE(FQD_OnPlayerIdentitiesChanged);

struct FQD_PlayerSavedPlacement {
  bool bHasPlacement = false;
  FTransform Transform;
  FString LevelName;
};

class UQD_GurrowIdentitySubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_GurrowIdentitySubsystem, UWorldSubsystem)

  static UQD_GurrowIdentitySubsystem* Get(const UWorld* World);

  void SetSavedPlacement(const FString& UniqueNetId, const FTransform& Transform, const FString& LevelName);
  // The player's placement when one was saved in the world's current level.
  bool GetSavedPlacement(const APlayerState* PlayerState, FTransform& OutTransform) const;

  FQD_OnPlayerIdentitiesChanged OnPlayerIdentitiesChanged;

 private:
  TMap<FString, FQD_PlayerSavedPlacement> Placements;
};
