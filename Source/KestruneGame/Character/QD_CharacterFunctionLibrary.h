#pragma once
// Reading a character's data asset, its identity tag, its component settings and its feet.

#include <optional>

#include "Core/Math/Transform.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityTypes.h"
#include "Object/Object.h"
#include "Tags/GameplayTag.h"

class AActor;
class ACharacter;
class APawn;
class UCharacterComponentDataAsset;
class UCharacterPrimaryDataAsset;
class UClass;
class UQD_GurrowIdentityRuntimeData;

class UQD_CharacterFunctionLibrary : public UObject {
  QD_CLASS(UQD_CharacterFunctionLibrary, UObject)

  // The data asset of a living character base; none otherwise.
  static UCharacterPrimaryDataAsset* GetCharacterDataAsset(AActor* Actor);
  // The character tag of a living character base's data asset; the empty tag otherwise (no log).
  static FGameplayTag GetCharacterTag(AActor* Actor);
  // The first component data asset of the class in the actor's character data asset.
  static UCharacterComponentDataAsset* GetComponentDataAssetByType(const AActor* Actor, const UClass* Class);
  template <class T>
  static T* GetComponentDataAssetByType(const AActor* Actor) {
    return Cast<T>(GetComponentDataAssetByType(Actor, T::StaticClass()));
  }
  // Where the character stands: the bottom of its capsule, turned as the character.
  static FTransform GetFeetTransform(const ACharacter* Character);
  // The description held by the actor's identity component; unset without one.
  static std::optional<FQD_GurrowIdentityDescription> GetIdentityDescription(const AActor* Actor);
  // The identity the actor's identity component has attached it to; none otherwise.
  static UQD_GurrowIdentityRuntimeData* GetIdentityRuntimeData(const AActor* Actor);
  // The dead flag of a character base; false for anything else.
  static bool IsDead(const AActor* Actor);
  // Without authority the pawn's own answer; with it, whether the pawn's controller is the
  // world's first player controller (the host's own player on a listen server).
  static bool IsLocallyControlled(const APawn* Pawn);
};
