/*
 * Keeps a table of customization slots keyed by slot tag, which is edited field by field and
 * exchanged with a descriptor. Reset fills the table and is the one method here that adds slots,
 * so it has to run before values are loaded or set; on an empty table both find nothing to change.
 * Loading copies a descriptor's names into the matching slots, and populating writes the whole
 * table back out.
 */
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationConfigurator.h"

#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "Object/Reflection.h"

using namespace KestruneGameplayTags;

QD_IMPLEMENT_ENUM(ECustomizationValueType, KestruneGame) {
  E.Value("Empty", int64(ECustomizationValueType::Empty));
  E.Value("Mesh", int64(ECustomizationValueType::Mesh));
  E.Value("Parameter", int64(ECustomizationValueType::Parameter));
  E.Value("AttachSocket", int64(ECustomizationValueType::AttachSocket));
}

QD_IMPLEMENT_CLASS(UQD_CharacterCustomizationConfigurator, KestruneGame) {
  constexpr EPropertyFlags Visible = CPF_Edit | CPF_BlueprintVisible;
  QD_PROPERTY(R, CharacterType, Visible);
  QD_PROPERTY(R, CharacterGender, Visible);
  QD_PROPERTY(R, CharacterMeshDeform, Visible);
  QD_PROPERTY(R, CustomizationSlots, Visible);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, Reset, Callable);
  QD_FUNCTION(R, SetSlotDescriptorValue, Callable,
             {"Tag", "CustomizationValueType", "Value"});
  QD_FUNCTION(R, LoadFromDescriptor, Callable, {"InDescriptor"});
  QD_FUNCTION(R, PopulateDescriptor, Callable, {"InDescriptor"});
  QD_FUNCTION(R, ToStrings, Callable, {"Tags"});
}

namespace {
// The pointer leads into the slot passed in and lives no longer than it. Empty and unlisted values
// give null, which the getter turns into an empty optional and the setter into false.
FName* SlotField(FQD_CustomizationSlotDescriptor& Slot, ECustomizationValueType Type) {
  switch (Type) {
    case ECustomizationValueType::Mesh: return &Slot.SlotMesh;
    case ECustomizationValueType::Parameter: return &Slot.SlotParameters;
    case ECustomizationValueType::AttachSocket: return &Slot.SlotAttachSocket;
    default: return nullptr;
  }
}
}  // namespace

UQD_CharacterCustomizationConfigurator::UQD_CharacterCustomizationConfigurator()
    : CharacterGender(TAG_Customization_Gender_Any) {}

// Drops all slot edits; the type, gender and deform name keep their values.
void UQD_CharacterCustomizationConfigurator::Reset() {
  CustomizationSlots.clear();
  for (const FNativeGameplayTag* Tag :
       {&TAG_Customization_Slot_Body, &TAG_Customization_Slot_Head, &TAG_Customization_Slot_Hat,
        &TAG_Customization_Slot_Hair, &TAG_Customization_Slot_FacialHair, &TAG_Customization_Slot_ClothingTop,
        &TAG_Customization_Slot_ClothingBottom, &TAG_Customization_Slot_UnderwearTop,
        &TAG_Customization_Slot_UnderwearBottom}) {
    FQD_CustomizationSlotDescriptor Slot;
    Slot.SlotTag = Tag->GetTag();
    // The key equals the slot's own SlotTag, and PopulateDescriptor relies on that, since it
    // writes out the slot without the key.
    CustomizationSlots[Slot.SlotTag] = Slot;
  }
}

std::optional<FName> UQD_CharacterCustomizationConfigurator::GetSlotDescriptorValue(
    FGameplayTag Tag, ECustomizationValueType CustomizationValueType) const {
  auto Found = CustomizationSlots.find(Tag);
  if (Found == CustomizationSlots.end()) return std::nullopt;
  // SlotField needs a mutable slot and this method is const, so it gets a local copy; the name is
  // returned by value.
  FQD_CustomizationSlotDescriptor Copy = Found->second;
  const FName* Field = SlotField(Copy, CustomizationValueType);
  return Field ? std::optional<FName>(*Field) : std::nullopt;
}

bool UQD_CharacterCustomizationConfigurator::SetSlotDescriptorValue(FGameplayTag Tag,
                                                                    ECustomizationValueType CustomizationValueType,
                                                                    FName Value) {
  auto Found = CustomizationSlots.find(Tag);
  if (Found == CustomizationSlots.end()) return false;
  FName* Field = SlotField(Found.value(), CustomizationValueType);
  if (!Field) return false;
  *Field = Value;
  return true;
}

// Slots the descriptor does not mention keep their values, and tags outside the table are skipped.
// With a repeated tag the later entry wins: a hat with mesh A followed by a hat with mesh B leaves
// B.
void UQD_CharacterCustomizationConfigurator::LoadFromDescriptor(const FQD_CharacterCustomizationDescriptor& InDescriptor) {
  CharacterType = InDescriptor.CharacterType;
  CharacterMeshDeform = InDescriptor.DeformName;
  for (const FQD_CustomizationSlotDescriptor& Slot : InDescriptor.CustomizationSlots) {
    auto Found = CustomizationSlots.find(Slot.SlotTag);
    if (Found == CustomizationSlots.end()) continue;
    Found.value().SlotMesh = Slot.SlotMesh;
    Found.value().SlotParameters = Slot.SlotParameters;
    Found.value().SlotAttachSocket = Slot.SlotAttachSocket;
  }
}

// Slots without names are written too: right after Reset the descriptor gets nine entries, so its
// IsValid then depends on CharacterType alone. Skin override, scale and deform data stay as the
// caller had them.
void UQD_CharacterCustomizationConfigurator::PopulateDescriptor(FQD_CharacterCustomizationDescriptor& InDescriptor) const {
  InDescriptor.CharacterType = CharacterType;
  InDescriptor.DeformName = CharacterMeshDeform;
  InDescriptor.CustomizationSlots.clear();
  for (const auto& [Tag, Slot] : CustomizationSlots) InDescriptor.CustomizationSlots.push_back(Slot);
}

void UQD_CharacterCustomizationConfigurator::ToStrings(TArray<FString>& Tags) const {
  Tags.clear();
  for (const auto& [Tag, Slot] : CustomizationSlots) {
    Tags.push_back(FString::Printf("[Tag:%s Mesh:%s Param:%s Socket:%s]", *Tag.ToString(), *Slot.SlotMesh.ToString(),
                                   *Slot.SlotParameters.ToString(), *Slot.SlotAttachSocket.ToString()));
  }
}
