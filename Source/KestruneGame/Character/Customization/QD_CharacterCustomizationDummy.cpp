/*
 * Shows a customization preset on a placed actor by turning it into a descriptor and handing that
 * to the customization component. RefreshDummy does the work and runs after component registration
 * and after duplication. It clears the old look, settles which preset object is in use, fills
 * GeneratedDescriptor from it, then configures the component and the main mesh. The preset may be
 * shared with an identity class, and bPresetFromIdentity carries that fact from one refresh to the
 * next.
 */
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationDummy.h"

#include "KestruneGame/Character/Customization/QD_CharacterCustomizationComponent.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationPreset.h"
#include "Framework/AnimSequenceBase.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "KestruneGame/Data/Characters/Identity/QD_BaseGurrowIdentityData.h"
#include "World/SceneComponent.h"

QD_IMPLEMENT_CLASS(AQD_CharacterCustomizationDummy, KestruneGame) {
  constexpr EPropertyFlags Edit = CPF_Edit | CPF_BlueprintVisible;
  QD_PROPERTY(R, IdentityToModify, Edit);
  QD_PROPERTY(R, CustomizationData, Edit | CPF_InstancedReference);
  QD_PROPERTY(R, AnimationMode, Edit);
  QD_PROPERTY(R, AnimationToPlay, Edit);
  QD_PROPERTY(R, AnimBlueprintClass, Edit);
  QD_PROPERTY(R, ShouldAnimateInEditor, Edit);
  QD_PROPERTY(R, bLightingChannel0, Edit);
  QD_PROPERTY(R, bLightingChannel1, Edit);
  QD_PROPERTY(R, bLightingChannel2, Edit);
  QD_PROPERTY(R, ForcedLodLevel, Edit);
  // Transient, as RefreshDummy fills it again from the preset, which is the lasting source.
  QD_PROPERTY(R, GeneratedDescriptor, CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_Transient);
  QD_PROPERTY(R, MainMeshComponent, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, CustomizationComponent, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}

AQD_CharacterCustomizationDummy::AQD_CharacterCustomizationDummy() {
  SetRootComponent(CreateDefaultSubobject<USceneComponent>("RootComponent"));
  MainMeshComponent = CreateDefaultSubobject<USkeletalMeshComponent>("MainMeshComponent");
  MainMeshComponent->SetupAttachment(GetRootComponent());
  CustomizationComponent = CreateDefaultSubobject<UQD_CharacterCustomizationComponent>("CustomizationComponent");
}

void AQD_CharacterCustomizationDummy::PostRegisterAllComponents() {
  Super::PostRegisterAllComponents();
  // The preset has to exist before the refresh, which otherwise has nothing to fill the descriptor
  // from.
  if (!::IsValid(CustomizationData.Get())) {
    CustomizationData = NewObject<UQD_CharacterCustomizationPreset>(this, FName("CustomizationData"));
  }
  RefreshDummy();
}

void AQD_CharacterCustomizationDummy::PreDuplicate() { ClearGeneratedLook(); }

void AQD_CharacterCustomizationDummy::PostDuplicate(bool bDuplicateForPIE) {
  (void)bDuplicateForPIE;
  RefreshDummy();
}

// Besides the slots, this empties the morph targets of the component's final descriptor;
// RandomizeDeformData keeps weights it finds, so leftovers would block a new draw.
void AQD_CharacterCustomizationDummy::ClearGeneratedLook() {
  if (UQD_CharacterCustomizationComponent* Component = CustomizationComponent.Get(); ::IsValid(Component)) {
    Component->CleanupAllSlots();
    Component->CleanupGeneratedData();
  }
}

void AQD_CharacterCustomizationDummy::RefreshDummy() {
  UQD_CharacterCustomizationComponent* Component = CustomizationComponent.Get();
  if (!::IsValid(Component)) return;
  ClearGeneratedLook();

  // The old flag is saved before it is cleared, because only the change from linked to unlinked
  // calls for a copy.
  const bool bWasFromIdentity = bPresetFromIdentity;
  bPresetFromIdentity = false;
  if (UClass* Identity = IdentityToModify.Get()) {
    if (auto* Defaults = Cast<UQD_BaseGurrowIdentityData>(Identity->GetDefaultObject()); ::IsValid(Defaults)) {
      auto* IdentityPreset = Cast<UQD_CharacterCustomizationPreset>(Defaults->GetIdentityCustomizationPreset());
      if (!::IsValid(IdentityPreset)) {
        // An identity without a preset takes over the dummy's. It is stored on the class default
        // object, so both now point to one object and edits made through the dummy reach the
        // identity.
        Defaults->SetIdentityCustomizationPreset(CustomizationData.Get());
      } else {
        CustomizationData = IdentityPreset;
      }
      bPresetFromIdentity = true;
    }
  }
  // Unlinked from its identity, the dummy edits a copy of its own from now on.
  if (bWasFromIdentity && !bPresetFromIdentity && ::IsValid(CustomizationData.Get())) {
    // Example: with an identity set, the flag ends up true; once the identity is cleared, the next
    // refresh sees true before and false now, and copies. The refresh after that sees false twice
    // and keeps the copy.
    CustomizationData = DuplicateObject(CustomizationData.Get(), this);
  }
  if (const UQD_CharacterCustomizationPreset* Preset = CustomizationData.Get(); ::IsValid(Preset)) {
    Preset->PopulateDescriptor(GeneratedDescriptor);
  }

  USkeletalMeshComponent* Main = MainMeshComponent.Get();
  Component->SetLightChannels(bLightingChannel0, bLightingChannel1, bLightingChannel2);
  // The main mesh and light channels go in before the base descriptor, since passing true there
  // starts generation, and the slot components are built on that mesh.
  Component->SetMainCustomizationMesh(Main);
  Component->SetBaseCustomizationDescriptor(GeneratedDescriptor, true);
  if (::IsValid(Main)) {
    Main->SetAnimationMode(AnimationMode);
    // Each source is handed over only in its own mode; in other modes just the mode is set.
    if (AnimationMode == EAnimationMode::AnimationSingleNode) {
      Main->PlayAnimation(AnimationToPlay.Get(), true);
    } else if (AnimationMode == EAnimationMode::AnimationBlueprint) {
      Main->SetAnimInstanceClass(AnimBlueprintClass.Get());
    }
    Main->SetLightingChannels(bLightingChannel0, bLightingChannel1, bLightingChannel2);
    Main->SetForcedLOD(ForcedLodLevel);
  }
  Component->SetLightChannels(bLightingChannel0, bLightingChannel1, bLightingChannel2);
  Component->SetForcedLodLevel(ForcedLodLevel);
}
