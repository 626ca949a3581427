// The player's Druvel carries its pack, hand, equipment and transferor on every machine; the
// default world's item content (recipe, loot tables, stat asset) loads and fits together.
#include <gtest/gtest.h>

#include "Framework/AssetManager.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/QD_DruvelCharacter.h"
#include "KestruneGame/Crafting/QD_CraftingRecipe.h"
#include "KestruneGame/Inventory/QD_DefaultItemDefinitions.h"
#include "KestruneGame/Inventory/QD_DragDropInstigator.h"
#include "KestruneGame/Inventory/QD_EquipmentComponent.h"
#include "KestruneGame/Inventory/QD_LootContainer.h"
#include "KestruneGame/Inventory/QD_StatPrimaryDataAsset.h"
#include "Framework/GameModeBase.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Inventory/QD_ItemTriggerPayloads.h"
#include "KestruneGame/Player/KestrunePlayerState.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "QD_CallbackSubsystem.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

// Checks a Druvel's gear between a server and two clients, then loads the default item assets in a
// single local world. The net tests spawn the Druvel on the server and let player 0's controller
// possess it; requests are made on a client's replica, ticks carry them across, and results are
// read from the server's objects. The game mode gives those players the game's own player state
// class. The content tests load assets by path or primary asset ID and compare them with the item
// classes defined in code.
class ADruvelGearTestGameMode : public AGameModeBase {
  QD_CLASS(ADruvelGearTestGameMode, AGameModeBase)
  ADruvelGearTestGameMode() { PlayerStateClass = AKestrunePlayerState::StaticClass(); }
};
QD_IMPLEMENT_CLASS(ADruvelGearTestGameMode, KestruneGameTests) {}

namespace {

class DruvelGear : public FNetTest {
 protected:
  // Client 0 plays the owner and client 1 an onlooker, so replication can be checked for both.
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 2;
    Options.GameModeClass = ADruvelGearTestGameMode::StaticClass();
    return Options;
  }
};

TEST_F(DruvelGear, GainedItemsEmitTheGatherTriggerForTheirPlayer) {
  auto* Druvel = Net->GetServerWorld()->SpawnActor<AQD_DruvelCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
  // Possession comes before any item is added, because the payload is expected to name the player
  // state the Druvel has by then.
  Net->GetServerPlayerController(0)->Possess(Druvel);
  UQD_CallbackSubsystem* Bus = UQD_CallbackSubsystem::Get(Druvel);
  ASSERT_NE(Bus, nullptr);
  TArray<FTriggerPayload_Gather> Heard;
  // The callback must be in place before the add, since only triggers emitted after registration
  // are recorded.
  ASSERT_TRUE(Bus->RegisterNativeCallback(KestruneGameplayTags::TAG_Triggers_Gather, FTriggerPayload_Gather::StaticStruct(),
                                          FQD_NativeCallbackDelegate::CreateLambda([&](UWorld*, const FInstancedStruct& Payload) {
                                            // GetPtr gives null when the payload holds another
                                            // struct, so only gather payloads are counted.
                                            if (const auto* Gather = Payload.GetPtr<FTriggerPayload_Gather>()) Heard.push_back(*Gather);
                                          })));
  ASSERT_TRUE(Druvel->Pack->AddItemDefinition(UID_Wood::StaticClass(), 2));
  // Two pieces of wood added in one call make one trigger, not one per piece.
  ASSERT_EQ(Num(Heard), 1);
  EXPECT_EQ(Heard[0].PlayerContext.Get(), Druvel->GetPlayerState());
  EXPECT_EQ(Heard[0].GatheredItem.Get(), UID_Wood::StaticClass());

  // A move between the Druvel's own inventories gains it nothing.
  Druvel->Pack->TryTransferItemTo(0, Druvel->Hand.Get(), 0, 1);
  EXPECT_EQ(Num(Heard), 1);
}

// The belt is one column of two cells, and the three default items are berries in the second cell,
// index 1.
TEST_F(DruvelGear, TheDefaultEquipmentIsGrantedOnceAndEveryClientSeesIt) {
  auto* Druvel = Net->GetServerWorld()->SpawnActor<AQD_DruvelCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
  Net->GetServerPlayerController(0)->Possess(Druvel);
  UQD_EquipmentComponent* Equipment = Druvel->Equipment.Get();
  EXPECT_EQ(Equipment->InventorySize, FIntPoint(1, 2));
  EXPECT_EQ(Equipment->GetItemCount(), 3);
  FQD_InventoryEntry Food;
  ASSERT_TRUE(Equipment->GetEquipmentByIndex(1, Food));
  ASSERT_TRUE(Food.IsValidStack()) << "the berries go to the food slot";
  EXPECT_EQ(Food.Instance->GetItemDefinition().Get(), UID_Berries::StaticClass());

  // Replicas and their contents can arrive on different ticks, so the wait covers both the actor
  // and a non-empty equipment on each client.
  ASSERT_TRUE(Net->TickUntil([&] {
    AQD_DruvelCharacter* A = Net->FindReplica(0, Druvel);
    AQD_DruvelCharacter* B = Net->FindReplica(1, Druvel);
    return A && B && A->Equipment->GetItemCount() > 0 && B->Equipment->GetItemCount() > 0;
  }));
  // A few more ticks leave time for a second, unwanted grant to show up before the counts are
  // compared.
  Net->Tick(3);
  for (int32 Client : {0, 1}) {
    AQD_DruvelCharacter* Replica = Net->FindReplica(Client, Druvel);
    EXPECT_EQ(Replica->Equipment->GetItemCount(), 3) << Client;
    EXPECT_EQ(Replica->Equipment->InventorySize, FIntPoint(1, 2)) << Client;
  }
  // A client granting defaults to its own copy would show in the loop above; a repeated grant on
  // the server would show here.
  EXPECT_EQ(Equipment->GetItemCount(), 3) << "no machine granted them again";

  // The owner drags the berries out of the belt into its pack.
  AQD_DruvelCharacter* Mine = Net->FindReplica(0, Druvel);
  // Cell 1 is the food slot, and 3 is the whole stack, so nothing should be left behind in the
  // belt.
  Mine->Hand->ServerStartDragDrop(Mine->Equipment.Get(), {1}, 3);
  Net->Tick(5);
  // The drop is sent only after the ticks above have let the server fill the hand.
  Mine->Hand->DropAll(Mine->Pack.Get(), 0);
  Net->Tick(5);
  // Three in the pack and none in the belt means the items moved, with no copy made and none lost.
  EXPECT_EQ(Druvel->Pack->GetItemCount(), 3);
  EXPECT_EQ(Equipment->GetItemCount(), 0);
}

