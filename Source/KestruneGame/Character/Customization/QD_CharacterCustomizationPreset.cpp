/*
 * Turns an authored set of names into a character descriptor, and lists the names an author can
 * pick from. Both jobs read one pool: the subsystem's catalogue is filtered by character type, and
 * the remaining collections' names for one kind and slot are joined. The public getters ask for
 * that list with the extra choices, while random drawing asks for it without them. The preset
 * caches nothing and its methods are const, so each call works from the current properties and
 * catalogue, and two descriptors made from one preset can differ.
 */
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationPreset.h"

#include "KestruneGame/Character/Customization/QD_CharacterCustomizationCollection.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationSubsystem.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "Core/Math/MathUtility.h"
#include "Object/Reflection.h"

using namespace KestruneGameplayTags;

// Exposes the authored fields and the list getters to script. GetOptionNames is public in C++ but
// is not registered, so script reaches option lists only through the getters for a fixed slot.
QD_IMPLEMENT_CLASS(UQD_CharacterCustomizationPreset, KestruneGame) {
  constexpr EPropertyFlags Visible = CPF_Edit | CPF_BlueprintVisible;
  QD_PROPERTY(R, CharacterType, Visible);
  QD_PROPERTY(R, CharacterScale, Visible);
  QD_PROPERTY(R, CharacterGender, Visible);
  QD_PROPERTY(R, CharacterMesh, Visible);
  QD_PROPERTY(R, CharacterMeshParameters, Visible);
  QD_PROPERTY(R, CharacterMeshDeform, Visible);
  QD_PROPERTY(R, Head, Visible);
  QD_PROPERTY(R, SkinOverrideParameters, Visible);
  QD_PROPERTY(R, ClothingTop, Visible);
  QD_PROPERTY(R, ClothingTopParameters, Visible);
  QD_PROPERTY(R, ClothingBottom, Visible);
  QD_PROPERTY(R, ClothingBottomParameters, Visible);
  QD_PROPERTY(R, UnderwearTop, Visible);
  QD_PROPERTY(R, UnderwearTopParameters, Visible);
  QD_PROPERTY(R, UnderwearBottom, Visible);
  QD_PROPERTY(R, UnderwearBottomParameters, Visible);
  QD_PROPERTY(R, Accessory, Visible);
  QD_PROPERTY(R, AccessoryParameters, Visible);
  QD_PROPERTY(R, Back, Visible);
  QD_PROPERTY(R, BackParameters, Visible);
  QD_PROPERTY(R, Hat, Visible);
  QD_PROPERTY(R, HatParameters, Visible);
  QD_PROPERTY(R, Hair, Visible);
  QD_PROPERTY(R, HairParameters, Visible);
  QD_PROPERTY(R, Beard, Visible);
  QD_PROPERTY(R, BeardParameters, Visible);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, PopulateDescriptor, Callable, {"OutDescriptor"});
  QD_FUNCTION(R, GetCharacterMeshNames, Callable);
  QD_FUNCTION(R, GetCharacterMeshParameterNames, Callable);
  QD_FUNCTION(R, GetCharacterMeshDeformNames, Callable);
  QD_FUNCTION(R, GetHeadNames, Callable);
  QD_FUNCTION(R, GetHeadParameterNames, Callable);
  QD_FUNCTION(R, GetSkinOverrideParameters, Callable);
  QD_FUNCTION(R, GetClothingTopNames, Callable);
  QD_FUNCTION(R, GetClothingTopParameterNames, Callable);
  QD_FUNCTION(R, GetClothingBottomNames, Callable);
  QD_FUNCTION(R, GetClothingBottomParameterNames, Callable);
  QD_FUNCTION(R, GetUnderwearTopNames, Callable);
  QD_FUNCTION(R, GetUnderwearTopParameterNames, Callable);
  QD_FUNCTION(R, GetUnderwearBottomNames, Callable);
  QD_FUNCTION(R, GetUnderwearBottomParameterNames, Callable);
  QD_FUNCTION(R, GetAccessoryNames, Callable);
  QD_FUNCTION(R, GetAccessoryParameterNames, Callable);
  QD_FUNCTION(R, GetBackNames, Callable);
  QD_FUNCTION(R, GetBackParameterNames, Callable);
  QD_FUNCTION(R, GetHatNames, Callable);
  QD_FUNCTION(R, GetHatParameterNames, Callable);
  QD_FUNCTION(R, GetHairNames, Callable);
  QD_FUNCTION(R, GetHairParameterNames, Callable);
  QD_FUNCTION(R, GetBeardNames, Callable);
  QD_FUNCTION(R, GetBeardParameterNames, Callable);
}

