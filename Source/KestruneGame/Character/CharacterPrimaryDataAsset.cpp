#include "Character/CharacterPrimaryDataAsset.h"

#include "Framework/Character.h"
#include "Inventory/QD_LootTablePrimaryDataAsset.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UCharacterPrimaryDataAsset, KestruneGame) {
  using A = UCharacterPrimaryDataAsset;
  R.Property("Character", &A::Character, CPF_Edit);
  R.Property("CharacterTag", &A::CharacterTag, CPF_Edit | CPF_BlueprintVisible);
  R.Property("StartEquipment", &A::StartEquipment, CPF_Edit);
  R.Property("BaseCustomizationPresets", &A::BaseCustomizationPresets, CPF_Edit);
  R.Property("VuzareSkinParameterOverrideAsset", &A::VuzareSkinParameterOverrideAsset, CPF_Edit);
}
