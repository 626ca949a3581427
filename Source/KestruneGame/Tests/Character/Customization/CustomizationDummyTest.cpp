// The customization dummy: showing a preset, keeping its pose across bodies of one skeleton,
// and sharing or copying an identity's preset.
#include <gtest/gtest.h>

#include "KestruneGame/Character/Customization/QD_CharacterCustomizationComponent.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationDummy.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationPreset.h"
#include "Framework/AnimSequenceBase.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "KestruneGame/Data/Characters/Identity/QD_BaseGurrowIdentityData.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

// Identities whose class defaults keep a preset, as a script identity does.
class UDummyTestIdentity : public UQD_BaseGurrowIdentityData {
  QD_CLASS(UDummyTestIdentity, UQD_BaseGurrowIdentityData)
  UObject* GetIdentityCustomizationPreset() const override { return Preset.Get(); }
  void SetIdentityCustomizationPreset(UObject* InPreset) override { Preset = InPreset; }
  // Lives on the class default object, which outlasts a single test, so a test that sets it must
  // clear it again.
  TObjectPtr<UObject> Preset;
};
// A separate class has a separate default object, so one identity can start without a preset while
// the other already holds one.
class UDummyTestOtherIdentity : public UDummyTestIdentity {
  QD_CLASS(UDummyTestOtherIdentity, UDummyTestIdentity)
};

QD_IMPLEMENT_CLASS(UDummyTestIdentity, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UDummyTestOtherIdentity, KestruneGameTests) {}