// Reserved marker compared with the authored names. A collection entry with this same name could
// not be chosen directly, because the preset would take it as a request to draw.
const FName UQD_CharacterCustomizationPreset::RandomName("Random");

// The gender starts as the Any tag, not as an empty tag. It is handed unchanged to the
// collections' mesh and parameter queries, so it narrows both the lists offered and the random
// draws.
UQD_CharacterCustomizationPreset::UQD_CharacterCustomizationPreset() : CharacterGender(TAG_Customization_Gender_Any) {}

// This getter and those after it differ only in the kind and slot they pass on. All of them pass
// true for the extra choices, so the results suit a picker but must not be drawn from directly:
// they contain none and possibly the random marker.
TArray<FName> UQD_CharacterCustomizationPreset::GetCharacterMeshNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Mesh, TAG_Customization_Slot_Body, true);
}
TArray<FName> UQD_CharacterCustomizationPreset::GetCharacterMeshParameterNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Parameter, TAG_Customization_Slot_Body, true);
}
// Deforms belong to no slot, so an empty tag is passed and never read.
TArray<FName> UQD_CharacterCustomizationPreset::GetCharacterMeshDeformNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Deform, FGameplayTag(), true);
}
TArray<FName> UQD_CharacterCustomizationPreset::GetHeadNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Mesh, TAG_Customization_Slot_Head, true);
}
TArray<FName> UQD_CharacterCustomizationPreset::GetHeadParameterNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Parameter, TAG_Customization_Slot_Head, true);
}
// Skin has a parameter list but no mesh getter, since it changes the look of other parts and is
// not a slot that PopulateDescriptor fills.
TArray<FName> UQD_CharacterCustomizationPreset::GetSkinOverrideParameters() const {
  return GetOptionNames(EQD_CustomizationAssetType::Parameter, TAG_Customization_Slot_Skin, true);
}
TArray<FName> UQD_CharacterCustomizationPreset::GetClothingTopNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Mesh, TAG_Customization_Slot_ClothingTop, true);
}
TArray<FName> UQD_CharacterCustomizationPreset::GetClothingTopParameterNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Parameter, TAG_Customization_Slot_ClothingTop, true);
}
TArray<FName> UQD_CharacterCustomizationPreset::GetClothingBottomNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Mesh, TAG_Customization_Slot_ClothingBottom, true);
}
TArray<FName> UQD_CharacterCustomizationPreset::GetClothingBottomParameterNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Parameter, TAG_Customization_Slot_ClothingBottom, true);
}
TArray<FName> UQD_CharacterCustomizationPreset::GetUnderwearTopNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Mesh, TAG_Customization_Slot_UnderwearTop, true);
}
TArray<FName> UQD_CharacterCustomizationPreset::GetUnderwearTopParameterNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Parameter, TAG_Customization_Slot_UnderwearTop, true);
}
TArray<FName> UQD_CharacterCustomizationPreset::GetUnderwearBottomNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Mesh, TAG_Customization_Slot_UnderwearBottom, true);
}
TArray<FName> UQD_CharacterCustomizationPreset::GetUnderwearBottomParameterNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Parameter, TAG_Customization_Slot_UnderwearBottom, true);
}
TArray<FName> UQD_CharacterCustomizationPreset::GetAccessoryNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Mesh, TAG_Customization_Slot_Accessory, true);
}
TArray<FName> UQD_CharacterCustomizationPreset::GetAccessoryParameterNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Parameter, TAG_Customization_Slot_Accessory, true);
}
TArray<FName> UQD_CharacterCustomizationPreset::GetBackNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Mesh, TAG_Customization_Slot_Back, true);
}
TArray<FName> UQD_CharacterCustomizationPreset::GetBackParameterNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Parameter, TAG_Customization_Slot_Back, true);
}
TArray<FName> UQD_CharacterCustomizationPreset::GetHatNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Mesh, TAG_Customization_Slot_Hat, true);
}
TArray<FName> UQD_CharacterCustomizationPreset::GetHatParameterNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Parameter, TAG_Customization_Slot_Hat, true);
}
TArray<FName> UQD_CharacterCustomizationPreset::GetHairNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Mesh, TAG_Customization_Slot_Hair, true);
}
TArray<FName> UQD_CharacterCustomizationPreset::GetHairParameterNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Parameter, TAG_Customization_Slot_Hair, true);
}
// The Beard properties use the FacialHair slot tag; PopulateDescriptor pairs them with the same
// tag, and the two places must stay in step or the offered names would not fit the slot.
TArray<FName> UQD_CharacterCustomizationPreset::GetBeardNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Mesh, TAG_Customization_Slot_FacialHair, true);
}
TArray<FName> UQD_CharacterCustomizationPreset::GetBeardParameterNames() const {
  return GetOptionNames(EQD_CustomizationAssetType::Parameter, TAG_Customization_Slot_FacialHair, true);
}