class DefaultItemContent : public FEngineTestFixture {};

TEST_F(DefaultItemContent, TheStoneAxeRecipeTakesGatheredResources) {
  // Cast gives null for an asset of the wrong type as well as for a failed load, so the assert
  // below covers both.
  auto* Recipe = Cast<UQD_CraftingRecipe>(FDataAssetLoader::LoadAsset("/Game/Crafting/Recipes/CR_StoneAxe.CR_StoneAxe"));
  ASSERT_NE(Recipe, nullptr);
  // The sizes are asserted before indexing, and the order counts: stone is the first ingredient
  // and wood the second.
  ASSERT_EQ(Num(Recipe->Ingredients), 2);
  EXPECT_EQ(Recipe->Ingredients[0].ItemDefinition.Get(), UID_Stone::StaticClass());
  EXPECT_EQ(Recipe->Ingredients[1].ItemDefinition.Get(), UID_Wood::StaticClass());
  ASSERT_EQ(Num(Recipe->Results), 1);
  EXPECT_EQ(Recipe->Results[0].ItemDefinition.Get(), UID_StoneAxe::StaticClass());
  ASSERT_NE(Recipe->Processing.Get(), nullptr);
  EXPECT_FALSE(Recipe->Processing->GetOperateText().IsEmpty());

  TArray<FPrimaryAssetId> Recipes;
  // Loading by path does not prove the asset manager knows the recipe, so its listing by primary
  // asset type is checked separately.
  UAssetManager::Get().GetPrimaryAssetIdList(FPrimaryAssetType("CraftingRecipe"), Recipes);
  EXPECT_TRUE(Contains(Recipes, FPrimaryAssetId("CraftingRecipe", "CR_StoneAxe")));
}

TEST_F(DefaultItemContent, TheCampContainerIsFilledFromItsTableAndStatsAreFoundByTag) {
  auto* Player = Cast<UCharacterPrimaryDataAsset>(FDataAssetLoader::LoadAsset("/Game/Characters/Druvel/Player.Player"));
  ASSERT_NE(Player, nullptr);
  ASSERT_EQ(Num(Player->StartEquipment), 1);
  EXPECT_FALSE(Player->StartEquipment[0]->GenerateItemList().empty());

  auto* Table = Cast<UQD_LootTablePrimaryDataAsset>(FDataAssetLoader::LoadAsset("/Game/Loot/LT_CampSupplies.LT_CampSupplies"));
  ASSERT_NE(Table, nullptr);
  // Spawning is deferred because the container fills itself from LootTable while spawning
  // finishes. The table therefore has to be set before FinishSpawning, and the counts are read
  // straight after it without a tick.
  auto* Container = World->SpawnActorDeferred<AQD_LootContainer>(AQD_LootContainer::StaticClass(), FTransform::Identity);
  Container->LootTable = Table;
  Container->FinishSpawning(FTransform::Identity);
  EXPECT_EQ(Container->Inventory->GetItemCountByDefinition(UID_Wood::StaticClass()), 2);
  EXPECT_EQ(Container->Inventory->GetItemCountByDefinition(UID_Stone::StaticClass()), 1);

  const FGameplayTag Durability = FGameplayTag::RequestGameplayTag("Item.Stat.Durability");
  // The lookup by tag sees only loaded stat assets, so it finds nothing until the asset manager
  // loads this one.
  EXPECT_EQ(UQD_StatPrimaryDataAsset::GetStatDataAssetFromTag(Durability), nullptr) << "none loaded yet";
  UAssetManager::Get().LoadPrimaryAsset(FPrimaryAssetId("ItemStat", "DA_Stat_Durability"));
  // These frames give the requested load time to complete before the tag is looked up again.
  TickFrames(2);
  UQD_StatPrimaryDataAsset* Stat = UQD_StatPrimaryDataAsset::GetStatDataAssetFromTag(Durability);
  ASSERT_NE(Stat, nullptr);
  EXPECT_FALSE(Stat->DisplayName.IsEmpty());
  // An empty tag matches no asset, even while one is loaded.
  EXPECT_EQ(UQD_StatPrimaryDataAsset::GetStatDataAssetFromTag(FGameplayTag()), nullptr);
  // Unloading undoes the load, so the check that nothing is loaded yet can hold for a later run in
  // the same process.
  UAssetManager::Get().UnloadPrimaryAssets({FPrimaryAssetId("ItemStat", "DA_Stat_Durability")});
}

}  // namespace
