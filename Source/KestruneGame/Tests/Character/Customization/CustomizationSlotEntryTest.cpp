// A customization slot entry on its own: taking its component, resolving its assets from a
// collection and putting them on the component.
#include <gtest/gtest.h>

#include "KestruneGame/Character/Customization/QD_CharacterCustomizationCollection.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationComponent.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "Framework/SkeletalMeshComponent.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"

namespace {

using namespace KestruneGameplayTags;

// Exercises a customization slot entry against a small collection built afresh for each test.
// SetUp files one mesh asset and one parameter asset that are in memory under the hat tag, plus a
// second parameter entry that is known by path alone. HatSlot makes the descriptors that the tests
// hand to ResolveAssets, which fills the entry from the collection. Apply then carries what was
// resolved to the component that SetComponent gave the entry.
class CustomizationSlotEntry : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Collection = NewObject<UQD_CharacterCustomizationCollection>(GetTransientPackage());
    Cap = NewObject<UQD_SkeletalMeshCustomizationAsset>(GetTransientPackage());
    Cap->SkeletalMesh = NewObject<USkeletalMesh>(GetTransientPackage());
    // One material on the mesh is what makes Apply produce exactly one dynamic material later on.
    Cap->SkeletalMesh->Materials = {NewObject<UObject>(GetTransientPackage())};
    Red = NewObject<UQD_ParameterCustomizationAsset>(GetTransientPackage());
    Red->ScalarParameters["Tint"] = 0.75f;
    const FGameplayTag Hat = TAG_Customization_Slot_Hat;
    auto& Meshes = Collection->CustomizationMeshAssets[Hat].Map;
    Meshes["CA_Hat_Cap"] = {"CA_Hat_Cap", TAG_Customization_Gender_Any, TSoftObjectPtr<UQD_BaseCustomizationAsset>(Cap)};
    auto& Params = Collection->CustomizationParameterAssets[Hat].Map;
    Params["CP_Hat_Red"] = {"CP_Hat_Red", TAG_Customization_Gender_Any, TSoftObjectPtr<UQD_BaseCustomizationAsset>(Red)};
    // Known to the collection but not in memory.
    Params["CP_Hat_Blue"] = {"CP_Hat_Blue", TAG_Customization_Gender_Any,
                             TSoftObjectPtr<UQD_BaseCustomizationAsset>(
                                 FSoftObjectPath("/Game/Customization/CP_Hat_Blue.CP_Hat_Blue"))};
  }

  // The socket defaults to "head" so that a later call can pass another one and show that the
  // socket changes on its own.
  static FQD_CustomizationSlotDescriptor HatSlot(FName Mesh, FName Parameters, FName Socket = "head") {
    return {TAG_Customization_Slot_Hat, Mesh, Parameters, Socket};
  }

  UQD_CharacterCustomizationCollection* Collection = nullptr;
  UQD_SkeletalMeshCustomizationAsset* Cap = nullptr;
  UQD_ParameterCustomizationAsset* Red = nullptr;
};

TEST_F(CustomizationSlotEntry, ResolvingKeepsWhatANameDoesNotYieldInMemory) {
  FQD_CustomizationSlotEntry Entry;
  Entry.ResolveAssets(HatSlot("CA_Hat_Cap", "CP_Hat_Red"), Collection);
  EXPECT_EQ(Entry.AttachSocket, FName("head"));
  EXPECT_EQ(Entry.SlotSkeletalMesh.Get(), Cap);
  EXPECT_EQ(Entry.SlotParameters.Get(), Red);

  // An entry that is not loaded and names the collection does not know leave the assets.
  Entry.ResolveAssets(HatSlot("CA_Hat_Unknown", "CP_Hat_Blue", "hand"), Collection);
  // The socket follows the new descriptor although neither asset could be replaced, so a failed
  // lookup does not stop the rest of the update.
  EXPECT_EQ(Entry.AttachSocket, FName("hand"));
  EXPECT_EQ(Entry.SlotSkeletalMesh.Get(), Cap);
  EXPECT_EQ(Entry.SlotParameters.Get(), Red);

  // No mesh name, or no live collection: nothing changes, the socket included.
  FQD_CustomizationSlotEntry Untouched;
  // The parameter name is valid here, yet without a mesh name it is not resolved either.
  Untouched.ResolveAssets(HatSlot(NAME_None, "CP_Hat_Red"), Collection);
  Untouched.ResolveAssets(HatSlot("CA_Hat_Cap", "CP_Hat_Red"), nullptr);
  // This comes last because the collection stops being usable for lookups: the pointer is still
  // non-null, but the object no longer counts as live.
  Collection->MarkAsGarbage();
  Untouched.ResolveAssets(HatSlot("CA_Hat_Cap", "CP_Hat_Red"), Collection);
  EXPECT_EQ(Untouched.AttachSocket, NAME_None);
  EXPECT_EQ(Untouched.SlotSkeletalMesh.Get(), nullptr);
  EXPECT_EQ(Untouched.SlotParameters.Get(), nullptr);
}

TEST_F(CustomizationSlotEntry, TheEntryTakesItsComponentAndAppliesItsAssetsToIt) {
  auto* Component = NewObject<USkeletalMeshComponent>(GetTransientPackage());
  // Decals have to be on beforehand, or the check after SetComponent would prove nothing.
  ASSERT_TRUE(Component->bReceivesDecals);
  FQD_CustomizationSlotEntry Entry;
  Entry.SetComponent(Component, 3);
  EXPECT_EQ(Entry.EntryComponent.Get(), Component);
  EXPECT_EQ(Entry.SlotIndex, 3);
  EXPECT_FALSE(Component->bReceivesDecals);

  Entry.Apply();  // nothing resolved yet
  EXPECT_EQ(Component->GetSkeletalMeshAsset(), nullptr);

  Entry.ResolveAssets(HatSlot("CA_Hat_Cap", "CP_Hat_Red"), Collection);
  Entry.Apply();
  EXPECT_EQ(Component->GetSkeletalMeshAsset(), Cap->SkeletalMesh.Get());
  ASSERT_EQ(Num(Entry.DynamicMaterials), 1);
  UMaterialInstanceDynamic* Material = Entry.DynamicMaterials[0].Get();
  ASSERT_NE(Material, nullptr);
  // The 0.75 travels from the red asset's "Tint" through ResolveAssets and Apply into the material
  // made for the mesh's single slot.
  EXPECT_EQ(Material->ScalarParameters["Tint"], 0.75f);

  Entry.SetComponent(nullptr, INDEX_NONE);
  EXPECT_EQ(Entry.EntryComponent.Get(), nullptr);
  Entry.Apply();  // without a component nothing is applied
}

}  // namespace
