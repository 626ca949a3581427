/*
 * Builds a character's look on its main skeletal mesh from a base descriptor plus slot overrides.
 * Setters compose the final descriptor, which is then requested: old slots are cleaned up, the
 * collection is found and the assets are streamed in, and the load's callback applies them. A
 * replicated final descriptor enters at the request step. The skin override has a shorter path of
 * its own, with a separate load handle, that ends by repainting body and head materials. Both
 * paths share the collection and the slot map, so a named skin resolves only once a descriptor has
 * led to a collection.
 */
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationComponent.h"

#include <algorithm>
#include <cmath>

#include "KestruneGame/Character/Customization/QD_CharacterCustomizationCollection.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationDummy.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationPreset.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationSubsystem.h"
#include "KestruneGame/Character/QD_BaseAnimInstance.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "Framework/AssetManager.h"
#include "Framework/SkeletalMeshComponent.h"
#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/EngineTypes.h"

using namespace KestruneGameplayTags;

QD_IMPLEMENT_CLASS(UQD_BaseAnimInstance, KestruneGame) {
  QD_PROPERTY(R, ScaleSpeedMultiplier,
             CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}

QD_IMPLEMENT_STRUCT(FQD_CustomizationSlotEntry, KestruneGame) {
  QD_PROPERTY(R, EntryComponent, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, EntrySlotTag, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, SlotSkeletalMesh, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, SlotParameters, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, SlotOwnsComponentLifetime, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}

QD_IMPLEMENT_CLASS(UQD_CharacterCustomizationComponent, KestruneGame) {
  using C = UQD_CharacterCustomizationComponent;
  constexpr EPropertyFlags Visible = CPF_BlueprintVisible | CPF_BlueprintReadOnly;
  // The composed descriptor has the notify, while the base has none and the slot overrides are not
  // registered. A receiver therefore works from the finished result and never composes it again.
  QD_PROPERTY(R, FinalCustomizationDescriptor, Visible | CPF_SaveGame)
      .RepNotify(&C::OnRep_FinalCustomizationDescriptor);
  QD_PROPERTY(R, BaseCustomizationDescriptor, CPF_SaveGame);
  // Transient fields hold runtime objects or state rebuilt from the descriptor, so saving them
  // would store pointers that mean nothing after a load.
  QD_PROPERTY(R, CustomizationCollection, Visible | CPF_Transient);
  QD_PROPERTY(R, MainCustomizationMesh, Visible | CPF_Transient);
  QD_PROPERTY(R, GeneratedCustomizationMeshes, Visible | CPF_Transient);
  QD_PROPERTY(R, CustomizationSlots, Visible | CPF_Transient);
  QD_PROPERTY(R, SkinOverrideName).RepNotify(&C::OnRep_SkinOverrideName);
  QD_PROPERTY(R, SkinOverrideParameters, Visible | CPF_Transient);
  QD_PROPERTY(R, OnCustomizationUpdateFinished, CPF_BlueprintAssignable);
  QD_FUNCTION(R, OnRep_FinalCustomizationDescriptor);
  QD_FUNCTION(R, OnRep_SkinOverrideName);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, SetBaseCustomizationDescriptor, Callable,
             {"InDescriptor", "GenerateNewDescriptor"});
  QD_FUNCTION(R, SetBaseCustomizationDescriptorFromPreset, Callable,
             {"InPreset", "GenerateNewDescriptor"});
  QD_FUNCTION(R, AddSlotOverride, Callable, {"SlotDescriptor", "GenerateNewDescriptor"});
  QD_FUNCTION(R, RemoveSlotOverride, Callable, {"SlotTag", "GenerateNewDescriptor"});
  QD_FUNCTION(R, ClearAllSlotOverrides, Callable, {"GenerateNewDescriptor"});
  QD_FUNCTION(R, HasAnyCustomization, Callable);
  QD_FUNCTION(R, SetSkinOverrideFromName, Callable, {"InAssetName"});
  QD_FUNCTION(R, ClearSkinOverride, Callable);
  QD_FUNCTION(R, SetForcedLodLevel, Callable, {"InLodLevel"});
  QD_FUNCTION(R, SetLightChannels, Callable,
             {"bInLightChannel0", "bInLightChannel1", "bInLightChannel2"});
  QD_FUNCTION(R, SetMainCustomizationMesh, Callable, {"InMainCustomizationMesh"});
  QD_FUNCTION(R, CleanupAllSlots, Callable);
  QD_FUNCTION(R, CleanupGeneratedData, Callable);
}

namespace {
// Sets every parameter of the asset on each of the entry's dynamic materials.
void ApplyParameterAsset(FQD_CustomizationSlotEntry& Entry, const UQD_ParameterCustomizationAsset* Asset) {
  // The asset must be non-null; callers check it. Materials are held weakly and may have gone with
  // their component, hence the test for each. Values set here replace earlier ones of the same
  // name, so the order of calls decides which asset wins.
  for (const TWeakObjectPtr<UMaterialInstanceDynamic>& Weak : Entry.DynamicMaterials) {
    UMaterialInstanceDynamic* Material = Weak.Get();
    if (!::IsValid(Material)) continue;
    for (const auto& [Name, Value] : Asset->ScalarParameters) Material->SetScalarParameterValue(Name, Value);
    for (const auto& [Name, Value] : Asset->VectorParameters) Material->SetVectorParameterValue(Name, Value);
    for (const auto& [Name, Value] : Asset->TextureParameters) Material->SetTextureParameterValue(Name, Value.Get());
  }
}
}  // namespace

// Does not decide ownership: CreateSlotComponent sets that flag afterwards. For the body slot the
// component is the main mesh itself, which therefore stops receiving decals too.
void FQD_CustomizationSlotEntry::SetComponent(USkeletalMeshComponent* InComponent, int32 InSlotIndex) {
  EntryComponent = InComponent;
  SlotIndex = InSlotIndex;
  if (::IsValid(InComponent) && !InComponent->IsBeingDestroyed()) InComponent->SetReceivesDecals(false);
}

void FQD_CustomizationSlotEntry::ResolveAssets(const FQD_CustomizationSlotDescriptor& Descriptor,
                                               const UQD_CharacterCustomizationCollection* Collection) {
  // Without a mesh name the entry is left untouched, including its socket. Get finds assets
  // already in memory and does not load, which is why this runs after the streaming request. An
  // asset that is not found leaves the entry's earlier pointer in place.
  if (Descriptor.SlotMesh.IsNone() || !::IsValid(Collection)) return;
  AttachSocket = Descriptor.SlotAttachSocket;
  if (auto* Params = Collection->GetCustomizationParameterAsset(Descriptor.SlotParameters, Descriptor.SlotTag).Get();
      ::IsValid(Params)) {
    SlotParameters = Params;
  }
  if (auto* Mesh = Collection->GetCustomizationMeshAsset(Descriptor.SlotMesh, Descriptor.SlotTag).Get();
      ::IsValid(Mesh)) {
    SlotSkeletalMesh = Mesh;
  }
}

void FQD_CustomizationSlotEntry::Apply() {
  const UQD_SkeletalMeshCustomizationAsset* Asset = SlotSkeletalMesh.Get();
  USkeletalMeshComponent* Component = EntryComponent.Get();
  if (!::IsValid(Asset) || !::IsValid(Component)) return;
  // Overrides are stored by material index, so those of the old mesh would otherwise show up on
  // unrelated slots of the new one.
  Component->EmptyOverrideMaterials();
  USkeletalMesh* Mesh = Asset->SkeletalMesh.Get();
  // A dummy's body keeps its pose across meshes of one skeleton, so an edited look does not
  // restart its animation.
  const USkeletalMesh* Current = Component->GetSkeletalMeshAsset();
  // The extra test for a skeleton matters because two meshes without one would compare equal as
  // null pointers and count as a match.
  const bool bKeepPose = EntrySlotTag == TAG_Customization_Slot_Body.GetTag() &&
                         Cast<AQD_CharacterCustomizationDummy>(Component->GetOwner()) && ::IsValid(Current) &&
                         ::IsValid(Mesh) && Current->GetSkeleton() && Current->GetSkeleton() == Mesh->GetSkeleton();
  // The second argument asks for the pose to be reinitialised. A null mesh is passed on as well;
  // it empties the component, and the material loop then runs zero times.
  Component->SetSkeletalMesh(Mesh, !bKeepPose);
  const int32 NumMaterials = Mesh ? Num(Mesh->Materials) : 0;
  // Sized to the mesh up front so that an index here equals the material index on the component.
  DynamicMaterials.assign(size_t(NumMaterials), nullptr);
  for (int32 Index = 0; Index < NumMaterials; ++Index) {
    UObject* Source = Mesh->Materials[size_t(Index)].Get();
    // The override list may be shorter than the mesh's or have gaps. With three mesh materials and
    // overrides of one valid and one null entry, index 0 takes the override while 1 and 2 keep the
    // mesh's own.
    if (size_t(Index) < Asset->OverrideMaterials.size() && ::IsValid(Asset->OverrideMaterials[size_t(Index)].Get())) {
      Source = Asset->OverrideMaterials[size_t(Index)].Get();
    }
    DynamicMaterials[size_t(Index)] = Component->CreateDynamicMaterialInstance(Index, Source);
  }
  // Parameters go on last, since the instances created above start from their source material's
  // values.
  if (::IsValid(SlotParameters.Get())) ApplyParameterAsset(*this, SlotParameters.Get());
}

bool FQD_CustomizationSlotEntry::GetMorphTargets(TArray<std::pair<FName, float>>& Out) const {
  Out.clear();
  // Morphs come from character mesh assets alone; for other mesh assets the cast fails, Out stays
  // empty and the result is false.
  if (const auto* Mesh = Cast<UQD_CharacterMeshCustomizationAsset>(SlotSkeletalMesh.Get()); ::IsValid(Mesh)) {
    for (const auto& [Name, Value] : Mesh->MorphTargetsToApply) Out.emplace_back(Name, Value);
  }
  return !Out.empty();
}

void FQD_CustomizationSlotEntry::Reset() {
  // The ownership flag must be read before it is cleared below. The body slot borrows the main
  // mesh, and destroying that would take away the component every other part is attached to.
  if (::IsValid(EntryComponent.Get()) && SlotOwnsComponentLifetime) EntryComponent->DestroyComponent(false);
  EntryComponent = nullptr;
  DynamicMaterials.clear();
  SlotSkeletalMesh = nullptr;
  SlotParameters = nullptr;
  AttachSocket = NAME_None;
  SlotOwnsComponentLifetime = false;
  SlotIndex = INDEX_NONE;
}

UQD_CharacterCustomizationComponent::UQD_CharacterCustomizationComponent() { SetIsReplicatedByDefault(true); }

UQD_CharacterCustomizationComponent::~UQD_CharacterCustomizationComponent() {
  // Stops pending loads so that neither goes on working for a component that no longer exists.
  if (CustomizationLoadHandle) CustomizationLoadHandle->CancelHandle();
  if (SkinOverrideLoadHandle) SkinOverrideLoadHandle->CancelHandle();
}

bool UQD_CharacterCustomizationComponent::IsCustomizationLoadPending() const {
  // The handle is kept after a load finishes, so its mere presence does not mean pending; it must
  // also be active and not completed.
  return CustomizationLoadHandle && CustomizationLoadHandle->IsActive() && !CustomizationLoadHandle->HasLoadCompleted();
}

// ---- Setters --------------------------------------------------------------------------------

void UQD_CharacterCustomizationComponent::SetBaseCustomizationDescriptor(
    const FQD_CharacterCustomizationDescriptor& InDescriptor, bool GenerateNewDescriptor) {
  // Passing false stores the change without composing, so a caller can make several changes and
  // trigger one update with the last.
  BaseCustomizationDescriptor = InDescriptor;
  if (GenerateNewDescriptor) GenerateFinalCustomizationDescriptor();
}

void UQD_CharacterCustomizationComponent::SetBaseCustomizationDescriptorFromPreset(
    UQD_CharacterCustomizationPreset* InPreset, bool GenerateNewDescriptor) {
  // An invalid preset changes nothing and triggers no update, even when one was asked for.
  if (!::IsValid(InPreset)) return;
  InPreset->PopulateDescriptor(BaseCustomizationDescriptor);
  if (GenerateNewDescriptor) GenerateFinalCustomizationDescriptor();
}

void UQD_CharacterCustomizationComponent::AddSlotOverride(const FQD_CustomizationSlotDescriptor& SlotDescriptor,
                                                          bool GenerateNewDescriptor) {
  // There is one override per slot, so a second one for the same tag replaces the first. An
  // invalid tag is stored but skipped when composing.
  SlotOverrides[SlotDescriptor.SlotTag] = SlotDescriptor;
  if (GenerateNewDescriptor) GenerateFinalCustomizationDescriptor();
}

void UQD_CharacterCustomizationComponent::RemoveSlotOverride(FGameplayTag SlotTag, bool GenerateNewDescriptor) {
  // The base was never altered by the override, so the next composition brings back the base's own
  // choice for this slot.
  SlotOverrides.erase(SlotTag);
  if (GenerateNewDescriptor) GenerateFinalCustomizationDescriptor();
}

void UQD_CharacterCustomizationComponent::ClearAllSlotOverrides(bool GenerateNewDescriptor) {
  SlotOverrides.clear();
  if (GenerateNewDescriptor) GenerateFinalCustomizationDescriptor();
}

void UQD_CharacterCustomizationComponent::SetSkinOverrideFromName(FName InAssetName) {
  SkinOverrideName = InAssetName;
  UpdateSkinOverride();
}

void UQD_CharacterCustomizationComponent::ClearSkinOverride() { SetSkinOverrideFromName(NAME_None); }

void UQD_CharacterCustomizationComponent::SetForcedLodLevel(int32 InLodLevel) {
  ForcedLodLevel = InLodLevel;
  // The value is applied by running the full apply step, which reuses existing slot components.
  // Without a main mesh it is just stored and takes effect at the next apply.
  if (::IsValid(MainCustomizationMesh.Get())) ApplyCustomization();
}

void UQD_CharacterCustomizationComponent::SetLightChannels(bool bInLightChannel0, bool bInLightChannel1,
                                                           bool bInLightChannel2) {
  bLightingChannel0 = bInLightChannel0;
  bLightingChannel1 = bInLightChannel1;
  bLightingChannel2 = bInLightChannel2;
  if (::IsValid(MainCustomizationMesh.Get())) ApplyCustomization();
}

void UQD_CharacterCustomizationComponent::OnRep_FinalCustomizationDescriptor() { RequestCustomizationUpdate(); }
void UQD_CharacterCustomizationComponent::OnRep_SkinOverrideName() { UpdateSkinOverride(); }

// ---- Composing and loading ------------------------------------------------------------------

void UQD_CharacterCustomizationComponent::GenerateFinalCustomizationDescriptor() {
  const AActor* Owner = GetOwner();
  // A client with a live owner stops here and waits for the replicated descriptor; composing
  // locally would compete with it. A component without a valid owner goes on and composes.
  if (::IsValid(Owner) && !Owner->IsActorBeingDestroyed() && !Owner->HasAuthority()) return;
  FinalCustomizationDescriptor.Reset();
  // The whole base is copied, deform data included. Morph values rolled into the final descriptor
  // are therefore replaced, and a base without any gets a new roll at the next apply.
  FinalCustomizationDescriptor = BaseCustomizationDescriptor;
  for (const auto& [Tag, Override] : SlotOverrides) {
    if (!Tag.IsValid()) continue;
    auto& Slots = FinalCustomizationDescriptor.CustomizationSlots;
    // The lambda names Tag in an init-capture because C++17 does not allow a structured binding to
    // be captured directly.
    auto Found = std::find_if(Slots.begin(), Slots.end(), [&Tag = Tag](const auto& S) { return S.SlotTag == Tag; });
    // Overrides change slots in place or append them, so base slots keep their order. A base of A
    // and B with overrides for B and C gives A from the base, B from the override and C added at
    // the end.
    if (Found == Slots.end()) {
      Slots.push_back(Override);
      continue;
    }
    Found->SlotMesh = Override.SlotMesh;
    Found->SlotParameters = Override.SlotParameters;
    Found->SlotAttachSocket = Override.SlotAttachSocket;
  }
  RequestCustomizationUpdate();
}

void UQD_CharacterCustomizationComponent::RequestCustomizationUpdate() {
  // Cleaning comes before the checks, so an update that stops early leaves no generated parts of
  // the old look behind.
  CleanupAllSlots();
  if (!::IsValid(MainCustomizationMesh.Get())) return;
  FindCustomizationCollection();
  if (!CustomizationCollection) return;
  if (!FinalCustomizationDescriptor.IsValid()) return;
  // Cancels the load for the previous descriptor; its callback would otherwise apply the new one
  // before the new assets are in memory.
  if (CustomizationLoadHandle) {
    CustomizationLoadHandle->CancelHandle();
    CustomizationLoadHandle.reset();
  }
  TArray<FSoftObjectPath> Paths;
  UQD_CharacterCustomizationSubsystem* Subsystem = UQD_CharacterCustomizationSubsystem::Get();
  if (Subsystem && Subsystem->GatherDescriptorAssets(FinalCustomizationDescriptor, Paths) &&
      UAssetManager::IsInitialized()) {
    CustomizationLoadHandle = UAssetManager::GetStreamableManager().RequestAsyncLoad(
        Paths, FStreamableDelegate::CreateUObject(this, &UQD_CharacterCustomizationComponent::OnCustomizationAssetsLoaded),
        FStreamableManager::DefaultAsyncLoadPriority);
    // With a handle, the callback does the applying. Without one, or with nothing to load, control
    // falls through and applies whatever is already in memory.
    if (CustomizationLoadHandle) return;
  }
  ApplyCustomization();
}

void UQD_CharacterCustomizationComponent::OnCustomizationAssetsLoaded() { ApplyCustomization(); }

void UQD_CharacterCustomizationComponent::FindCustomizationCollection() {
  const FGameplayTag Type = FinalCustomizationDescriptor.CharacterType;
  if (!Type.IsValid()) {
    CustomizationCollection = nullptr;
    return;
  }
  // The current collection is reused while the character type stays the same, which spares the
  // search on most slot changes.
  if (::IsValid(CustomizationCollection.Get()) && CustomizationCollection->CollectionCharacterType == Type) return;
  // Cleared before searching, so a failed search leaves null and the caller stops, instead of
  // using a collection of another character type.
  CustomizationCollection = nullptr;
  // Collections come into memory with the catalogue; a character that updates before anything
  // asked for one would otherwise never find its collection.
  if (UQD_CharacterCustomizationSubsystem* Subsystem = UQD_CharacterCustomizationSubsystem::Get();
      Subsystem && Subsystem->GetCustomizationCollections().empty()) {
    Subsystem->LoadCustomizationCollections();
  }
  UAssetManager* Manager = UAssetManager::GetIfInitialized();
  TArray<FPrimaryAssetId> Ids;
  if (!Manager || !Manager->GetPrimaryAssetIdList(UQD_CharacterCustomizationCollection::PrimaryAssetType, Ids)) return;
  for (const FPrimaryAssetId& Id : Ids) {
    // ResolveObject finds objects already in memory and does not load them, so the search depends
    // on the catalogue step above.
    auto* Collection = Cast<UQD_CharacterCustomizationCollection>(Manager->GetPrimaryAssetPath(Id).ResolveObject());
    if (::IsValid(Collection) && Collection->CollectionCharacterType == Type) {
      CustomizationCollection = Collection;
      return;
    }
  }
}

// ---- Applying -------------------------------------------------------------------------------

void UQD_CharacterCustomizationComponent::ApplyCustomization() {
  UQD_CharacterCustomizationCollection* Collection =
      ::IsValid(CustomizationCollection.Get()) ? CustomizationCollection.Get() : nullptr;
  FQD_CharacterCustomizationDescriptor& Final = FinalCustomizationDescriptor;
  const UQD_DeformCustomizationAsset* Deform =
      Collection ? Collection->GetCustomizationDeformAsset(Final.DeformName).Get() : nullptr;
  if (::IsValid(Deform)) {
    // Fills in random morph values if the descriptor has none; values that came with it are kept.
    Final.RandomizeDeformData(Deform);
  } else {
    Final.ClearDeform();
  }
  TArray<std::pair<FName, float>> Morphs;
  for (const FQD_MorphTarget& M : Final.DeformData.MorphTargets) Morphs.emplace_back(M.MorphTargetName, M.MorphTargetValue);

  // Two passes are needed because a later slot may block an earlier one. If the mesh in slot 2
  // blocks slot 0, a single pass would already have built slot 0. A blocked slot gets no
  // component, but its morphs and its own blocked tags still count.
  FGameplayTagContainer Blocked;
  for (const FQD_CustomizationSlotDescriptor& Slot : Final.CustomizationSlots) {
    if (!Slot.SlotTag.IsValid()) continue;
    FQD_CustomizationSlotEntry& Entry = CustomizationSlots[Slot.SlotTag];
    Entry.EntrySlotTag = Slot.SlotTag;
    Entry.ResolveAssets(Slot, Collection);
    TArray<std::pair<FName, float>> EntryMorphs;
    // Mesh morphs follow the deform's in the list, so when both name the same target the mesh's
    // value is set last and wins.
    if (Entry.GetMorphTargets(EntryMorphs)) Morphs.insert(Morphs.end(), EntryMorphs.begin(), EntryMorphs.end());
    if (::IsValid(Entry.SlotSkeletalMesh.Get())) Blocked.AppendTags(Entry.SlotSkeletalMesh->BlockedSlots);
  }
  for (int32 SlotIndex = 0; SlotIndex < Num(Final.CustomizationSlots); ++SlotIndex) {
    const FQD_CustomizationSlotDescriptor& Slot = Final.CustomizationSlots[size_t(SlotIndex)];
    if (!Slot.SlotTag.IsValid() || Blocked.HasTagExact(Slot.SlotTag)) continue;
    FQD_CustomizationSlotEntry& Entry = CustomizationSlots[Slot.SlotTag];
    Entry.EntrySlotTag = Slot.SlotTag;
    // After a cleanup the component is null and has to be created; on a repeated apply it is still
    // there and gets reused.
    if (!Entry.EntryComponent) CreateSlotComponent(Entry, SlotIndex);
    Entry.Apply();
  }

  TArray<USkeletalMeshComponent*> Meshes{MainCustomizationMesh.Get()};
  for (const auto& Generated : GeneratedCustomizationMeshes) Meshes.push_back(Generated.Get());
  // Every mesh gets the full morph list, so clothing follows the shape of the body under it. The
  // old targets are cleared first, or a morph missing from the new look would stay active.
  for (USkeletalMeshComponent* Mesh : Meshes) {
    if (!::IsValid(Mesh)) continue;
    Mesh->ClearMorphTargets();
    Mesh->SetLightingChannels(bLightingChannel0, bLightingChannel1, bLightingChannel2);
    Mesh->SetForcedLOD(ForcedLodLevel);
    for (const auto& [Name, Weight] : Morphs) Mesh->SetMorphTarget(Name, Weight, true);
  }
  // Zero means no scale was given; it leaves the current scale alone and avoids the division
  // below.
  if (Final.CharacterScale != 0.f && ::IsValid(MainCustomizationMesh.Get())) {
    const float Scale = Final.CharacterScale;
    MainCustomizationMesh->SetRelativeScale3D(FVector(Scale, Scale, Scale));
    if (auto* Anim = Cast<UQD_BaseAnimInstance>(MainCustomizationMesh->GetAnimInstance())) {
      // Animation speed runs opposite to size: a scale of 0.8 gives 1.25 and a scale of 2 gives
      // 0.5. The absolute value keeps the multiplier positive for a mirrored, negative scale.
      Anim->ScaleSpeedMultiplier = std::abs(1.f / Scale);
    }
  }
  // Has to follow the slot loop, because Apply creates new dynamic materials that carry no skin
  // values yet.
  if (!Final.SkinOverrideParameters.IsNone()) ApplySkinOverride();
  for (const FGameplayTag Tag : {FGameplayTag(TAG_Customization_Slot_Body), FGameplayTag(TAG_Customization_Slot_Head)}) {
    auto Found = CustomizationSlots.find(Tag);
    if (Found != CustomizationSlots.end() && ::IsValid(Found->second.EntryComponent.Get())) {
      Found->second.EntryComponent->SetForcedLOD(ForcedLodLevel);
    }
  }
  // Sent at the end of every apply, so listeners also hear about changes of LOD or light channels.
  // An update that stops before applying sends nothing.
  OnCustomizationUpdateFinished.Broadcast();
}

void UQD_CharacterCustomizationComponent::CreateSlotComponent(FQD_CustomizationSlotEntry& Entry, int32 SlotIndex) {
  USkeletalMeshComponent* Main = MainCustomizationMesh.Get();
  // The body is drawn by the main mesh, so its entry borrows that component and is not listed
  // among the generated meshes.
  if (Entry.EntrySlotTag == TAG_Customization_Slot_Body.GetTag()) {
    Entry.SetComponent(Main, SlotIndex);
    Entry.SlotOwnsComponentLifetime = false;
    return;
  }
  auto* Component = NewObject<USkeletalMeshComponent>(this);
  const UQD_SkeletalMeshCustomizationAsset* Asset = Entry.SlotSkeletalMesh.Get();
  // A part without its own animation blueprint copies the main mesh's pose and attaches at the
  // descriptor's socket. One with its own blueprint animates by itself and takes the socket from
  // the asset.
  if (!::IsValid(Asset) || !Asset->UseCustomAnimationBlueprint) {
    Component->AttachToComponent(Main, FAttachmentTransformRules::SnapToTargetIncludingScale, Entry.AttachSocket);
    Component->SetLeaderPoseComponent(Main);
  } else {
    Component->SetAnimInstanceClass(Asset->AnimationBlueprint.Get());
    Component->AttachToComponent(Main, FAttachmentTransformRules::SnapToTargetIncludingScale, Asset->AttachSocketName);
  }
  Component->SetCollisionEnabled(ECollisionEnabled::NoCollision);
  // The part uses its parent's bounds, so it is culled together with the body.
  Component->bUseAttachParentBound = true;
  Entry.SetComponent(Component, SlotIndex);
  Entry.SlotOwnsComponentLifetime = true;
  // Registered after the setup, so the component enters the world already attached and without
  // collision.
  Component->RegisterComponent();
  GeneratedCustomizationMeshes.push_back(Component);
}

void UQD_CharacterCustomizationComponent::CleanupAllSlots() {
  // Entries stay in the map with their tags; just their contents are dropped. The list below is
  // cleared afterwards because it still points to the components destroyed here.
  for (auto It = CustomizationSlots.begin(); It != CustomizationSlots.end(); ++It) It.value().Reset();
  GeneratedCustomizationMeshes.clear();
}

// ---- Skin override --------------------------------------------------------------------------

void UQD_CharacterCustomizationComponent::UpdateSkinOverride() {
  // Cancels an earlier request so that a slow load cannot overwrite a newer choice.
  if (SkinOverrideLoadHandle) {
    SkinOverrideLoadHandle->CancelHandle();
    SkinOverrideLoadHandle.reset();
  }
  // Clearing the name is not the same as having no skin: ApplySkinOverride then falls back to the
  // descriptor's own skin.
  if (SkinOverrideName.IsNone()) {
    SkinOverrideParameters = nullptr;
    ApplySkinOverride();
    return;
  }
  if (!::IsValid(CustomizationCollection.Get())) return;
  const TSoftObjectPtr<UQD_ParameterCustomizationAsset> Soft =
      CustomizationCollection->GetCustomizationParameterAsset(SkinOverrideName, TAG_Customization_Slot_Skin);
  // An asset already in memory is applied at once, without a trip through the streaming manager.
  if (auto* Loaded = Soft.Get(); ::IsValid(Loaded)) {
    SkinOverrideParameters = Loaded;
    ApplySkinOverride();
    return;
  }
  // Only the pointer is cleared while the load runs; the materials keep their present look until
  // the callback repaints them.
  SkinOverrideParameters = nullptr;
  if (Soft.IsNull() || !UAssetManager::IsInitialized()) return;
  const FSoftObjectPath Path = Soft.ToSoftObjectPath();
  // The weak lambda is not run if the component is gone by then. Path is captured by copy because
  // the local ends with this call.
  SkinOverrideLoadHandle = UAssetManager::GetStreamableManager().RequestAsyncLoad(
      Path, FStreamableDelegate::CreateWeakLambda(
                this, [this, Path] { OnSkinOverrideAssetLoaded(Path, Path.ResolveObject()); }));
}

void UQD_CharacterCustomizationComponent::OnSkinOverrideAssetLoaded(const FSoftObjectPath& AssetPath,
                                                                    UObject* LoadedObject) {
  // If the load failed or gave another class, the cast yields null and the descriptor's skin is
  // used instead.
  SkinOverrideParameters = Cast<UQD_ParameterCustomizationAsset>(LoadedObject);
  ApplySkinOverride();
}

void UQD_CharacterCustomizationComponent::ApplySkinOverride() {
  // An explicit override takes precedence: the descriptor's skin is looked up just when the
  // pointer is empty, and the result is stored in that same field.
  if (!::IsValid(SkinOverrideParameters.Get()) && ::IsValid(CustomizationCollection.Get())) {
    SkinOverrideParameters = CustomizationCollection
                                 ->GetCustomizationParameterAsset(FinalCustomizationDescriptor.SkinOverrideParameters,
                                                                  TAG_Customization_Slot_Skin)
                                 .Get();
  }
  const UQD_ParameterCustomizationAsset* Skin = SkinOverrideParameters.Get();
  for (const FGameplayTag Tag : {FGameplayTag(TAG_Customization_Slot_Body), FGameplayTag(TAG_Customization_Slot_Head)}) {
    auto Found = CustomizationSlots.find(Tag);
    if (Found == CustomizationSlots.end()) continue;
    FQD_CustomizationSlotEntry& Entry = Found.value();
    // Clearing removes the slot's own parameters along with the old skin, so they are put back
    // first and the skin goes on top. If the slot sets a scalar to 0.4 and the skin sets it to
    // 0.7, the result is 0.7; with no skin it returns to 0.4.
    for (const TWeakObjectPtr<UMaterialInstanceDynamic>& Weak : Entry.DynamicMaterials) {
      if (UMaterialInstanceDynamic* Material = Weak.Get(); ::IsValid(Material)) Material->ClearParameterValues();
    }
    if (::IsValid(Entry.SlotParameters.Get())) ApplyParameterAsset(Entry, Entry.SlotParameters.Get());
    if (::IsValid(Skin) && Skin->HasAnyParameter()) ApplyParameterAsset(Entry, Skin);
  }
}
