// The customization component between a server and a client, and the configurator.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KestruneGame/Character/Customization/QD_CharacterCustomizationCollection.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationComponent.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationConfigurator.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationSubsystem.h"
#include "KestruneGame/Character/QD_BaseAnimInstance.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "Object/Reflection.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

using namespace KestruneGameplayTags;

// Runs the customization component on a server character and its client replica, and checks the
// configurator that edits descriptors slot by slot. The character here ties a component to its
// main mesh; a descriptor set on the server component is merged with slot overrides, reaches the
// replica, and both sides then load assets and generate one mesh component per visible extra slot.
// Replication and loading take several ticks, so the tests wait on a condition before they look at
// meshes, materials or scale. The configurator test needs no world and works on plain values.
class ACustomizedTestCharacter : public AQD_CharacterBase {
  QD_CLASS(ACustomizedTestCharacter, AQD_CharacterBase)
  ACustomizedTestCharacter() {
    Customization = CreateDefaultSubobject<UQD_CharacterCustomizationComponent>("Customization");
    // The component must know the main mesh before any descriptor is applied: the body goes on it,
    // and generated meshes attach to it and follow its pose.
    Customization->SetMainCustomizationMesh(GetMesh());
  }
  void BeginPlay() override {
    AQD_CharacterBase::BeginPlay();
    // The tests read ScaleSpeedMultiplier from this anim instance class; with another class the
    // cast in them would give null.
    GetMesh()->SetAnimInstanceClass(UQD_BaseAnimInstance::StaticClass());
  }
  TObjectPtr<UQD_CharacterCustomizationComponent> Customization;
};

QD_IMPLEMENT_CLASS(ACustomizedTestCharacter, KestruneGame) {
  R.Property("Customization", &ACustomizedTestCharacter::Customization);
}

namespace {

// A function rather than a constant, so the tag is requested when a test runs and not during
// static initialisation.
FGameplayTag DruvelType() { return FGameplayTag::RequestGameplayTag("Character.Druvel.Player", false); }

// Full outfit shared by the tests. Slot order matters: one test erases the hat by index 3, and
// another keeps just the first slot, the body.
FQD_CharacterCustomizationDescriptor HatWearer() {
  FQD_CharacterCustomizationDescriptor D;
  D.CharacterType = DruvelType();
  // Negative on purpose: the mesh scale must keep the sign, while the speed multiplier uses the
  // magnitude.
  D.CharacterScale = -2.f;
  D.CustomizationSlots = {{TAG_Customization_Slot_Body, "CA_Body_Male", "CP_Skin_Light", NAME_None},
                          {TAG_Customization_Slot_Head, "CA_Head_Male", "CP_Skin_Light", NAME_None},
                          {TAG_Customization_Slot_Hair, "CA_Hair_Short", NAME_None, NAME_None},
                          {TAG_Customization_Slot_Hat, "CA_Hat_Cap", NAME_None, "head"},
                          {TAG_Customization_Slot_ClothingTop, "CA_Top_Tunic", "CP_Tunic_Red", NAME_None}};
  return D;
}

// Lists mesh asset names in generation order. A missing component or asset becomes NAME_None, so a
// gap shows up in the comparison instead of shortening the list.
TArray<FName> GeneratedMeshNames(const UQD_CharacterCustomizationComponent* Component) {
  TArray<FName> Names;
  for (const auto& Mesh : Component->GetGeneratedCustomizationMeshes()) {
    USkeletalMesh* Asset = Mesh ? Mesh->GetSkeletalMeshAsset() : nullptr;
    Names.push_back(Asset ? Asset->GetFName() : NAME_None);
  }
  return Names;
}

class CustomizationComponentNet : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    // One client, which the tests address as index 0 in FindReplica.
    Options.NumClients = 1;
    return Options;
  }
};

