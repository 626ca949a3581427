// A client's Druvel gathers from a resource node over the net driver: the server gives the
// node's items to the Druvel's pack (they arrive on the owning client), the node is used up on
// every machine, the quest progress event names what was gathered, and costs, reach and a full
// pack are respected.
#include <gtest/gtest.h>

#include "Framework/GameModeBase.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Character/QD_DruvelCharacter.h"
#include "KestruneGame/Core/QD_ProgressEvents.h"
#include "KestruneGame/Crafting/QD_CraftingLibrary.h"
#include "KestruneGame/Crafting/QD_CraftingRecipe.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "KestruneGame/GAS/QD_GatherAbility.h"
#include "KestruneGame/Inventory/QD_DefaultItemDefinitions.h"
#include "KestruneGame/Inventory/QD_InventoryComponent.h"
#include "KestruneGame/Player/KestrunePlayerState.h"
#include "KestruneGame/ResourceSpawners/QD_ResourceNode.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "QD_CallbackSubsystem.h"
#include "Testing/NetTestFixture.h"
#include "World/ActorIterator.h"
#include "World/World.h"

// Runs gathering and crafting with a server and two clients, the first of which owns the Druvel.
// SetUp possesses the Druvel beside a stone node, grants the ability, waits until the owner has
// it, and starts to record progress events. A test then activates the ability on the owner's
// replica and checks the pack, the node, the cost and the events on the server, and after more
// ticks on the clients. This game mode supplies the player state that the events refer to.
class AGatherTestGameMode : public AGameModeBase {
  QD_CLASS(AGatherTestGameMode, AGameModeBase)
  AGatherTestGameMode() { PlayerStateClass = AKestrunePlayerState::StaticClass(); }
};
QD_IMPLEMENT_CLASS(AGatherTestGameMode, KestruneGameTests) {}

// A cost the test switches: it refuses while bAfford is false and counts what was paid.
class UGatherTestCost : public UQD_AbilityCost {
  QD_CLASS(UGatherTestCost, UQD_AbilityCost)
 public:
  // Answers from the switch alone and changes nothing, so a check that is not followed by a
  // payment leaves Paid as it was.
  bool CheckCost(const UKestruneGameplayAbility*, const FGameplayAbilitySpecHandle&, const FGameplayAbilityActorInfo*,
                 FGameplayTagContainer*) const override {
    return bAfford;
  }
  // Counts payments without looking at bAfford, so a payment made after a refusal would show up in
  // Paid.
  void ApplyCost(const UKestruneGameplayAbility*, const FGameplayAbilitySpecHandle&, const FGameplayAbilityActorInfo*,
                 const FGameplayAbilityActivationInfo&) override {
    ++Paid;
  }
  bool bAfford = true;
  int32 Paid = 0;
};
QD_IMPLEMENT_CLASS(UGatherTestCost, KestruneGameTests) {}

