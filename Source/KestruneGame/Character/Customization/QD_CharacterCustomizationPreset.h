#pragma once
// UQD_CharacterCustomizationPreset: an authored look from which descriptors are made. A name
// may be "Random", chosen from the collection's entries each time a descriptor is made.

#include "KestruneGame/Character/Customization/QD_CharacterCustomizationDescriptor.h"
#include "KestruneGame/Character/Customization/QD_CustomizationAssets.h"
#include "Object/Object.h"

class UQD_CharacterCustomizationCollection;

class UQD_CharacterCustomizationPreset : public UObject {
  QD_CLASS(UQD_CharacterCustomizationPreset, UObject)

  UQD_CharacterCustomizationPreset();

  static const FName RandomName;

  void PopulateDescriptor(FQD_CharacterCustomizationDescriptor& OutDescriptor) const;

  // Choices for the matching property: none first, then the collections' names, then "Random"
  // when there are at least two names to choose from.
  TArray<FName> GetCharacterMeshNames() const;
  TArray<FName> GetCharacterMeshParameterNames() const;
  TArray<FName> GetCharacterMeshDeformNames() const;
  TArray<FName> GetHeadNames() const;
  TArray<FName> GetHeadParameterNames() const;
  TArray<FName> GetSkinOverrideParameters() const;
  TArray<FName> GetClothingTopNames() const;
  TArray<FName> GetClothingTopParameterNames() const;
  TArray<FName> GetClothingBottomNames() const;
  TArray<FName> GetClothingBottomParameterNames() const;
  TArray<FName> GetUnderwearTopNames() const;
  TArray<FName> GetUnderwearTopParameterNames() const;
  TArray<FName> GetUnderwearBottomNames() const;
  TArray<FName> GetUnderwearBottomParameterNames() const;
  TArray<FName> GetAccessoryNames() const;
  TArray<FName> GetAccessoryParameterNames() const;
  TArray<FName> GetBackNames() const;
  TArray<FName> GetBackParameterNames() const;
  TArray<FName> GetHatNames() const;
  TArray<FName> GetHatParameterNames() const;
  TArray<FName> GetHairNames() const;
  TArray<FName> GetHairParameterNames() const;
  TArray<FName> GetBeardNames() const;
  TArray<FName> GetBeardParameterNames() const;

  // The option list of a kind for a slot (the slot is ignored for deforms).
  TArray<FName> GetOptionNames(EQD_CustomizationAssetType Kind, FGameplayTag SlotTag, bool bIncludeChoices) const;

  FGameplayTag CharacterType;
  float CharacterScale = 1.f;
  FGameplayTag CharacterGender;
  FName CharacterMesh, CharacterMeshParameters, CharacterMeshDeform, Head, SkinOverrideParameters, ClothingTop,
      ClothingTopParameters, ClothingBottom, ClothingBottomParameters, UnderwearTop, UnderwearTopParameters,
      UnderwearBottom, UnderwearBottomParameters, Accessory, AccessoryParameters, Back, BackParameters, Hat,
      HatParameters, Hair, HairParameters, Beard, BeardParameters;

 private:
  // The collections of the character type (all of them for an empty type), in catalogue order.
  TArray<UQD_CharacterCustomizationCollection*> GetPresetCollections() const;
  FQD_CustomizationSlotDescriptor ResolveSlotChoice(FGameplayTag SlotTag, FName Mesh, FName Parameters) const;
  FName ChooseRandom(EQD_CustomizationAssetType Kind, FGameplayTag SlotTag) const;
};
