#pragma once
// UQD_PlayerSpawnComponent: gives its player controller's player their Druvel. It waits for the
// player state (and, in the main level, for the identity library), asks the server when called
// on a client, spawns the Druvel where the controller's pawn stands (or at the player's saved
// placement in this level), then restores the player's saved data and possesses it.

#include "Core/CoreMinimal.h"
#include "Tags/GameplayTag.h"
#include "World/ActorComponent.h"

class ACharacter;
class APlayerController;

class UQD_PlayerSpawnComponent : public UActorComponent {
  QD_CLASS(UQD_PlayerSpawnComponent, UActorComponent)

  UQD_PlayerSpawnComponent();

  void SpawnPlayerCharacter();
  // Whether a spawn was asked for and has not finished.
  bool IsSpawnPending() const { return PendingSpawnId != -1; }

 private:
  void Server_SpawnPlayerCharacter();
  void OnPlayerCharacterSpawned(FGameplayTag CharacterTag, ACharacter* Character, int32 HandleId);
  void OnPlayerCharacterSpawnFailed(int32 HandleId);
  void PossessPlayerCharacter(ACharacter* Character, bool bFinishSpawning);
  void RetryNextTick();
  APlayerController* GetController() const;

  // The spawn in flight for this controller; a repeat while it loads asks for nothing more.
  int32 PendingSpawnId = -1;
  bool bRetryScheduled = false;
};