TEST_F(CustomizationComponentNet, ADescriptorSetOnTheServerIsAppliedOnTheClient) {
  auto* Character = Net->GetServerWorld()->SpawnActor<ACustomizedTestCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
  ASSERT_NE(Character, nullptr);
  UQD_CharacterCustomizationComponent* Server = Character->Customization;
  Server->SetBaseCustomizationDescriptor(HatWearer(), true);
  // An override for a slot the base lacks goes at the end.
  Server->AddSlotOverride({TAG_Customization_Slot_ClothingBottom, "CA_Bottom_Trousers", NAME_None, NAME_None}, true);

  ACustomizedTestCharacter* Replica = nullptr;
  // The replica may not exist during the first ticks, so it is looked up again on every try, and
  // the null test comes first to guard the calls after it. Waiting for pending loads on both sides
  // matters because the checks below run on server and client alike.
  ASSERT_TRUE(Net->TickUntil([&] {
    Replica = Net->FindReplica(0, Character);
    return Replica && Replica->Customization->HasAnyCustomization() &&
           !Replica->Customization->IsCustomizationLoadPending() && !Server->IsCustomizationLoadPending();
  }));
  UQD_CharacterCustomizationComponent* Client = Replica->Customization;
  FQD_CharacterCustomizationDescriptor Final;
  Client->CopyFinalCustomizationDescriptor(Final);
  // Five base slots plus the ClothingBottom override make six. The blocked hair is still counted,
  // since blocking affects the generated meshes and not the descriptor.
  ASSERT_EQ(Num(Final.CustomizationSlots), 6);
  EXPECT_EQ(Final.CustomizationSlots.back().SlotMesh, FName("CA_Bottom_Trousers"));

  // Body rides on the main mesh; the hat blocks the hair.
  const TArray<FName> Expected{"SK_Head_Male", "SK_Hat_Cap", "SK_Top_Tunic", "SK_Bottom_Trousers"};
  for (const UQD_CharacterCustomizationComponent* C : {Server, Client}) {
    // Six slots give four generated meshes: the body uses the main mesh and the hair is blocked by
    // the hat. The comparison is ordered, so the trousers come last.
    EXPECT_EQ(GeneratedMeshNames(C), Expected);
    USkeletalMeshComponent* Main = C->MainCustomizationMesh.Get();
    ASSERT_NE(Main, nullptr);
    EXPECT_EQ(Main->GetSkeletalMeshAsset()->GetFName(), FName("SK_Body_Male"));
    // The scale of -2 is applied to all three axes with its sign kept.
    EXPECT_EQ(Main->GetRelativeScale3D(), FVector(-2.f, -2.f, -2.f));
    auto* Anim = Cast<UQD_BaseAnimInstance>(Main->GetAnimInstance());
    ASSERT_NE(Anim, nullptr);
    // The multiplier is the reciprocal of the scale's magnitude: 1 / 2 = 0.5 for a scale of -2.
    EXPECT_FLOAT_EQ(Anim->ScaleSpeedMultiplier, 0.5f);
    // The body mesh's morph targets reach every mesh.
    EXPECT_FLOAT_EQ(Main->GetMorphTarget("Shoulders"), 0.4f);
    for (const auto& Generated : C->GetGeneratedCustomizationMeshes()) {
      EXPECT_EQ(Generated->GetAttachParent(), Main);
      // Following the main mesh's pose keeps clothing and head in step with the body without
      // animation of their own.
      EXPECT_EQ(Generated->GetLeaderPoseComponent(), Main);
      EXPECT_FLOAT_EQ(Generated->GetMorphTarget("Shoulders"), 0.4f);
    }
  }

  // Each material slot gets a material of its own carrying the slot's parameters.
  auto FindSlotComponent = [](const UQD_CharacterCustomizationComponent* C, const FGameplayTag& Tag) {
    // Uses find so that a slot without an entry returns null for the caller to assert on, where at
    // would throw.
    auto Found = C->CustomizationSlots.find(Tag);
    return Found == C->CustomizationSlots.end() ? nullptr : Found->second.EntryComponent.Get();
  };
  // Gives null for a missing mesh as well as for a material that is not a dynamic instance, so one
  // check covers both.
  const auto DynamicMaterial = [](const USkeletalMeshComponent* Mesh, int32 Index) {
    return Mesh ? Cast<UMaterialInstanceDynamic>(Mesh->GetMaterial(Index)) : nullptr;
  };
  USkeletalMeshComponent* Top = FindSlotComponent(Client, TAG_Customization_Slot_ClothingTop);
  ASSERT_NE(Top, nullptr);
  // Two material slots are needed here to show that the dye reaches more than the first one.
  ASSERT_EQ(Top->GetNumMaterials(), 2);
  for (int32 Index : {0, 1}) {
    UMaterialInstanceDynamic* Material = DynamicMaterial(Top, Index);
    ASSERT_NE(Material, nullptr);
    EXPECT_EQ(Material->Parent->GetFName(), FName("M_Cloth"));
    EXPECT_EQ(Material->VectorParameters.at("Dye"), FLinearColor(0.7f, 0.1f, 0.1f, 1.f));
  }
  USkeletalMeshComponent* Head = FindSlotComponent(Client, TAG_Customization_Slot_Head);
  // 0.6 comes from CP_Skin_Light, the head slot's own parameters. The checks below use it as the
  // value to return to.
  EXPECT_FLOAT_EQ(DynamicMaterial(Head, 0)->ScalarParameters.at("Roughness"), 0.6f);

  // A skin override named on the server is resolved on the client and laid over body and head.
  Server->SetSkinOverrideFromName("CP_Skin_Dark");
  // The wait covers the name alone, so the parameter asset and the materials must already be
  // updated when the new name becomes visible on the client.
  ASSERT_TRUE(Net->TickUntil([&] { return Client->SkinOverrideName == FName("CP_Skin_Dark"); }));
  ASSERT_NE(Client->SkinOverrideParameters.Get(), nullptr);
  EXPECT_EQ(Client->SkinOverrideParameters->GetFName(), FName("CP_Skin_Dark"));
  EXPECT_FLOAT_EQ(DynamicMaterial(Head, 0)->ScalarParameters.at("Roughness"), 0.5f);
  // The body's material sits on the main mesh and not on a generated one, so it needs its own
  // check.
  EXPECT_FLOAT_EQ(DynamicMaterial(Client->MainCustomizationMesh.Get(), 0)->ScalarParameters.at("Roughness"), 0.5f);
  Server->ClearSkinOverride();
  ASSERT_TRUE(Net->TickUntil([&] { return Client->SkinOverrideName.IsNone(); }));
  EXPECT_EQ(Client->SkinOverrideParameters.Get(), nullptr);
  EXPECT_FLOAT_EQ(DynamicMaterial(Head, 0)->ScalarParameters.at("Roughness"), 0.6f) << "the slot's own set again";

  // On a client, composing is the server's: the base changes, nothing else.
  FQD_CharacterCustomizationDescriptor Plain = HatWearer();
  // Keeps the body slot alone, which would leave no generated meshes if the client did compose.
  Plain.CustomizationSlots.resize(1);
  Client->SetBaseCustomizationDescriptor(Plain, true);
  FQD_CharacterCustomizationDescriptor Base;
  Client->CopyBaseCustomizationDescriptor(Base);
  EXPECT_EQ(Num(Base.CustomizationSlots), 1);
  // Still the four meshes built from the server's descriptor, although the client's local base now
  // has one slot.
  EXPECT_EQ(Num(Client->GetGeneratedCustomizationMeshes()), 4);

  // Dropping the hat on the server brings the hair back on the client.
  FQD_CharacterCustomizationDescriptor Bare = HatWearer();
  Bare.CustomizationSlots.erase(Bare.CustomizationSlots.begin() + 3);
  // Without this the trousers override would survive the new base and appear as a fourth mesh, so
  // the wait below would never match.
  Server->ClearAllSlotOverrides(false);
  Server->SetBaseCustomizationDescriptor(Bare, true);
  ASSERT_TRUE(Net->TickUntil([&] {
    // Hair returns between head and top, the place its slot has in the descriptor. The whole
    // ordered list must match before the wait ends.
    return GeneratedMeshNames(Client) == TArray<FName>{"SK_Head_Male", "SK_Hair_Short", "SK_Top_Tunic"};
  }));
  Character->Destroy();
  // Gives the destruction a couple of ticks to pass through the net worlds before the fixture
  // tears them down.
  Net->Tick(2);
}

