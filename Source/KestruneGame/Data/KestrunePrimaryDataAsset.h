#pragma once
// The game's primary data assets carry component data assets: settings for the components of
// the actor they describe, found by class.

#include "AI/StateTree.h"
#include "Framework/PrimaryDataAsset.h"
#include "Object/SubclassOf.h"

class AActor;
class UBehaviorTree;
class UClass;

// Which of a creature's two brains runs (stored and compared as a byte).
enum class EQD_BrainKind : uint8 { LegacyStateTree = 0, ScriptableBehaviorTree = 1 };
QD_DECLARE_ENUM(EQD_BrainKind)

// Settings of one kind of component.
class UCharacterComponentDataAsset : public UPrimaryDataAsset {
  QD_CLASS(UCharacterComponentDataAsset, UPrimaryDataAsset)
};

// An actor whose components take their settings from a primary data asset (the character):
// code below the actor layer asks it without knowing the actor's class.
class IKestruneComponentDataSource {
 public:
  virtual ~IKestruneComponentDataSource() = default;
  // The first live component data asset of the class, or none.
  virtual UCharacterComponentDataAsset* FindComponentDataAsset(const UClass* Class) const = 0;
};
// Actor's component data asset of the class; none when the actor has no source or none such.
UCharacterComponentDataAsset* FindComponentDataAssetOf(const AActor* Actor, const UClass* Class);
template <class T>
T* FindComponentDataAssetOf(const AActor* Actor) {
  return Cast<T>(FindComponentDataAssetOf(Actor, T::StaticClass()));
}

// How a game data asset names itself: from its identity tag, or by a fixed id.
enum class EKestrunePrimaryAssetIdMode : uint8 { IdentityTag, FixedId };

class UKestrunePrimaryDataAsset : public UPrimaryDataAsset {
  QD_CLASS(UKestrunePrimaryDataAsset, UPrimaryDataAsset)

  // The first live component data asset of the class, or none.
  UCharacterComponentDataAsset* GetComponentDataAssetByType(const UClass* Class) const;
  template <class T>
  T* GetComponentDataAssetByType() const {
    return Cast<T>(GetComponentDataAssetByType(T::StaticClass()));
  }

  TArray<TObjectPtr<UCharacterComponentDataAsset>> ComponentDataAssets;

  // Inputs of the subclasses' id rules.
  EKestrunePrimaryAssetIdMode PrimaryAssetIdMode = EKestrunePrimaryAssetIdMode::IdentityTag;
  // The depth of the identity tag's ancestor that becomes the id's type.
  int32 PrimaryAssetTagDepth = 1;
  FName FixedPrimaryAssetIdName;
  // The primary asset type a class's assets are listed under (read from class defaults).
  FName AssetName;
};

// A character's brain: which kind runs, the behaviour-tree factories, the state tree, and the
// AI controller the character spawns for itself.
class UBehaviourComponentDataAsset : public UCharacterComponentDataAsset {
  QD_CLASS(UBehaviourComponentDataAsset, UCharacterComponentDataAsset)
  EQD_BrainKind BrainKind = EQD_BrainKind::LegacyStateTree;
  // Classes of the behaviour-tree definition factory and context factory.
  TSubclassOf<UObject> ScriptableBehavior;
  TSubclassOf<UObject> BehaviorContextFactory;
  TSubclassOf<AActor> AIController;
  // Carried for scripts; no native code reads it.
  TObjectPtr<UBehaviorTree> BehaviourTree;
  FStateTreeReference BaseStateTree;
};