namespace {
// Druvel positions are given as offsets from here: 200 units away is within reach, 600 is not.
const FVector NodeAt(1000.f, 0.f, 0.f);

// Returns the first node found, which is enough for a level with one node, or null if there is
// none.
AQD_ResourceNode* FindNode(UWorld* World) {
  for (TActorIterator<AQD_ResourceNode> It(World); It; ++It) return *It;
  return nullptr;
}

class GatherNet : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    // The second client owns nothing here. It shows that the used-up node also disappears for a
    // bystander.
    Options.NumClients = 2;
    Options.GameModeClass = AGatherTestGameMode::StaticClass();
    Options.SpawnLevelActors = [](UWorld& World) {
      FActorSpawnParameters Params;
      // The node has a fixed name and counts as placed in the level, like an actor that came with
      // the map and was not spawned during play.
      Params.Name = FName("StoneNode");
      Params.bPlacedInLevel = true;
      auto* Node = World.SpawnActor<AQD_ResourceNode>(NodeAt, FRotator::ZeroRotator, Params);
      Node->LootTable = Cast<UQD_LootTablePrimaryDataAsset>(FDataAssetLoader::LoadAsset("/Game/Loot/LT_StoneNode.LT_StoneNode"));
    };
    return Options;
  }

  // The order matters: the pawn is possessed before the ability is given, and the wait comes last,
  // because GatherFromClient activates the ability through the owner's replica and needs the spec
  // to have arrived there.
  void SetUp() override {
    FNetTest::SetUp();
    Druvel = Net->GetServerWorld()->SpawnActor<AQD_DruvelCharacter>(NodeAt + FVector(200.f, 0.f, 0.f), FRotator::ZeroRotator);
    Net->GetServerPlayerController(0)->Possess(Druvel);
    ASC = Druvel->GetKestruneAbilitySystemComponent();
    ASSERT_NE(ASC, nullptr);
    ASC->GiveAbility(FGameplayAbilitySpec(UQD_GatherAbility::StaticClass()));
    Node = FindNode(Net->GetServerWorld());
    ASSERT_NE(Node, nullptr);
    ASSERT_NE(Node->LootTable.Get(), nullptr) << "the stone node's table loads";
    ASSERT_TRUE(Net->TickUntil([&] {
      AQD_DruvelCharacter* Mine = Net->FindReplica(0, Druvel);
      return Mine && Mine->GetKestruneAbilitySystemComponent() &&
             Mine->GetKestruneAbilitySystemComponent()->FindAbilitySpecFromClass(UQD_GatherAbility::StaticClass());
    }));
    // Events are appended and never cleared, so a test sees all of them since its SetUp.
    UQD_CallbackSubsystem::Get(Druvel)->RegisterNativeCallback(
        QD_ProgressEvents::ItemGathered(), FQD_QuestProgressPayload::StaticStruct(),
        FQD_NativeCallbackDelegate::CreateLambda([this](UWorld*, const FInstancedStruct& Payload) {
          if (const auto* Event = Payload.GetPtr<FQD_QuestProgressPayload>()) Progress.push_back(*Event);
        }));
  }

  // The owning client asks to gather, as its key does.
  void GatherFromClient() {
    AQD_DruvelCharacter* Mine = Net->FindReplica(0, Druvel);
    // The result is ignored on purpose for refused tries, which are judged by their effects. The
    // ticks after it give the request time to reach the server and the answer time to return.
    Mine->GetKestruneAbilitySystemComponent()->TryActivateAbilityByClass(UQD_GatherAbility::StaticClass());
    Net->Tick(4);
  }

  // Counts in the pack of the character it is given, so it works for the server's Druvel and for a
  // replica.
  int32 Stones(AQD_DruvelCharacter* Character) const { return QD_Crafting::CountItems(Character->Pack.Get(), UID_Stone::StaticClass()); }

  // Adds the cost to the server's instance of the ability, so it can be called only after SetUp
  // has granted it. The client's copy knows nothing of this cost, which leaves the refusal to the
  // server.
  UGatherTestCost* AddCost() {
    auto* Ability = Cast<UKestruneGameplayAbility>(ASC->FindAbilitySpecFromClass(UQD_GatherAbility::StaticClass())->GetPrimaryInstance());
    auto* Cost = NewObject<UGatherTestCost>(Ability);
    Ability->AdditionalCosts.push_back(Cost);
    return Cost;
  }

  AQD_DruvelCharacter* Druvel = nullptr;
  UKestruneAbilitySystemComponent* ASC = nullptr;
  AQD_ResourceNode* Node = nullptr;
  TArray<FQD_QuestProgressPayload> Progress;
};

TEST_F(GatherNet, AClientsDruvelGathersTheNodesItemsOnceAndTheyArriveOnThatClient) {
  UGatherTestCost* Cost = AddCost();
  const int32 PackBefore = Druvel->Pack->GetItemCount();
  GatherFromClient();
  EXPECT_EQ(Stones(Druvel), 3);
  EXPECT_EQ(Cost->Paid, 1);
  ASSERT_EQ(Num(Progress), 1);
  EXPECT_EQ(Progress[0].Subject, FGameplayTag::RequestGameplayTag(FName("Quest.Subject.Stone")));
  EXPECT_EQ(Progress[0].Amount, 3);
  EXPECT_EQ(Progress[0].PlayerContext.Get(), Druvel->GetPlayerState());
  // The server's pack is filled first and the owner's copy follows by replication, so this has to
  // wait and not read at once.
  ASSERT_TRUE(Net->TickUntil([&] { return Stones(Net->FindReplica(0, Druvel)) == 3; })) << "the items reach the owner";
  for (int32 Client : {0, 1}) EXPECT_TRUE(Net->FindReplica(Client, Node)->GetIsDestroyed()) << Client;

  // A used-up node gives nothing more and costs nothing.
  GatherFromClient();
  EXPECT_EQ(Stones(Druvel), 3);
  // The total is checked as well as the stones, so an extra item of another kind would be noticed.
  EXPECT_EQ(Druvel->Pack->GetItemCount(), PackBefore + 3);
  EXPECT_EQ(Cost->Paid, 1);
  EXPECT_EQ(Num(Progress), 1);
}

