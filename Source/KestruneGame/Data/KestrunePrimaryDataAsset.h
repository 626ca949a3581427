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
