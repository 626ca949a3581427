/*
 * Registers the game's data asset classes with reflection and finds component settings by class. A
 * caller holding an actor uses FindComponentDataAssetOf, which passes the question to the actor's
 * data source; a caller holding the asset asks it directly.
 */
#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"

#include "Framework/BehaviorTree.h"
#include "Object/Reflection.h"
#include "World/Actor.h"

QD_IMPLEMENT_CLASS(UCharacterComponentDataAsset, KestruneGame) {}
QD_IMPLEMENT_CLASS(UKestrunePrimaryDataAsset, KestruneGame) {
  QD_PROPERTY(R, ComponentDataAssets, CPF_Edit);
  QD_PROPERTY(R, AssetName, CPF_Edit);
}
QD_IMPLEMENT_ENUM(EQD_BrainKind, KestruneGame) {
  E.Value("LegacyStateTree", 0);
  E.Value("ScriptableBehaviorTree", 1);
}
QD_IMPLEMENT_CLASS(UBehaviourComponentDataAsset, KestruneGame) {
  QD_PROPERTY(R, BrainKind, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, ScriptableBehavior, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, BehaviorContextFactory, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, AIController, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, BehaviourTree, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, BaseStateTree, CPF_Edit | CPF_BlueprintVisible);
}

UCharacterComponentDataAsset* FindComponentDataAssetOf(const AActor* Actor, const UClass* Class) {
  // A null actor needs no test of its own, since dynamic_cast turns null into null; an actor
  // without the interface ends the same way.
  const auto* Source = dynamic_cast<const IKestruneComponentDataSource*>(Actor);
  return Source ? Source->FindComponentDataAsset(Class) : nullptr;
}

UCharacterComponentDataAsset* UKestrunePrimaryDataAsset::GetComponentDataAssetByType(const UClass* Class) const {
  if (!Class) return nullptr;
  for (const TObjectPtr<UCharacterComponentDataAsset>& Asset : ComponentDataAssets) {
    // IsValid goes first because a slot may be null. IsA also accepts subclasses, so with two
    // matches the list order decides.
    if (IsValid(Asset.Get()) && Asset->IsA(Class)) return Asset.Get();
  }
  return nullptr;
}
