// Presets: option lists from the authored collection and descriptors made from them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationCollection.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationPreset.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationSubsystem.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "Framework/AssetManager.h"
#include "Object/DataAssetLoader.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"

namespace {

using namespace KestruneGameplayTags;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Tests how a preset turns a few named choices into option lists and descriptors, using the
// collections the subsystem has loaded. The fixture gives each test a fresh preset with the Druvel
// player type, and the tests then vary gender, type and choices to see which names come back. Two
// further tests cover character data assets, their component lookup and the way their primary
// asset id is built. The last test registers a second collection with the asset manager, so it
// changes state beyond the preset itself.
class CustomizationPreset : public FEngineTestFixture {
 protected:
  void SetUp() override {
    // The base fixture goes first so that the engine is set up before an object is created.
    FEngineTestFixture::SetUp();
    Preset = NewObject<UQD_CharacterCustomizationPreset>(GetTransientPackage());
    Preset->CharacterType = FGameplayTag::RequestGameplayTag("Character.Druvel.Player", false);
  }
  void TearDown() override {
    // Released before the base teardown, the reverse of the set-up order.
    Preset->MarkAsGarbage();
    FEngineTestFixture::TearDown();
  }
  UQD_CharacterCustomizationPreset* Preset = nullptr;
};

TEST_F(CustomizationPreset, OptionListsFollowTheGenderAndOfferRandomForTwoOrMore) {
  const FName None = NAME_None, Random = "Random";
  // Expected lists leave out the None and Random entries, which the loop checks separately.
  struct FCase {
    FGameplayTag Gender;
    TArray<FName> Hair, Body, Beard;
  };
  const FCase Cases[] = {
      {TAG_Customization_Gender_Any, {"CA_Hair_Short", "CA_Hair_Long"}, {"CA_Body_Male", "CA_Body_Female"}, {"CA_Beard_Full"}},
      {TAG_Customization_Gender_Male, {"CA_Hair_Short"}, {"CA_Body_Male"}, {"CA_Beard_Full"}},
      {TAG_Customization_Gender_Female, {"CA_Hair_Short", "CA_Hair_Long"}, {"CA_Body_Female"}, {}},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Gender.ToString());
    Preset->CharacterGender = Case.Gender;
    for (const auto& [List, Expected] : {std::pair{Preset->GetHairNames(), Case.Hair},
                                         std::pair{Preset->GetCharacterMeshNames(), Case.Body},
                                         std::pair{Preset->GetBeardNames(), Case.Beard}}) {
      // Asserted because front() and back() on an empty list would be undefined behaviour.
      ASSERT_FALSE(List.empty());
      EXPECT_EQ(List.front(), None);
      // Random is offered when there is a real choice. Female gives two hairs, so Random is last;
      // Male gives one, so it must be absent.
      const bool bRandom = Num(Expected) >= 2;
      EXPECT_EQ(List.back() == Random, bRandom);
      // Cuts the leading None and, where present, the trailing Random. For all hairs, None, two
      // names and Random shrink to the two names; an empty beard list leaves nothing.
      const TArray<FName> Entries(List.begin() + 1, List.end() - (bRandom ? 1 : 0));
      EXPECT_THAT(Entries, ::testing::UnorderedElementsAreArray(Expected));
    }
  }
  // A type without a collection offers only the empty choice.
  Preset->CharacterType = FGameplayTag::RequestGameplayTag("Character.Druvel", false);
  EXPECT_THAT(Preset->GetHairNames(), ElementsAre(None));
}

TEST_F(CustomizationPreset, OptionListsReuseTheCatalogue) {
  // Called for its side effect: asking for a list makes sure the collections are loaded.
  Preset->GetHairNames();
  auto* Subsystem = UQD_CharacterCustomizationSubsystem::Get();
  ASSERT_EQ(Num(Subsystem->GetCustomizationCollections()), 1);
  const auto* First = Subsystem->GetCustomizationCollections()[0].Get();
  Preset->GetHatNames();
  // Comparing pointers shows that the second list used the same loaded collection and did not
  // build a new one.
  EXPECT_EQ(Subsystem->GetCustomizationCollections()[0].Get(), First);
}

