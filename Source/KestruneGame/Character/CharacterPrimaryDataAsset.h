#pragma once
// What a kind of character is: its class, its identity tag, the start equipment it is given
// and its base looks.

#include "Data/KestrunePrimaryDataAsset.h"
#include "Object/SoftObjectPath.h"
#include "Tags/GameplayTag.h"

class ACharacter;
class UQD_LootTablePrimaryDataAsset;

class UCharacterPrimaryDataAsset : public UKestrunePrimaryDataAsset {
  QD_CLASS(UCharacterPrimaryDataAsset, UKestrunePrimaryDataAsset)

  TSoftClassPtr<ACharacter> Character;
  FGameplayTag CharacterTag;
  TArray<TObjectPtr<UQD_LootTablePrimaryDataAsset>> StartEquipment;
  // Instanced customization presets (their class comes with the customization).
  TArray<TObjectPtr<UObject>> BaseCustomizationPresets;
  FName VuzareSkinParameterOverrideAsset;
};
