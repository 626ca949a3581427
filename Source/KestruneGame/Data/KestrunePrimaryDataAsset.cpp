#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"

#include "Object/Reflection.h"
#include "World/Actor.h"

QD_IMPLEMENT_CLASS(UCharacterComponentDataAsset, KestruneGame) {}
QD_IMPLEMENT_CLASS(UKestrunePrimaryDataAsset, KestruneGame) {
  QD_PROPERTY(R, ComponentDataAssets, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UBehaviourComponentDataAsset, KestruneGame) {
  QD_PROPERTY(R, AIControllerClass, CPF_Edit);
}

UCharacterComponentDataAsset* FindComponentDataAssetOf(const AActor* Actor, const UClass* Class) {
  const auto* Source = dynamic_cast<const IKestruneComponentDataSource*>(Actor);
  return Source ? Source->FindComponentDataAsset(Class) : nullptr;
}

UCharacterComponentDataAsset* UKestrunePrimaryDataAsset::GetComponentDataAssetByType(const UClass* Class) const {
  if (!Class) return nullptr;
  for (const TObjectPtr<UCharacterComponentDataAsset>& Asset : ComponentDataAssets) {
    if (IsValid(Asset.Get()) && Asset->IsA(Class)) return Asset.Get();
  }
  return nullptr;
}
