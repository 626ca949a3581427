// The lore save handler moves unlocked lore into its save object and back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KestruneGame/Compendium/QD_LoreComponent.h"
#include "KestruneGame/Compendium/QD_LoreComponentSaveHandler.h"
#include "Framework/GameStateBase.h"
#include "KestruneTestHelpers.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"

namespace {

// Calls the save handler directly, without a save subsystem run or a file, and compares the
// component with the save object on either side. The handler reaches the component through the
// object that owns the save object, so SetUp creates the save object inside the component. This
// counter stands on the component's change events to show how often a load raises them.
class ULoreChangeCounter : public UObject {
  QD_CLASS(ULoreChangeCounter, UObject)
 public:
  void OnChanged() { ++Changes; }
  int32 Changes = 0;
};

}  // namespace

QD_IMPLEMENT_CLASS(ULoreChangeCounter, KestruneGameTests) {
  QD_FUNCTION(R, OnChanged, FUNC_Native);
}

namespace {

class LoreSaveHandler : public FEngineTestFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first, because World is used on the next line.
    FEngineTestFixture::SetUp();
    Lore = Cast<UQD_LoreComponent>(World->GetGameState()->AddComponentByClass(UQD_LoreComponent::StaticClass(), false,
                                                                              FTransform::Identity, false));
    // The first argument makes the component the owner of the save object; the last test shows
    // what happens with another owner.
    SaveObject = NewObject<UQD_LoreComponentSaveObject>(Lore, FName("LoreSave"));
    Handler = NewObject<UQD_LoreComponentSaveHandler>(GetTransientPackage());
  }
  UQD_LoreComponent* Lore = nullptr;
  UQD_LoreComponentSaveObject* SaveObject = nullptr;
  UQD_LoreComponentSaveHandler* Handler = nullptr;
};

TEST_F(LoreSaveHandler, ASaveTakesTheComponentsLore) {
  ASSERT_NE(Lore, nullptr);
  // Written straight into the list, so no asset has to exist for the id.
  Lore->UnlockedLoreAssets = {FPrimaryAssetId("QD_LoreDataAsset", "LA_Hut")};
  Lore->UnlockedAdditionalSlots.AddTag(UGameplayTagsManager::Get().RequestGameplayTag("Customization.Slot.Hat"));
  Handler->PrepareSave(SaveObject, MakeShared<FJsonObject>());
  EXPECT_EQ(SaveObject->UnlockedLoreAssets, Lore->UnlockedLoreAssets);
  EXPECT_EQ(SaveObject->UnlockedAdditionalSlots, Lore->UnlockedAdditionalSlots);
}

TEST_F(LoreSaveHandler, ALoadQueuesNothingAsNewButRaisesTheEvents) {
  ASSERT_NE(Lore, nullptr);
  // No assets are made for these two ids; the load takes them over as they are.
  SaveObject->UnlockedLoreAssets = {FPrimaryAssetId("QD_LoreDataAsset", "LA_Hut"),
                                    FPrimaryAssetId("QD_LoreDataAsset", "LA_Well")};
  auto* Counter = NewObject<ULoreChangeCounter>(GetTransientPackage());
  auto* SlotCounter = NewObject<ULoreChangeCounter>(GetTransientPackage());
  Lore->OnUnlockedLoreEntriesChanged.AddDynamic(Counter, &ULoreChangeCounter::OnChanged);
  // A counter for each event, so one raised twice cannot hide one not raised. The slot event is
  // expected even though the save object holds no slots.
  Lore->OnUnlockedAdditionalSlotsChanged.AddDynamic(SlotCounter, &ULoreChangeCounter::OnChanged);
  Handler->OnLoaded(SaveObject, MakeShared<FJsonObject>());
  EXPECT_EQ(Lore->UnlockedLoreAssets, SaveObject->UnlockedLoreAssets);
  EXPECT_TRUE(Lore->FirstTimeUnlockedLoreAssets.empty());
  EXPECT_EQ(Counter->Changes, 1);
  EXPECT_EQ(SlotCounter->Changes, 1);
  // The component keeps hold of the object it was loaded from.
  EXPECT_EQ(Lore->SaveObject.Get(), SaveObject);

  // An unlock after the load is new.
  KestruneTest::MakeLoreAsset("LA_Cave");
  // Unlike a load, an unlock needs a real entry, hence the asset made above. LA_Hut and LA_Well
  // stay out of the first-time list.
  EXPECT_TRUE(Lore->UnlockLoreAsset(FPrimaryAssetId("QD_LoreDataAsset", "LA_Cave")));
  EXPECT_THAT(Lore->FirstTimeUnlockedLoreAssets, ::testing::ElementsAre(FPrimaryAssetId("QD_LoreDataAsset", "LA_Cave")));
}

TEST_F(LoreSaveHandler, AnObjectOutsideALoreComponentIsLeftAlone) {
  // Owned by the transient package, so there is no lore component to reach from it.
  auto* Stray = NewObject<UQD_LoreComponentSaveObject>(GetTransientPackage());
  Stray->UnlockedLoreAssets = {FPrimaryAssetId("QD_LoreDataAsset", "LA_Hut")};
  Handler->OnLoaded(Stray, MakeShared<FJsonObject>());
  Handler->PrepareSave(Stray, MakeShared<FJsonObject>());
  EXPECT_TRUE(Lore->UnlockedLoreAssets.empty());
  // Had PrepareSave copied from the empty component, the count would have dropped from 1 to 0.
  EXPECT_EQ(Num(Stray->UnlockedLoreAssets), 1);
}

}  // namespace