TEST_F(GatherNet, NothingIsGatheredOutOfReachWithoutTheCostOrIntoAFullPack) {
  UGatherTestCost* Cost = AddCost();
  struct FCase {
    const char* Name;
    FVector Offset;
    bool bAfford;
    bool bFillPack;
  };
  // Each case fails for one reason only. The full pack has to come last, because nothing empties
  // it again for a later case.
  const FCase Cases[] = {
      {"out of reach", FVector(600.f, 0.f, 0.f), true, false},
      {"cost refused", FVector(200.f, 0.f, 0.f), false, false},
      {"pack full", FVector(200.f, 0.f, 0.f), true, true},
  };
  for (const FCase& Case : Cases) {
    Druvel->SetActorLocation(NodeAt + Case.Offset);
    Cost->bAfford = Case.bAfford;
    if (Case.bFillPack) {
      // Adds wood in lots of 20 until the pack refuses, and that false return is what ends the
      // loop.
      while (Druvel->Pack->AddItemDefinition(UID_Wood::StaticClass(), 20)) {
      }
    }
    const int32 Before = Druvel->Pack->GetItemCount();
    GatherFromClient();
    EXPECT_EQ(Druvel->Pack->GetItemCount(), Before) << Case.Name;
    EXPECT_FALSE(Node->GetIsDestroyed()) << Case.Name;
    // No case may gather, so the shared list must still be empty after each one.
    EXPECT_TRUE(Progress.empty()) << Case.Name;
  }
  // In the full-pack case the cost could be afforded, so payment must wait until something is
  // really gathered.
  EXPECT_EQ(Cost->Paid, 0) << "a try that gathers nothing pays nothing";
}

TEST_F(GatherNet, CraftingTakesTheIngredientsGivesTheToolAndTellsTheQuests) {
  auto* Recipe = Cast<UQD_CraftingRecipe>(FDataAssetLoader::LoadAsset("/Game/Crafting/Recipes/CR_StoneAxe.CR_StoneAxe"));
  ASSERT_NE(Recipe, nullptr);
  // Crafting reports under its own event, so these are collected apart from the gathering events
  // in Progress.
  TArray<FQD_QuestProgressPayload> Crafted;
  UQD_CallbackSubsystem::Get(Druvel)->RegisterNativeCallback(
      QD_ProgressEvents::ItemCrafted(), FQD_QuestProgressPayload::StaticStruct(),
      FQD_NativeCallbackDelegate::CreateLambda([&](UWorld*, const FInstancedStruct& Payload) {
        if (const auto* Event = Payload.GetPtr<FQD_QuestProgressPayload>()) Crafted.push_back(*Event);
      }));
  APlayerState* Player = Druvel->GetPlayerState();
  GatherFromClient();
  // A failed craft is all or nothing: the 3 stones are there, the wood is not, and the next check
  // finds all 3 stones still in the pack.
  EXPECT_FALSE(QD_Crafting::CraftRecipe(Druvel->Pack.Get(), Recipe, Player)) << "no wood yet";
  EXPECT_EQ(Stones(Druvel), 3);
  ASSERT_TRUE(Druvel->Pack->AddItemDefinition(UID_Wood::StaticClass(), 2));
  EXPECT_FALSE(QD_Crafting::CraftRecipe(Net->FindReplica(0, Druvel)->Pack.Get(), Recipe, Player)) << "clients do not craft";
  ASSERT_TRUE(QD_Crafting::CraftRecipe(Druvel->Pack.Get(), Recipe, Player));
  // The 3 gathered stones and 2 added wood are used up exactly, leaving 0 of each and one axe.
  EXPECT_EQ(Stones(Druvel), 0);
  EXPECT_EQ(QD_Crafting::CountItems(Druvel->Pack.Get(), UID_Wood::StaticClass()), 0);
  EXPECT_EQ(QD_Crafting::CountItems(Druvel->Pack.Get(), UID_StoneAxe::StaticClass()), 1);
  ASSERT_EQ(Num(Crafted), 1);
  EXPECT_EQ(Crafted[0].Subject, FGameplayTag::RequestGameplayTag(FName("Quest.Subject.StoneAxe")));
  ASSERT_TRUE(Net->TickUntil(
      [&] { return QD_Crafting::CountItems(Net->FindReplica(0, Druvel)->Pack.Get(), UID_StoneAxe::StaticClass()) == 1; }));
}

}  // namespace