TEST_F(CustomizationPreset, DescriptorsResolveRandomOnceAndShareTheBodyParametersWithTheHead) {
  FQD_CharacterCustomizationDescriptor D;
  // Weights already in the descriptor must survive being populated, so one is planted here.
  D.DeformData.MorphTargets.push_back({"Kept", 1.f});
  Preset->PopulateDescriptor(D);
  ASSERT_EQ(Num(D.CustomizationSlots), 1) << "the body slot is always there";
  // An untouched preset still gives a body slot with every name set to None.
  EXPECT_EQ(D.CustomizationSlots[0], (FQD_CustomizationSlotDescriptor{TAG_Customization_Slot_Body, NAME_None, NAME_None, NAME_None}));
  EXPECT_EQ(Num(D.DeformData.MorphTargets), 1);

  Preset->CharacterMesh = "Random";
  Preset->CharacterMeshParameters = "Random";
  Preset->Head = "CA_Head_Male";
  Preset->Hat = "CA_Hat_Cap";
  Preset->CharacterMeshDeform = "Random";
  Preset->SkinOverrideParameters = "Random";
  Preset->PopulateDescriptor(D);
  ASSERT_EQ(Num(D.CustomizationSlots), 3);
  // The draw may land on either body, so the check accepts both; what matters is that the word
  // Random itself does not remain.
  EXPECT_THAT(D.CustomizationSlots[0].SlotMesh, ::testing::AnyOf(FName("CA_Body_Male"), FName("CA_Body_Female")));
  EXPECT_THAT(D.CustomizationSlots[0].SlotParameters, ::testing::AnyOf(FName("CP_Skin_Light"), FName("CP_Skin_Dark")));
  EXPECT_EQ(D.CustomizationSlots[1].SlotTag, FGameplayTag(TAG_Customization_Slot_Head));
  // The head takes the body's parameters after Random was resolved. Drawing again for the head
  // could give light skin on one and dark on the other.
  EXPECT_EQ(D.CustomizationSlots[1].SlotParameters, D.CustomizationSlots[0].SlotParameters);
  EXPECT_EQ(D.CustomizationSlots[2].SlotTag, FGameplayTag(TAG_Customization_Slot_Hat));
  // There is one deform to pick from, so the random choice is certain. Random still resolves here,
  // though option lists offer it from two entries up.
  EXPECT_EQ(D.DeformName, FName("CD_Build"));
  EXPECT_EQ(D.SkinOverrideParameters, FName("Random")) << "the skin name is taken as it stands";

  // No deform entries to choose from: none.
  Preset->CharacterType = FGameplayTag::RequestGameplayTag("Character.Druvel", false);
  // The same descriptor is filled again, so the names from the previous call must be replaced and
  // not left behind.
  Preset->PopulateDescriptor(D);
  EXPECT_EQ(D.DeformName, NAME_None);
  EXPECT_EQ(D.CustomizationSlots[0].SlotMesh, NAME_None);
}

}  // namespace