// Returns borrowed raw pointers that GetOptionNames uses within one call and does not store.
// Without a subsystem the result is empty, which leaves option lists with at most the none entry
// and makes random draws give none.
TArray<UQD_CharacterCustomizationCollection*> UQD_CharacterCustomizationPreset::GetPresetCollections() const {
  // The engine's catalogue loads each collection once; option lists are asked for often.
  TArray<UQD_CharacterCustomizationCollection*> Result;
  UQD_CharacterCustomizationSubsystem* Subsystem = UQD_CharacterCustomizationSubsystem::Get();
  if (!Subsystem) return Result;
  // Loads on demand, so callers need no set-up order. An empty catalogue is the only trigger: if
  // loading finds nothing, the next call tries again.
  if (Subsystem->GetCustomizationCollections().empty()) Subsystem->LoadCustomizationCollections();
  for (const auto& Collection : Subsystem->GetCustomizationCollections()) {
    // An entry can be null or no longer valid, so it is tested before its type is read.
    if (!::IsValid(Collection.Get())) continue;
    // The type must match exactly by tag equality; a parent or child tag does not count as a
    // match.
    if (!CharacterType.IsValid() || Collection->CollectionCharacterType == CharacterType) Result.push_back(Collection.Get());
  }
  return Result;
}

// Walks the preset's collections in order and appends each one's names. Duplicates are kept, so a
// name found in two collections appears twice and is twice as likely to be drawn.
TArray<FName> UQD_CharacterCustomizationPreset::GetOptionNames(EQD_CustomizationAssetType Kind, FGameplayTag SlotTag,
                                                              bool bIncludeChoices) const {
  TArray<FName> Names;
  // None goes in first so that a picker can clear the property. Callers that draw pass false,
  // which keeps none out of the draw.
  if (bIncludeChoices) Names.push_back(NAME_None);
  for (const UQD_CharacterCustomizationCollection* Collection : GetPresetCollections()) {
    TArray<FName> Found;
    // Only meshes and parameters are filtered by slot and gender; deforms are returned whole.
    switch (Kind) {
      case EQD_CustomizationAssetType::Mesh: Found = Collection->GetAllNamesForMeshSlot(SlotTag, CharacterGender); break;
      case EQD_CustomizationAssetType::Parameter:
        Found = Collection->GetAllNamesForParameterSlot(SlotTag, CharacterGender);
        break;
      case EQD_CustomizationAssetType::Deform: Found = Collection->GetAllNamesForDeforms(); break;
    }
    Names.insert(Names.end(), Found.begin(), Found.end());
  }
  // The count includes the none entry, hence 2 and not 1. With one collection name the list holds
  // 2 entries and gets no marker; with two names it holds 3, and the marker becomes the fourth.
  if (bIncludeChoices && Num(Names) > 2) Names.push_back(RandomName);
  return Names;
}

// Draws evenly over list entries. The list is built without the extra choices, so the marker
// itself is not added to the pool.
FName UQD_CharacterCustomizationPreset::ChooseRandom(EQD_CustomizationAssetType Kind, FGameplayTag SlotTag) const {
  const TArray<FName> Names = GetOptionNames(Kind, SlotTag, false);
  // The empty test must come first: indexing an empty array would be out of bounds. With 3 names,
  // RandHelper gives 0, 1 or 2.
  return Names.empty() ? NAME_None : Names[size_t(FMath::RandHelper(Num(Names)))];
}

