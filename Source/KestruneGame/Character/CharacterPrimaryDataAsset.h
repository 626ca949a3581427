#pragma once
// What a kind of character is: its class, its identity tag, the start equipment it is given
// and its base looks.

#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"
#include "Object/SoftObjectPath.h"
#include "Tags/GameplayTag.h"

class ACharacter;
class UActorComponent;
class UQD_CharacterCustomizationPreset;
class UQD_LootTablePrimaryDataAsset;

class UCharacterPrimaryDataAsset : public UKestrunePrimaryDataAsset {
  QD_CLASS(UCharacterPrimaryDataAsset, UKestrunePrimaryDataAsset)

  UCharacterPrimaryDataAsset();

  // From CharacterTag ("Character.Druvel.Player" gives Character.Druvel:Player; the empty id
  // when the tag has one level); without a tag, (own name, fixed id name), else
  // Character.Druvel:Player; an incomplete id of the last two falls back to the base's.
  FPrimaryAssetId GetPrimaryAssetId() const override;

  // The first live component data asset of the class or a subclass; none unless the class is a
  // component data asset class.
  UCharacterComponentDataAsset* GetDataAssetForComponent(const UClass* Class) const;
  // Gives each start-equipment loot table, in order, to the inventories; every table gets its
  // own copy of the list.
  void GiveStartEquipment(const TArray<UActorComponent*>& Inventories) const;

  TSoftClassPtr<ACharacter> Character;
  FGameplayTag CharacterTag;
  TArray<TObjectPtr<UQD_LootTablePrimaryDataAsset>> StartEquipment;
  // Instanced customization presets.
  TArray<TObjectPtr<UQD_CharacterCustomizationPreset>> BaseCustomizationPresets;
  FName VuzareSkinParameterOverrideAsset;
};
