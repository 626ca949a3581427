// Customization descriptors, the authored collection and the engine's catalogue of collections.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KestruneGame/Character/Customization/QD_CharacterCustomizationCollection.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationDescriptor.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationSubsystem.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"

namespace {

using namespace KestruneGameplayTags;

using ::testing::UnorderedElementsAre;

// Exercises three layers against authored content: the collection that files assets by slot,
// gender and name, the subsystem that finds a collection by character type, and the descriptor
// that names what a character wears. Fixture tests reach the collection through the subsystem with
// the shared Druvel tag, then compare lookups with fixed asset names and paths, so renaming or
// retagging an authored asset changes the results here. The descriptor test needs no collection:
// it works on a local descriptor and a deform asset built in the transient package.
const FGameplayTag Druvel = FGameplayTag::RequestGameplayTag("Character.Druvel.Player", false);

class CustomizationCollection : public FEngineTestFixture {
 protected:
  // Returns null both when the subsystem is absent and when it has no collection for the type, so
  // a caller needs one null check before using the result.
  UQD_CharacterCustomizationCollection* Collection() {
    auto* Subsystem = UQD_CharacterCustomizationSubsystem::Get();
    return Subsystem ? Subsystem->GetCustomizationCollection(Druvel) : nullptr;
  }
};

TEST_F(CustomizationCollection, TheAuthoredCollectionFilesAssetsBySlotAndName) {
  UQD_CharacterCustomizationCollection* C = Collection();
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->GetCollectionCharacterType(), Druvel);
  const FGameplayTag Body = TAG_Customization_Slot_Body;
  const FGameplayTag Hair = TAG_Customization_Slot_Hair;
  // The Any gender acts as no filter: male and female bodies are both listed. Order is not part of
  // the contract, hence the unordered match.
  EXPECT_THAT(C->GetAllNamesForMeshSlot(Body, TAG_Customization_Gender_Any),
              UnorderedElementsAre(FName("CA_Body_Male"), FName("CA_Body_Female")));
  // Allowed only through the parent type tag: not gathered.
  EXPECT_THAT(C->GetAllNamesForMeshSlot(Hair, TAG_Customization_Gender_Any),
              UnorderedElementsAre(FName("CA_Hair_Short"), FName("CA_Hair_Long")));
  // Long hair drops out for Male while short hair stays, so the filter works on the asset's own
  // genders and not on the slot.
  EXPECT_THAT(C->GetAllNamesForMeshSlot(Hair, TAG_Customization_Gender_Male), UnorderedElementsAre(FName("CA_Hair_Short")));
  EXPECT_THAT(C->GetAllNamesForMeshSlot(Body, TAG_Customization_Gender_Male), UnorderedElementsAre(FName("CA_Body_Male")));
  // An unset slot tag matches nothing; it does not mean "every slot".
  EXPECT_TRUE(C->GetAllNamesForMeshSlot(FGameplayTag(), TAG_Customization_Gender_Any).empty());
  // A parameter set for three slots is filed under each of them.
  for (const FGameplayTag Slot : {Body, FGameplayTag(TAG_Customization_Slot_Head), FGameplayTag(TAG_Customization_Slot_Skin)}) {
    EXPECT_THAT(C->GetAllNamesForParameterSlot(Slot, TAG_Customization_Gender_Male),
                UnorderedElementsAre(FName("CP_Skin_Light"), FName("CP_Skin_Dark")))
        << Slot.ToString();
  }
  // Deform assets are filed by name alone, so the query takes neither slot nor gender.
  EXPECT_THAT(C->GetAllNamesForDeforms(), UnorderedElementsAre(FName("CD_Build")));
  // An asset for two slots is under both; a valid name under the wrong slot is nothing.
  EXPECT_FALSE(C->GetCustomizationMeshAsset("CA_Scarf", TAG_Customization_Slot_Accessory).IsNull());
  EXPECT_EQ(C->GetCustomizationMeshAsset("CA_Scarf", TAG_Customization_Slot_Back),
            C->GetCustomizationMeshAsset("CA_Scarf", TAG_Customization_Slot_Accessory));
  // CA_Scarf exists, but not under Hat. Both parts of the key must match, and a miss gives a null
  // reference.
  EXPECT_TRUE(C->GetCustomizationMeshAsset("CA_Scarf", TAG_Customization_Slot_Hat).IsNull());
  EXPECT_TRUE(C->GetCustomizationMeshAsset(NAME_None, TAG_Customization_Slot_Hat).IsNull());
  EXPECT_TRUE(C->GetCustomizationDeformAsset("Missing").IsNull());
  // Get() yields the object itself, and the checks below dereference it, so a null has to stop the
  // test here.
  auto* Hat = C->GetCustomizationMeshAsset("CA_Hat_Cap", TAG_Customization_Slot_Hat).Get();
  ASSERT_NE(Hat, nullptr);
  // The hat names Hair itself as blocked; an exact match would not accept a parent slot tag. The
  // component test relies on this when the hat hides the hair.
  EXPECT_TRUE(Hat->BlockedSlots.HasTagExact(Hair));
  EXPECT_EQ(Hat->GetPrimaryAssetId(), FPrimaryAssetId("CustomizationAsset", "CA_Hat_Cap"));
  EXPECT_NE(Hat->SkeletalMesh.Get(), nullptr);
}

