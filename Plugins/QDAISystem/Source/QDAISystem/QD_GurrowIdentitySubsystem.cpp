/*
 * Keeps one saved placement per player and hands it out just for the level it was saved in. The
 * unique net id is the key on both sides, so saving and looking up must use the same form of it.
 */
#include "QD_GurrowIdentitySubsystem.h"

#include "Framework/PlayerState.h"
#include "Object/Reflection.h"
#include "World/GameplayStatics.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_GurrowIdentitySubsystem, QDAISystem) {}

UQD_GurrowIdentitySubsystem* UQD_GurrowIdentitySubsystem::Get(const UWorld* World) {
  return UWorld::GetSubsystem<UQD_GurrowIdentitySubsystem>(World);
}

void UQD_GurrowIdentitySubsystem::SetSavedPlacement(const FString& UniqueNetId, const FTransform& Transform,
                                                    const FString& LevelName) {
  // A new id gets an entry here; a known one is overwritten.
  FQD_PlayerSavedPlacement& Placement = Placements[UniqueNetId];
  Placement.bHasPlacement = true;
  Placement.Transform = Transform;
  Placement.LevelName = LevelName;
}

bool UQD_GurrowIdentitySubsystem::GetSavedPlacement(const APlayerState* PlayerState, FTransform& OutTransform) const {
  if (!IsValid(PlayerState)) return false;
  auto It = Placements.find(PlayerState->GetUniqueId());
  if (It == Placements.end() || !It->second.bHasPlacement) return false;
  // On this and the other failures OutTransform is left untouched.
  if (It->second.LevelName != UGameplayStatics::GetCurrentLevelName(GetWorld())) return false;
  OutTransform = It->second.Transform;
  return true;
}
