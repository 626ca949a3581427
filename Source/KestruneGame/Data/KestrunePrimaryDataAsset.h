#pragma once
// The game's primary data assets carry component data assets: settings for the components of
// the actor they describe, found by class.

#include "Framework/PrimaryDataAsset.h"
#include "Object/SubclassOf.h"

class AActor;
class UClass;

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
};

// The AI controller a character spawns for itself.
class UBehaviourComponentDataAsset : public UCharacterComponentDataAsset {
  QD_CLASS(UBehaviourComponentDataAsset, UCharacterComponentDataAsset)
  TSubclassOf<AActor> AIControllerClass;
};