// Copies the authored names into a slot and replaces just those equal to the marker. Mesh and
// parameters are drawn independently, so a random pair need not come from the same collection.
// Other names pass through without a check that a collection has them.
FQD_CustomizationSlotDescriptor UQD_CharacterCustomizationPreset::ResolveSlotChoice(FGameplayTag SlotTag, FName Mesh,
                                                                           FName Parameters) const {
  FQD_CustomizationSlotDescriptor Slot{SlotTag, Mesh, Parameters, NAME_None};
  if (Slot.SlotMesh == RandomName) Slot.SlotMesh = ChooseRandom(EQD_CustomizationAssetType::Mesh, SlotTag);
  if (Slot.SlotParameters == RandomName) {
    Slot.SlotParameters = ChooseRandom(EQD_CustomizationAssetType::Parameter, SlotTag);
  }
  return Slot;
}

// Overwrites the fields it handles in the caller's descriptor. The character type and scale are
// copied as authored, while slot names and the deform are resolved first.
void UQD_CharacterCustomizationPreset::PopulateDescriptor(FQD_CharacterCustomizationDescriptor& OutDescriptor) const {
  OutDescriptor.CharacterType = CharacterType;
  OutDescriptor.CharacterScale = CharacterScale;
  OutDescriptor.SkinOverrideParameters = SkinOverrideParameters;
  // Cleared so that a reused descriptor does not keep slots from an earlier call.
  OutDescriptor.CustomizationSlots.clear();
  // Resolved into a local before the other slots because the head entry below reads its
  // parameters. If the authored body parameters are the marker and the draw gives "A", the head
  // also gets "A"; resolving the head separately could give it a different set.
  const FQD_CustomizationSlotDescriptor BodySlot = ResolveSlotChoice(TAG_Customization_Slot_Body, CharacterMesh, CharacterMeshParameters);
  // The body slot is added even when its mesh is none, so the list has at least one entry and the
  // body is first.
  OutDescriptor.CustomizationSlots.push_back(BodySlot);
  // The head shares the body's (chosen) parameters.
  const std::pair<const FNativeGameplayTag*, std::pair<FName, FName>> Others[] = {
      {&TAG_Customization_Slot_Head, {Head, BodySlot.SlotParameters}},
      {&TAG_Customization_Slot_Hair, {Hair, HairParameters}},
      {&TAG_Customization_Slot_FacialHair, {Beard, BeardParameters}},
      {&TAG_Customization_Slot_ClothingTop, {ClothingTop, ClothingTopParameters}},
      {&TAG_Customization_Slot_ClothingBottom, {ClothingBottom, ClothingBottomParameters}},
      {&TAG_Customization_Slot_UnderwearTop, {UnderwearTop, UnderwearTopParameters}},
      {&TAG_Customization_Slot_UnderwearBottom, {UnderwearBottom, UnderwearBottomParameters}},
      {&TAG_Customization_Slot_Accessory, {Accessory, AccessoryParameters}},
      {&TAG_Customization_Slot_Back, {Back, BackParameters}},
      {&TAG_Customization_Slot_Hat, {Hat, HatParameters}}};
  // Slots are added in table order. The table holds pointers to the native tags, and the plain tag
  // is taken from each only when the slot is resolved.
  for (const auto& [Tag, Names] : Others) {
    // A slot without a mesh is left out, even if parameters were authored for it. The test sees
    // the authored name, so a random mesh that finds no candidates still adds a slot, with none as
    // its mesh.
    if (Names.first.IsNone()) continue;
    OutDescriptor.CustomizationSlots.push_back(ResolveSlotChoice(Tag->GetTag(), Names.first, Names.second));
  }
  if (CharacterMeshDeform.IsNone()) {
    OutDescriptor.DeformName = NAME_None;
  } else if (CharacterMeshDeform == RandomName) {
    // Drawn over the deforms of all matching collections, with neither slot nor gender taking
    // part.
    OutDescriptor.DeformName = ChooseRandom(EQD_CustomizationAssetType::Deform, FGameplayTag());
  } else {
    OutDescriptor.DeformName = CharacterMeshDeform;
  }
}