TEST_F(CustomizationComponentNet, ScaleZeroLeavesTheMeshScaleAlone) {
  UQD_CharacterCustomizationSubsystem::Get()->LoadCustomizationCollections();
  auto* Character = Net->GetServerWorld()->SpawnActor<ACustomizedTestCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
  FQD_CharacterCustomizationDescriptor D = HatWearer();
  D.CharacterScale = 0.f;
  Character->Customization->SetBaseCustomizationDescriptor(D, true);
  // The expected values equal an untouched mesh, so they would pass before anything was applied.
  // Waiting for generated meshes shows that the descriptor has been processed.
  ASSERT_TRUE(Net->TickUntil([&] { return !Character->Customization->GetGeneratedCustomizationMeshes().empty(); }));
  EXPECT_EQ(Character->GetMesh()->GetRelativeScale3D(), FVector(1.f, 1.f, 1.f));
  // Zero has no reciprocal, so the multiplier stays at 1.
  EXPECT_FLOAT_EQ(Cast<UQD_BaseAnimInstance>(Character->GetMesh()->GetAnimInstance())->ScaleSpeedMultiplier, 1.f);
  Character->Destroy();
  Net->Tick(2);
}

TEST(CustomizationConfigurator, ResetGivesNineEmptySlotsThatLoadAndPopulate) {
  auto* Configurator = NewObject<UQD_CharacterCustomizationConfigurator>(GetTransientPackage());
  Configurator->Reset();
  TArray<FString> Strings;
  Configurator->ToStrings(Strings);
  ASSERT_EQ(Num(Strings), 9);
  EXPECT_EQ(Strings[0], "[Tag:Customization.Slot.Body Mesh:None Param:None Socket:None]");
  EXPECT_EQ(Strings[8], "[Tag:Customization.Slot.UnderwearBottom Mesh:None Param:None Socket:None]");

  // Back is not one of the nine slots, so the write is refused and, as the count below shows, no
  // slot is added for it.
  EXPECT_FALSE(Configurator->SetSlotDescriptorValue(TAG_Customization_Slot_Back, ECustomizationValueType::Mesh, "X"));
  // Head is a valid slot, but Empty names no field to write, so this is refused too.
  EXPECT_FALSE(Configurator->SetSlotDescriptorValue(TAG_Customization_Slot_Head, ECustomizationValueType::Empty, "X"));
  EXPECT_EQ(Num(Configurator->CustomizationSlots), 9);
  EXPECT_TRUE(Configurator->SetSlotDescriptorValue(TAG_Customization_Slot_Head, ECustomizationValueType::Parameter, "P"));
  // The optional separates a missing slot, which gives nullopt, from a present slot whose value
  // may be None.
  EXPECT_EQ(Configurator->GetSlotDescriptorValue(TAG_Customization_Slot_Head, ECustomizationValueType::Parameter),
            std::optional<FName>("P"));
  EXPECT_EQ(Configurator->GetSlotDescriptorValue(TAG_Customization_Slot_Back, ECustomizationValueType::Mesh),
            std::nullopt);

  // Slots outside the table are ignored; scale and skin stay as they were.
  Configurator->LoadFromDescriptor(HatWearer());
  EXPECT_EQ(Configurator->CharacterType, DruvelType());
  FQD_CharacterCustomizationDescriptor Out;
  // Scale and skin are filled beforehand so that an overwrite by PopulateDescriptor would be
  // noticed.
  Out.CharacterScale = 3.f;
  Out.SkinOverrideParameters = "CP_Skin_Dark";
  Configurator->PopulateDescriptor(Out);
  ASSERT_EQ(Num(Out.CustomizationSlots), 9);
  // The hat sits at index 3 in HatWearer but at 2 here: output follows the configurator's own slot
  // order and includes empty slots, nine in all.
  EXPECT_EQ(Out.CustomizationSlots[2], (FQD_CustomizationSlotDescriptor{TAG_Customization_Slot_Hat, "CA_Hat_Cap", NAME_None, "head"}));
  EXPECT_EQ(Out.CharacterScale, 3.f);
  EXPECT_EQ(Out.SkinOverrideParameters, FName("CP_Skin_Dark"));
  Configurator->MarkAsGarbage();
}

}  // namespace
