#pragma once
// Dialogue animations: a collection per kind of character maps a line's animation tag to the
// montages that may play for it; the game instance's subsystem loads every collection at
// start-up and keys them by character tag.

#include <memory>

#include "Framework/PrimaryDataAsset.h"
#include "Framework/SkeletalMeshComponent.h"
#include "Tags/GameplayTag.h"
#include "World/GameInstanceSubsystem.h"

struct FStreamableHandle;

struct FQD_DialogueAnimationSet {
  QD_STRUCT(FQD_DialogueAnimationSet)
  // One is picked at random per use.
  TArray<TObjectPtr<UAnimMontage>> AnimationSequences;
};

class UQD_DialogueAnimationCollection : public UPrimaryDataAsset {
  QD_CLASS(UQD_DialogueAnimationCollection, UPrimaryDataAsset)

  static const FPrimaryAssetType& AssetType();
  FPrimaryAssetId GetPrimaryAssetId() const override;

  FGameplayTag CharacterTag;
  TMap<FGameplayTag, FQD_DialogueAnimationSet> DialogueAnimations;
};

class UQD_DialogueAnimationSubsystem : public UGameInstanceSubsystem {
  QD_CLASS(UQD_DialogueAnimationSubsystem, UGameInstanceSubsystem)

  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

  // A montage of the character's collection for the animation tag, uniformly at random; none
  // when a step is missing (lines spoken before the load completes play nothing).
  UAnimMontage* PickMontage(FGameplayTag CharacterTag, FGameplayTag AnimationTag) const;

  TMap<FGameplayTag, TObjectPtr<UQD_DialogueAnimationCollection>> AnimationCollectionMap;

 private:
  void OnAnimationCollectionsLoaded(FPrimaryAssetType AssetType);
  std::shared_ptr<FStreamableHandle> LoadHandle;
};