namespace {

TEST(CharacterDataAsset, ComponentDataAssetsAreFoundByComponentDataClassOnly) {
  auto* Character = NewObject<UCharacterPrimaryDataAsset>(GetTransientPackage());
  auto* Behaviour = NewObject<UBehaviourComponentDataAsset>(Character);
  Character->ComponentDataAssets = {Behaviour};
  EXPECT_EQ(Character->GetDataAssetForComponent(UBehaviourComponentDataAsset::StaticClass()), Behaviour);
  // The lookup accepts a broader component data class and returns the more specific asset.
  EXPECT_EQ(Character->GetDataAssetForComponent(UCharacterComponentDataAsset::StaticClass()), Behaviour);
  // Behaviour is a UObject too, but the requested class must itself be a component data class, so
  // the search stops short of matching everything.
  EXPECT_EQ(Character->GetDataAssetForComponent(UObject::StaticClass()), nullptr);
  EXPECT_EQ(Character->GetDataAssetForComponent(nullptr), nullptr);
  Character->MarkAsGarbage();
  Behaviour->MarkAsGarbage();
}

TEST_F(CustomizationPreset, CharacterDataAssetsAreNamedByTheirCharacterTag) {
  struct FCase {
    const char* Tag;
    EKestrunePrimaryAssetIdMode Mode;
    const char* FixedName;
    const char* Expected;
  };
  // Ids read as type, colon, name. A tag is split at its last dot: Character.Druvel.Player gives
  // Character.Druvel and Player. The single-part tag Character has no parent to serve as type, so
  // its id is empty. In the fixed-name rows the object's own name, CDA_Test, is the type.
  const FCase Cases[] = {
      {"Character.Druvel.Player", EKestrunePrimaryAssetIdMode::IdentityTag, "", "Character.Druvel:Player"},
      {"Character", EKestrunePrimaryAssetIdMode::IdentityTag, "", ""},
      {"", EKestrunePrimaryAssetIdMode::IdentityTag, "", "Character.Druvel:Player"},
      {"", EKestrunePrimaryAssetIdMode::IdentityTag, "Hero", "CDA_Test:Hero"},
      {"Character.Druvel.Player", EKestrunePrimaryAssetIdMode::FixedId, "Hero", "CDA_Test:Hero"},
  };
  auto* Character = NewObject<UCharacterPrimaryDataAsset>(GetTransientPackage(), FName("CDA_Test"));
  for (const FCase& Case : Cases) {
    // Tests the first character, so an empty string gives an unset tag instead of a request for a
    // tag with no name. The same asset serves every row, so all three fields are set each time.
    Character->CharacterTag = *Case.Tag ? FGameplayTag::RequestGameplayTag(Case.Tag) : FGameplayTag();
    Character->PrimaryAssetIdMode = Case.Mode;
    Character->FixedPrimaryAssetIdName = *Case.FixedName ? FName(Case.FixedName) : NAME_None;
    EXPECT_EQ(Character->GetPrimaryAssetId().ToString(), Case.Expected) << Case.Tag << " " << Case.FixedName;
  }
  Character->MarkAsGarbage();
}

}  // namespace

namespace {

TEST_F(CustomizationPreset, TwoCollectionsOfOneTypeListBothAndTheFirstResolves) {
  const FString Path = "/Game/Customization/Test/CC_Second.CC_Second";
  // Builds the second collection from inline text with nothing but a class and the same character
  // type as the authored one.
  auto* Second = Cast<UQD_CharacterCustomizationCollection>(FDataAssetLoader::LoadAssetFromText(
      Path, R"({"Class": "/Script/KestruneGame.QD_CharacterCustomizationCollection",
                "Properties": {"CollectionCharacterType": {"TagName": "Character.Druvel.Player"}}})"));
  ASSERT_NE(Second, nullptr);
  // Loading the object is not enough: the subsystem's catalogue picks it up through the asset
  // manager, so it is registered before the collections are loaded.
  ASSERT_TRUE(UAssetManager::Get().AddDynamicAsset(Second->GetPrimaryAssetId(), Path));
  auto* Subsystem = UQD_CharacterCustomizationSubsystem::Get();
  Subsystem->LoadCustomizationCollections();
  ASSERT_EQ(Num(Subsystem->GetCustomizationCollections()), 2);
  EXPECT_EQ(Subsystem->GetCustomizationCollections()[1].Get(), Second);
  // With two collections for one type, a single lookup keeps returning the earlier one, so adding
  // a later collection does not take over.
  EXPECT_NE(Subsystem->GetCustomizationCollection(Preset->CharacterType), Second);
  Preset->CharacterGender = TAG_Customization_Gender_Male;
  // Each collection contributes CA_Body_Male, so the name is listed twice. Random is offered as
  // well, because the count of two includes the repeat.
  EXPECT_THAT(Preset->GetCharacterMeshNames(), ElementsAre(NAME_None, FName("CA_Body_Male"), FName("CA_Body_Male"),
                                                           FName("Random")))
      << "names are not made distinct";
}

}  // namespace
