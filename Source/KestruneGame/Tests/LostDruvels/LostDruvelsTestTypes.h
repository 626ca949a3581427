#pragma once
// Shared pieces of the lost-Druvel tests: a game mode whose game state carries the world map,
// a listener for the search-area events, and a Druvel identity whose avatar is a test creature.

#include "Framework/GameModeBase.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Data/Characters/Identity/QD_BaseGurrowIdentityData.h"
#include "KestruneGame/LostDruvels/QD_SearchAreaSubsystem.h"

class UQD_GurrowIdentityComponent;

class ALostDruvelsTestGameMode : public AGameModeBase {
  QD_CLASS(ALostDruvelsTestGameMode, AGameModeBase)
 public:
  ALostDruvelsTestGameMode();
};

class ULostDruvelsTestListener : public UObject {
  QD_CLASS(ULostDruvelsTestListener, UObject)
 public:
  void OnResolved(FQD_SearchAreaHandle Handle, AActor* ResolvedBy) { Resolved.push_back({Handle, ResolvedBy}); }
  void OnCanceled(FQD_SearchAreaHandle Handle) { Canceled.push_back(Handle); }
  void Listen(UQD_SearchAreaSubsystem* Areas);
  TArray<std::pair<FQD_SearchAreaHandle, AActor*>> Resolved;
  TArray<FQD_SearchAreaHandle> Canceled;
};

// The lost Druvel's avatar.
class ALostDruvelTestCreature : public AQD_CharacterBase {
  QD_CLASS(ALostDruvelTestCreature, AQD_CharacterBase)
 public:
  ALostDruvelTestCreature();
  UQD_GurrowIdentityComponent* Identity = nullptr;
};

class ULostDruvelTestIdentity : public UQD_BaseGurrowIdentityData {
  QD_CLASS(ULostDruvelTestIdentity, UQD_BaseGurrowIdentityData)
 public:
  ULostDruvelTestIdentity();
  UClass* GetAvatarClass() const override { return ALostDruvelTestCreature::StaticClass(); }
  bool TryInitializeRuntimeIdentity(UQD_GurrowIdentityRuntimeData* RuntimeIdentity) override;
};
