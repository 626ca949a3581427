/*
 * Registers the character asset's properties, works out its primary asset id from the tag or from
 * fixed names, and hands its start equipment to inventories. The id has two sources, and
 * PrimaryAssetIdMode can rule out the tag.
 */
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"

#include "KestruneGame/Character/Customization/QD_CharacterCustomizationPreset.h"
#include "Framework/Character.h"
#include "KestruneGame/Data/KestrunePrimaryAssetFunctionLibrary.h"
#include "KestruneGame/Inventory/QD_LootTablePrimaryDataAsset.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UCharacterPrimaryDataAsset, KestruneGame) {
  QD_PROPERTY(R, Character, CPF_Edit);
  QD_PROPERTY(R, CharacterTag, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, StartEquipment, CPF_Edit);
  QD_PROPERTY(R, BaseCustomizationPresets, CPF_Edit);
  QD_FUNCTION(R, GetDataAssetForComponent, FUNC_Native | FUNC_BlueprintCallable, {"Class"});
  QD_PROPERTY(R, VuzareSkinParameterOverrideAsset, CPF_Edit);
}

UCharacterComponentDataAsset* UCharacterPrimaryDataAsset::GetDataAssetForComponent(const UClass* Class) const {
  // Rejects null and unrelated classes before the lookup by type.
  if (!Class || !Class->IsChildOf(UCharacterComponentDataAsset::StaticClass())) return nullptr;
  return GetComponentDataAssetByType(Class);
}

UCharacterPrimaryDataAsset::UCharacterPrimaryDataAsset() {
  PrimaryAssetTagDepth = 2;
  FixedPrimaryAssetIdName = NAME_None;
}

FPrimaryAssetId UCharacterPrimaryDataAsset::GetPrimaryAssetId() const {
  // In FixedId mode even a valid tag is passed over. When the tag is used, the converted id is
  // returned as it is, with no fallback to the names below.
  if (CharacterTag.IsValid() && PrimaryAssetIdMode != EKestrunePrimaryAssetIdMode::FixedId) {
    FPrimaryAssetId Id;
    UKestrunePrimaryAssetFunctionLibrary::ConvertGameplayTagToPrimaryAssetId(CharacterTag, PrimaryAssetTagDepth, Id);
    return Id;
  }
  // An asset named Wolf with the fixed name Boss gives Wolf:Boss.
  const FPrimaryAssetId Id = FixedPrimaryAssetIdName.IsNone()
                                 ? FPrimaryAssetId(FPrimaryAssetType("Character.Druvel"), FName("Player"))
                                 : FPrimaryAssetId(FPrimaryAssetType(GetFName()), FixedPrimaryAssetIdName);
  return Id.IsValid() ? Id : Super::GetPrimaryAssetId();
}

void UCharacterPrimaryDataAsset::GiveStartEquipment(const TArray<UActorComponent*>& Inventories) const {
  for (const TObjectPtr<UQD_LootTablePrimaryDataAsset>& LootTable : StartEquipment) {
    // Empty or dead entries are skipped and the rest are still given.
    if (UQD_LootTablePrimaryDataAsset* Table = LootTable.Get(); IsValid(Table)) Table->InitializeStartEquipment(Inventories);
  }
}