TEST_F(CustomizationCollection, WithoutACharacterTypeNothingIsGatheredOrFound) {
  auto* Empty = NewObject<UQD_CharacterCustomizationCollection>(GetTransientPackage());
  // No character type was set on this new collection, so gathering has nothing to match and must
  // leave all three maps empty.
  Empty->GatherAllCustomizationAssets();
  EXPECT_TRUE(Empty->CustomizationMeshAssets.empty());
  EXPECT_TRUE(Empty->CustomizationParameterAssets.empty());
  EXPECT_TRUE(Empty->CustomizationDeformAssets.empty());
  Empty->MarkAsGarbage();
  auto* Subsystem = UQD_CharacterCustomizationSubsystem::Get();
  ASSERT_NE(Subsystem, nullptr);
  EXPECT_EQ(Subsystem->GetCustomizationCollection(FGameplayTag()), nullptr);
  // Lookup does not widen from a parent tag to its children: Character.Druvel finds nothing
  // although Character.Druvel.Player has a collection.
  EXPECT_EQ(Subsystem->GetCustomizationCollection(FGameplayTag::RequestGameplayTag("Character.Druvel", false)), nullptr);
}

TEST_F(CustomizationCollection, DescriptorAssetsAreGatheredOnce) {
  FQD_CharacterCustomizationDescriptor D;
  D.CharacterType = Druvel;
  D.DeformName = "CD_Build";
  // The same parameter set is also named by the body slot below, which makes it a duplicate
  // candidate for the gathered list.
  D.SkinOverrideParameters = "CP_Skin_Dark";
  D.CustomizationSlots = {{TAG_Customization_Slot_Body, "CA_Body_Male", "CP_Skin_Dark", NAME_None},
                          {TAG_Customization_Slot_Accessory, "CA_Scarf", NAME_None, NAME_None},
                          {TAG_Customization_Slot_Back, "CA_Scarf", NAME_None, NAME_None},
                          // Unknown mesh: its parameters are not gathered either.
                          {TAG_Customization_Slot_ClothingTop, "Missing", "CP_Tunic_Red", NAME_None}};
  TArray<FSoftObjectPath> Paths;
  // One unknown mesh does not fail the whole call: the result is still true and the known assets
  // are returned.
  ASSERT_TRUE(UQD_CharacterCustomizationSubsystem::Get()->GatherDescriptorAssets(D, Paths));
  TArray<FString> Texts;
  for (const FSoftObjectPath& P : Paths) Texts.push_back(P.ToString());
  // ElementsAre fixes the order as well: slot by slot, mesh before its parameters, deform last.
  // The scarf is worn in two slots and CP_Skin_Dark is named twice, yet both paths appear once.
  EXPECT_THAT(Texts, ::testing::ElementsAre("/Game/Customization/Assets/CA_Body_Male.CA_Body_Male",
                                            "/Game/Customization/Assets/CP_Skin_Dark.CP_Skin_Dark",
                                            "/Game/Customization/Assets/CA_Scarf.CA_Scarf",
                                            "/Game/Customization/Assets/CD_Build.CD_Build"));
  FQD_CharacterCustomizationDescriptor NoSlots;
  NoSlots.CharacterType = Druvel;
  // Paths still holds the four entries from the first call, so without this the emptiness check
  // below could not pass.
  Paths.clear();
  // A character type alone is not enough: with no slots the call reports false and adds no path.
  EXPECT_FALSE(UQD_CharacterCustomizationSubsystem::Get()->GatherDescriptorAssets(NoSlots, Paths));
  EXPECT_TRUE(Paths.empty());
}

TEST(CustomizationDescriptor, ResetKeepsScaleAndDeformWeightsAreDrawnOnce) {
  FQD_CharacterCustomizationDescriptor D;
  D.CharacterType = Druvel;
  D.DeformName = "CD_Build";
  D.SkinOverrideParameters = "CP_Skin_Dark";
  D.CharacterScale = 2.f;
  D.CustomizationSlots.push_back({TAG_Customization_Slot_Body, "CA_Body_Male", NAME_None, NAME_None});
  EXPECT_TRUE(D.IsValid());
  // Reset is partial. It makes the descriptor invalid and clears the deform name, but the skin
  // override and the scale survive.
  D.Reset();
  EXPECT_FALSE(D.IsValid());
  EXPECT_EQ(D.DeformName, NAME_None);
  EXPECT_EQ(D.SkinOverrideParameters, FName("CP_Skin_Dark"));
  EXPECT_EQ(D.CharacterScale, 2.f);

  auto* Deform = NewObject<UQD_DeformCustomizationAsset>(GetTransientPackage());
  // Entries hold a name, a minimum and a maximum. The unnamed one must be skipped, so three
  // entries give two weights, and Height with equal bounds always draws exactly 1.
  Deform->MorphTargets = {{"Belly", 0.f, 0.5f}, {NAME_None, 0.f, 1.f}, {"Height", 1.f, 1.f}};
  D.RandomizeDeformData(Deform);
  ASSERT_EQ(Num(D.DeformData.MorphTargets), 2);
  // The draw is random, so Belly can be checked only against its range of 0 to 0.5.
  EXPECT_GE(D.DeformData.MorphTargets[0].MorphTargetValue, 0.f);
  EXPECT_LE(D.DeformData.MorphTargets[0].MorphTargetValue, 0.5f);
  EXPECT_EQ(D.DeformData.MorphTargets[1], (FQD_MorphTarget{"Height", 1.f}));
  const TArray<FQD_MorphTarget> Drawn = D.DeformData.MorphTargets;
  // The new entry shares no name or value with the old ones, so a second draw would show up as
  // Other at 3.
  Deform->MorphTargets = {{"Other", 3.f, 3.f}};
  D.RandomizeDeformData(Deform);
  EXPECT_EQ(D.DeformData.MorphTargets, Drawn) << "weights already drawn are kept";
  D.ClearDeform();
  // Once the weights are cleared, a null deform asset is accepted and leaves the list empty.
  D.RandomizeDeformData(nullptr);
  EXPECT_TRUE(D.DeformData.MorphTargets.empty());
  Deform->MarkAsGarbage();
}

}  // namespace
