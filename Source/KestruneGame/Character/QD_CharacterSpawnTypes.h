#pragma once
// What a character spawn request names: the character (by identity tag or explicit class and
// data asset), where it goes and the callbacks that travel with it.

#include "KestruneGame/Character/Customization/QD_CharacterCustomizationDescriptor.h"
#include "Core/CoreMinimal.h"
#include "Core/Math/Rotator.h"
#include "Core/Math/Vector.h"
#include "Object/Delegates.h"
#include "Object/SubclassOf.h"
#include "Object/WeakObjectPtr.h"
#include "Tags/GameplayTag.h"

class AActor;
class ACharacter;
class UActorComponent;
class UCharacterPrimaryDataAsset;
class USceneComponent;

enum class ECharacterSpawnTargetType : uint8 { Actor = 0, Component = 1, Location = 2 };
QD_DECLARE_ENUM(ECharacterSpawnTargetType)

struct FCharacterSpawnTarget {
  QD_STRUCT(FCharacterSpawnTarget)
  ECharacterSpawnTargetType TargetType = ECharacterSpawnTargetType::Location;
  TWeakObjectPtr<AActor> TargetActor;
  TWeakObjectPtr<USceneComponent> TargetComponent;
  FVector TargetLocation = FVector::ZeroVector;
  FRotator TargetRotation = FRotator::ZeroRotator;
};

struct FQD_ExplicitCharacterSpawn {
  QD_STRUCT(FQD_ExplicitCharacterSpawn)
  TSubclassOf<ACharacter> ActorClass;
  TObjectPtr<UCharacterPrimaryDataAsset> CharacterData;
};

// A spawn request's id; -1 is none. Ids stay meaningful to callbacks after the request ends.
struct FQD_CharacterSpawnHandle {
  QD_STRUCT(FQD_CharacterSpawnHandle)
  static constexpr int32 InvalidId = -1;
  int32 HandleId = InvalidId;
  bool IsValid() const { return HandleId != InvalidId; }
  friend bool operator==(const FQD_CharacterSpawnHandle& A, const FQD_CharacterSpawnHandle& B) {
    return A.HandleId == B.HandleId;
  }
};

DECLARE_DELEGATE_ThreeParams(FQD_OnCharacterSpawnedNative, FGameplayTag /*CharacterTag*/, ACharacter* /*SpawnedCharacter*/,
                             int32 /*SpawnHandleId*/);
DECLARE_DELEGATE_RetVal_OneParam(bool, FQD_CanAcceptSpawnedCharacter, ACharacter* /*Character*/);
DECLARE_DELEGATE_OneParam(FQD_OnCharacterSpawnFailed, int32 /*SpawnHandleId*/);
DECLARE_DYNAMIC_DELEGATE_ThreeParams(K2_OnCharacterSpawnedSignature, FGameplayTag, CharacterTag, ACharacter*,
                                     SpawnedCharacter, int32, SpawnHandleId);

struct FCharacterSpawnRequest {
  QD_STRUCT(FCharacterSpawnRequest)

  FGameplayTag CharacterTag;
  TOptional<FQD_ExplicitCharacterSpawn> ExplicitCharacter;
  // Loaded with the character; applying it is the caller's business.
  TOptional<FQD_CharacterCustomizationDescriptor> CharacterCustomization;
  FCharacterSpawnTarget CharacterSpawnTarget;
  // The smart object whose free slot the spawn prefers. Held as a component until smart objects
  // exist: nothing places a character by it yet.
  TWeakObjectPtr<UActorComponent> PreferredSpawnSmartObject;
  bool UseRotationForSpawning = false;
  // Spawn within the request call when everything is already in memory.
  bool SpawnSameFrame = false;
  // Leave construction unfinished; the spawned callback finishes it.
  bool DeferredSpawning = false;

  FQD_OnCharacterSpawnedNative OnCharacterSpawned;
  FQD_CanAcceptSpawnedCharacter CanAcceptSpawnedCharacter;
  FQD_OnCharacterSpawnFailed OnCharacterSpawnFailed;
};
