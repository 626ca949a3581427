#pragma once
// UQD_CharacterCustomizationConfigurator: the editing model of customization screens, a slot
// table loaded from and written to a descriptor.

#include <optional>

#include "KestruneGame/Character/Customization/QD_CharacterCustomizationDescriptor.h"
#include "Object/Object.h"

enum class ECustomizationValueType : uint8 { Empty = 0, Mesh = 1, Parameter = 2, AttachSocket = 3 };
QD_DECLARE_ENUM(ECustomizationValueType)

class UQD_CharacterCustomizationConfigurator : public UObject {
  QD_CLASS(UQD_CharacterCustomizationConfigurator, UObject)

  UQD_CharacterCustomizationConfigurator();

  // The nine editable slots, each empty: body, head, hat, hair, facial hair, clothing and underwear.
  void Reset();
  std::optional<FName> GetSlotDescriptorValue(FGameplayTag Tag, ECustomizationValueType CustomizationValueType) const;
  // Sets a field of a slot in the table; false for Empty or a slot not in it (none is added).
  bool SetSlotDescriptorValue(FGameplayTag Tag, ECustomizationValueType CustomizationValueType, FName Value);
  void LoadFromDescriptor(const FQD_CharacterCustomizationDescriptor& InDescriptor);
  void PopulateDescriptor(FQD_CharacterCustomizationDescriptor& InDescriptor) const;
  void ToStrings(TArray<FString>& Tags) const;

  FGameplayTag CharacterType;
  FGameplayTag CharacterGender;
  FName CharacterMeshDeform;
  TMap<FGameplayTag, FQD_CustomizationSlotDescriptor> CustomizationSlots;
};
