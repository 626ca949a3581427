#pragma once
// The world's live characters by class, from begin play to end play, with spawn and despawn
// events.

#include <unordered_set>

#include "Object/Delegates.h"
#include "World/WorldSubsystem.h"

class AQD_CharacterBase;

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FQD_OnCharacterSpawnEvent, AQD_CharacterBase*, InCharacter);

struct FRegisteredCharacters {
  TSet<TObjectPtr<AQD_CharacterBase>> Characters;
};

class UQD_CharacterSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_CharacterSubsystem, UWorldSubsystem)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  void RegisterCharacter(AQD_CharacterBase* Character);
  void BroadcastCharacterDespawn(AQD_CharacterBase* Character);
  // The registered characters of exactly this class (none when there are none).
  const FRegisteredCharacters* FindCharacters(const UClass* Class) const;

  FQD_OnCharacterSpawnEvent OnCharacterSpawned;
  FQD_OnCharacterSpawnEvent OnCharacterDespawned;
  TMap<TObjectPtr<UClass>, FRegisteredCharacters> Characters;
};
