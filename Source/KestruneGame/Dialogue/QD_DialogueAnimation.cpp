/*
 * Loads the dialogue animation collections asynchronously and answers which montage to play for a
 * character and a line. Initialize starts the load, its callback fills AnimationCollectionMap, and
 * PickMontage only reads that map. Until the callback has run, or when there is no asset manager,
 * the map is empty and each pick returns null.
 */
#include "KestruneGame/Dialogue/QD_DialogueAnimation.h"

#include "Core/Math/MathUtility.h"
#include "Framework/AssetManager.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FQD_DialogueAnimationSet, KestruneGame) { QD_PROPERTY(R, AnimationSequences, CPF_Edit | CPF_BlueprintVisible); }
QD_IMPLEMENT_CLASS(UQD_DialogueAnimationCollection, KestruneGame) {
  QD_PROPERTY(R, CharacterTag, CPF_Edit | CPF_DisableEditOnInstance);
  QD_PROPERTY(R, DialogueAnimations, CPF_Edit | CPF_DisableEditOnInstance);
}
QD_IMPLEMENT_CLASS(UQD_DialogueAnimationSubsystem, KestruneGame) { QD_PROPERTY(R, AnimationCollectionMap, CPF_Transient); }

const FPrimaryAssetType& UQD_DialogueAnimationCollection::AssetType() {
  static const FPrimaryAssetType Type("DialogueAnimationCollection");
  return Type;
}

// The id pairs the shared type with the asset's own name; the subsystem loads and lists
// collections by that same type.
FPrimaryAssetId UQD_DialogueAnimationCollection::GetPrimaryAssetId() const { return FPrimaryAssetId(AssetType(), GetFName()); }

void UQD_DialogueAnimationSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  AnimationCollectionMap.clear();
  UAssetManager* Assets = UAssetManager::GetIfInitialized();
  if (!Assets) return;
  const FPrimaryAssetType Type = UQD_DialogueAnimationCollection::AssetType();
  LoadHandle = Assets->LoadPrimaryAssetsWithType(
      Type, {}, FStreamableDelegate::CreateWeakLambda(this, [this, Type] { OnAnimationCollectionsLoaded(Type); }));
}

void UQD_DialogueAnimationSubsystem::Deinitialize() {
  // Cancelled before the map is cleared, so that a load still under way does not fill it again
  // after shutdown.
  if (LoadHandle) LoadHandle->CancelHandle();
  LoadHandle.reset();
  AnimationCollectionMap.clear();
  Super::Deinitialize();
}

void UQD_DialogueAnimationSubsystem::OnAnimationCollectionsLoaded(FPrimaryAssetType AssetType) {
  UAssetManager* Assets = UAssetManager::GetIfInitialized();
  TArray<FPrimaryAssetId> Ids;
  if (!Assets || !Assets->GetPrimaryAssetIdList(AssetType, Ids)) return;
  for (const FPrimaryAssetId& Id : Ids) {
    // A later collection for the same character replaces the earlier one.
    if (auto* Collection = Assets->GetPrimaryAssetObject<UQD_DialogueAnimationCollection>(Id)) {
      AnimationCollectionMap.insert_or_assign(Collection->CharacterTag, Collection);
    }
  }
}

UAnimMontage* UQD_DialogueAnimationSubsystem::PickMontage(FGameplayTag CharacterTag, FGameplayTag AnimationTag) const {
  auto Found = AnimationCollectionMap.find(CharacterTag);
  const UQD_DialogueAnimationCollection* Collection = Found != AnimationCollectionMap.end() ? Found->second.Get() : nullptr;
  if (!IsValid(Collection)) return nullptr;
  auto Set = Collection->DialogueAnimations.find(AnimationTag);
  if (Set == Collection->DialogueAnimations.end() || Set->second.AnimationSequences.empty()) return nullptr;
  const TArray<TObjectPtr<UAnimMontage>>& Montages = Set->second.AnimationSequences;
  // The empty set was rejected above, so the index is in range: three montages give 0, 1 or 2. An
  // unset entry in the array still yields null.
  return Montages[size_t(FMath::RandHelper(Num(Montages)))].Get();
}