namespace {

// A null component or a component without an asset is listed as NAME_None, so the list length
// still equals the number of generated meshes.
TArray<FName> GeneratedMeshNames(const UQD_CharacterCustomizationComponent* Component) {
  TArray<FName> Names;
  for (const auto& Mesh : Component->GetGeneratedCustomizationMeshes()) {
    Names.push_back(Mesh && Mesh->GetSkeletalMeshAsset() ? Mesh->GetSkeletalMeshAsset()->GetFName() : NAME_None);
  }
  return Names;
}

class CustomizationDummy : public FEngineTestFixture {
 protected:
  AQD_CharacterCustomizationDummy* SpawnDummy() {
    return World->SpawnActor<AQD_CharacterCustomizationDummy>(FVector::ZeroVector, FRotator::ZeroRotator);
  }
  // Sets just a body and a hair, which become two descriptor slots. The hat stays unset, so
  // nothing blocks the hair.
  static void DressAsMale(UQD_CharacterCustomizationPreset* Preset) {
    Preset->CharacterType = FGameplayTag::RequestGameplayTag("Character.Druvel.Player");
    Preset->CharacterMesh = "CA_Body_Male";
    Preset->Hair = "CA_Hair_Short";
  }
};

TEST_F(CustomizationDummy, ShowsItsPresetAndKeepsItsPoseAcrossBodiesOfOneSkeleton) {
  AQD_CharacterCustomizationDummy* Dummy = SpawnDummy();
  ASSERT_NE(Dummy, nullptr);
  UQD_CharacterCustomizationPreset* Preset = Dummy->CustomizationData;
  ASSERT_NE(Preset, nullptr) << "a dummy makes its own preset";
  EXPECT_EQ(Preset->GetOuter(), Dummy);
  EXPECT_EQ(Dummy->GetRootComponent()->GetFName(), FName("RootComponent"));
  EXPECT_EQ(Dummy->MainMeshComponent->GetAttachParent(), Dummy->GetRootComponent());

  DressAsMale(Preset);
  auto* Idle = NewObject<UAnimSequenceBase>(GetTransientPackage(), FName("A_Idle"));
  Dummy->AnimationMode = EAnimationMode::AnimationSingleNode;
  Dummy->AnimationToPlay = Idle;
  Dummy->ForcedLodLevel = 2;
  Dummy->bLightingChannel1 = false;
  // Animation, LOD and lighting settings are plain fields on the dummy; they reach the mesh
  // components through this call, so they must be set before it.
  Dummy->RefreshDummy();
  // The meshes are not expected straight after the refresh; a few frames let the customization
  // finish.
  TickFrames(3);
  USkeletalMeshComponent* Main = Dummy->MainMeshComponent;
  ASSERT_NE(Main->GetSkeletalMeshAsset(), nullptr);
  EXPECT_EQ(Main->GetSkeletalMeshAsset()->GetFName(), FName("SK_Body_Male"));
  EXPECT_EQ(GeneratedMeshNames(Dummy->CustomizationComponent), TArray<FName>{"SK_Hair_Short"});
  // Two slots but one generated mesh: the body is shown on the main mesh component.
  EXPECT_EQ(Num(Dummy->GeneratedDescriptor.CustomizationSlots), 2);
  EXPECT_EQ(Main->GetSingleNodeAnimation(), Idle);
  EXPECT_TRUE(Main->IsPlayingLooping());
  EXPECT_EQ(Main->GetForcedLOD(), 2);
  EXPECT_FALSE(Main->bLightingChannel1);
  // The lighting channel has to be passed on to generated meshes as well, or hair and clothing
  // would be lit differently from the body.
  EXPECT_FALSE(Dummy->CustomizationComponent->GetGeneratedCustomizationMeshes()[0]->bLightingChannel1);

  // A body of the same skeleton keeps the pose; the other slots are rebuilt.
  const int32 Poses = Main->GetPoseInitializationCount();
  Preset->CharacterMesh = "CA_Body_Female";
  Dummy->RefreshDummy();
  TickFrames(3);
  EXPECT_EQ(Main->GetSkeletalMeshAsset()->GetFName(), FName("SK_Body_Female"));
  EXPECT_EQ(Main->GetPoseInitializationCount(), Poses);
  EXPECT_EQ(GeneratedMeshNames(Dummy->CustomizationComponent), TArray<FName>{"SK_Hair_Short"});

  // Before a duplication the source lets its generated slots go.
  Dummy->PreDuplicate();
  EXPECT_TRUE(Dummy->CustomizationComponent->GetGeneratedCustomizationMeshes().empty());
  // The source gets its slots back here; without the rebuild it would stay bare after being
  // duplicated.
  Dummy->PostDuplicate(false);
  TickFrames(3);
  EXPECT_EQ(GeneratedMeshNames(Dummy->CustomizationComponent), TArray<FName>{"SK_Hair_Short"});
}

TEST_F(CustomizationDummy, SharesAnIdentitysPresetAndKeepsACopyWhenUnlinked) {
  // Class defaults are changed directly and are shared by everything in the process, which is why
  // the end of the test puts them back to null.
  auto* Identity = GetMutableDefault<UDummyTestIdentity>();
  auto* Other = GetMutableDefault<UDummyTestOtherIdentity>();
  AQD_CharacterCustomizationDummy* Dummy = SpawnDummy();
  // Kept for comparison, because CustomizationData will point to another preset once the dummy is
  // linked to the second identity.
  UQD_CharacterCustomizationPreset* Own = Dummy->CustomizationData;
  DressAsMale(Own);

  // An identity without a preset takes the dummy's.
  Dummy->IdentityToModify = UDummyTestIdentity::StaticClass();
  // Setting the identity class changes nothing by itself; the refresh does the linking, in either
  // direction.
  Dummy->RefreshDummy();
  EXPECT_TRUE(Dummy->IsPresetFromIdentity());
  EXPECT_EQ(Identity->Preset.Get(), Own);

  // An identity with a preset gives it to the dummy.
  auto* Shared = NewObject<UQD_CharacterCustomizationPreset>(GetTransientPackage(), FName("SharedPreset"));
  DressAsMale(Shared);
  // The hat tells this preset apart from the dummy's own, both by pointer and by the meshes shown.
  Shared->Hat = "CA_Hat_Cap";
  Other->Preset = Shared;
  Dummy->IdentityToModify = UDummyTestOtherIdentity::StaticClass();
  Dummy->RefreshDummy();
  EXPECT_EQ(Dummy->CustomizationData.Get(), Shared);
  TickFrames(3);
  // The shared preset also names short hair, but the cap blocks that slot, so the hat is the one
  // generated mesh.
  EXPECT_EQ(GeneratedMeshNames(Dummy->CustomizationComponent), TArray<FName>{"SK_Hat_Cap"});

  // Unlinked, the dummy edits a copy: the identity's preset stays as it was.
  Dummy->IdentityToModify = nullptr;
  Dummy->RefreshDummy();
  EXPECT_FALSE(Dummy->IsPresetFromIdentity());
  UQD_CharacterCustomizationPreset* Copy = Dummy->CustomizationData;
  // Asserted because the edit to Hat below would otherwise change the identity's preset and make
  // the later checks meaningless.
  ASSERT_NE(Copy, Shared);
  EXPECT_EQ(Copy->GetOuter(), Dummy);
  EXPECT_EQ(Copy->Hat, FName("CA_Hat_Cap"));
  Copy->Hat = NAME_None;
  // A second refresh while unlinked must keep the edited copy; copying again would lose the
  // cleared hat.
  Dummy->RefreshDummy();
  EXPECT_EQ(Shared->Hat, FName("CA_Hat_Cap"));
  EXPECT_EQ(Dummy->CustomizationData.Get(), Copy) << "copied once";
  TickFrames(3);
  // With the hat gone from the copy nothing blocks the hair, so it is generated again.
  EXPECT_EQ(GeneratedMeshNames(Dummy->CustomizationComponent), TArray<FName>{"SK_Hair_Short"});

  // Both defaults let go of their presets before Shared is marked as garbage, so no class default
  // keeps pointing at a discarded object.
  Identity->Preset = nullptr;
  Other->Preset = nullptr;
  Shared->MarkAsGarbage();
}

}  // namespace
