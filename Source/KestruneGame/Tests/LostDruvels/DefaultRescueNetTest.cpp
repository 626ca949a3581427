// The default world's last quest from its content: the search opens at every placed hideout, a
// player's character finds the Druvel, and the quest ends in a dialogue scene whose first line
// the player's dialogue widget shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "CharacterTestTypes.h"
#include "Components/QD_MapManager.h"
#include "Framework/GameModeBase.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Dialogue/QD_PlayerDialogueComponent.h"
#include "KestruneGame/Game/KestruneGameState.h"
#include "KestruneGame/Game/QD_GeneratedWorldMapManager.h"
#include "KestruneGame/LostDruvels/QD_LostDruvelsWorldSubsystem.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "KestruneGame/UI/QD_DefaultDialogueWidget.h"
#include "Object/DataAssetLoader.h"
#include "QD_Location.h"
#include "QD_LocationPrimaryDataAsset.h"
#include "QD_LocationsWorldSubsystem.h"
#include "Quests/QuestTestTypes.h"
#include "Testing/NetTestFixture.h"
#include "Testing/TemporaryDirectory.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/TextBlock.h"
#include "UI/WidgetPicture.h"
#include "Object/Reflection.h"
#include "World/World.h"

class ADefaultRescueTestGameMode : public AGameModeBase {
  QD_CLASS(ADefaultRescueTestGameMode, AGameModeBase)
 public:
  ADefaultRescueTestGameMode() {
    GameStateClass = AKestruneGameState::StaticClass();
    PlayerControllerClass = AKestrunePlayerController::StaticClass();
  }
};
QD_IMPLEMENT_CLASS(ADefaultRescueTestGameMode, KestruneGameTests) {}

namespace {

// A null map counts as having no markers. The tag is given by name, so this works for tags that
// have no native constant in the test.
int32 CountMarkers(const UQD_MapManager* Map, const char* Tag) {
  int32 Count = 0;
  // One branch is a temporary array, so the conditional yields a temporary too. The range-for
  // keeps it alive for the whole loop, but a pointer to one of its markers must not leave this
  // function.
  for (const FQD_MapMarker& Marker : Map ? Map->GetMarkers() : TArray<FQD_MapMarker>()) {
    // The comparison is added as a number, 1 for a match and 0 otherwise.
    Count += Marker.CategoryTag.GetTagName() == FName(Tag);
  }
  return Count;
}

// Each test gets its own server, one client and three placed hideouts, with the quest not yet
// active. The raw pointers into the server world are valid just as long as Net holds that world.
class DefaultRescueNet : public ::testing::Test {
 protected:
  void SetUp() override {
    Quest = Cast<UQD_QuestAsset>(FDataAssetLoader::LoadAsset("/Game/Quests/QA_FindLostDruvel.QA_FindLostDruvel"));
    Hideout = Cast<UQD_LocationPrimaryDataAsset>(FDataAssetLoader::LoadAsset("/Game/Locations/LA_LostDruvelHideout.LA_LostDruvelHideout"));
    // A fatal failure in SetUp skips the test body but still runs TearDown, so the bodies may use
    // these assets without checking them again.
    ASSERT_NE(Quest, nullptr);
    ASSERT_NE(Hideout, nullptr);
    // The scope is opened before the net starts and closed after the net is gone, so the server
    // never runs without it.
    Assets = std::make_unique<QuestTest::FScopedQuestAssets>(TArray<UQD_QuestAsset*>{Quest});
    FNetTestOptions Options;
    Options.NumClients = 1;
    Options.GameModeClass = ADefaultRescueTestGameMode::StaticClass();
    Options.bCreateGameInstances = true;
    Net = std::make_unique<FNetTestFixture>(Options);
    ASSERT_TRUE(Net->Start());
    ASSERT_TRUE(QuestTest::WaitForQuests(*Net));
    Server = Net->GetServerWorld();
    // The hideouts must stand before a test activates the quest, because the search opens at the
    // places that exist by then. The counts of 3 in the first test come from this list.
    for (const FVector& At : Places) {
      ASSERT_NE(UQD_LocationsWorldSubsystem::Get(Server)->CreateLocation(Hideout, FTransform(At)), nullptr);
    }
    Map = AKestruneGameState::GetGlobalMapManager(Server);
    Controller = Net->GetServerPlayerController(0);
  }
  // Undoes SetUp in reverse order: the worlds go first, then the quest assets they were started
  // with.
  void TearDown() override {
    Net.reset();
    Assets.reset();
  }
  // The player's Druvel, which speaks the found dialogue.
  ATestCharacter* PlayerDruvel(const FVector& At) {
    auto* Pawn = Server->SpawnActor<ATestCharacter>(At, FRotator::ZeroRotator);
    // The data asset is created for this pawn alone, so setting its tag changes no asset that
    // another character uses. The tag is in place before the controller possesses the pawn.
    Pawn->CharacterDataAsset = NewObject<UCharacterPrimaryDataAsset>(Pawn);
    Pawn->CharacterDataAsset->CharacterTag = FGameplayTag::RequestGameplayTag("Character.Druvel.Player");
    Controller->Possess(Pawn);
    return Pawn;
  }
  // The quest is activated on the server for the one client's player, taken from the server's copy
  // of that player's controller.
  void ActivateQuest() { QuestTest::Quests(Server)->ActivateQuest(Quest->GetQuestTag(), Controller->GetPlayerState<APlayerState>()); }
  bool IsQuestCompleted() const { return QuestTest::Actor(Server)->IsQuestCompleted(Quest->GetQuestTag()); }

  // Three of the four directions from the origin, with 30000 units to each. The fourth, (0,
  // -30000), is free for a player who must not find anything yet: the nearest hideout is then
  // about 42400 units away.
  const TArray<FVector> Places = {FVector(30000, 0, 0), FVector(-30000, 0, 0), FVector(0, 30000, 0)};
  UQD_QuestAsset* Quest = nullptr;
  UQD_LocationPrimaryDataAsset* Hideout = nullptr;
  std::unique_ptr<QuestTest::FScopedQuestAssets> Assets;
  std::unique_ptr<FNetTestFixture> Net;
  UWorld* Server = nullptr;
  UQD_MapManager* Map = nullptr;
  APlayerController* Controller = nullptr;
};

// Follows the quest in order: activation opens the areas, one move completes it, and the dialogue
// then needs ticks to reach the client. The quest state is checked without a tick in between, so
// it has to change within the calls themselves.
TEST_F(DefaultRescueNet, TheLastQuestSearchesTheHideoutsAndEndsInADialogue) {
  EXPECT_EQ(CountMarkers(Map, "UI.Map.Pin.Location"), 0) << "a hideout is found by searching, not from the map";
  ATestCharacter* Pawn = PlayerDruvel(FVector(0, -30000, 100));
  ActivateQuest();
  EXPECT_EQ(UQD_SearchAreaSubsystem::Get(Server)->GetActiveSearchAreaCount(), 3);
  EXPECT_EQ(CountMarkers(Map, "UI.Map.Pin.LostDruvelSearchArea"), 3);
  for (const FQD_MapMarker& Marker : Map->GetMarkers()) {
    if (Marker.CategoryTag.GetTagName() == FName("UI.Map.Pin.LostDruvelSearchArea")) {
      EXPECT_EQ(Marker.DisplayName.ToString(), "Find a lost Druvel");
    }
  }

  // This puts the player at (-29800, 0, 100), 200 units beside the second hideout. The move itself
  // has to trigger the find, as no frame runs before the next check.
  Pawn->SetActorLocation(Places[1] + FVector(200, 0, 100));
  EXPECT_TRUE(IsQuestCompleted());
  UQD_LostDruvelsWorldSubsystem* LostDruvels = UQD_LostDruvelsWorldSubsystem::Get(Server);
  // The size is asserted because the next line reads the first entry, which an empty container
  // does not have.
  ASSERT_EQ(LostDruvels->PendingFoundMarkers.size(), 1u) << "the marker waits for Lumi's avatar";
  EXPECT_EQ(LostDruvels->PendingFoundMarkers.begin()->second.DruvelIdentity, FName("Lumi"));
  // Finding the Druvel at one hideout closes the areas at the other two as well, so the count
  // drops from 3 to 0.
  EXPECT_EQ(UQD_SearchAreaSubsystem::Get(Server)->GetActiveSearchAreaCount(), 0);

  // The found dialogue plays on the player's machine once the camera has come round.
  auto* ClientDialogue = Net->GetClientPlayerController(0)->FindComponentByClass<UQD_PlayerDialogueComponent>();
  ASSERT_NE(ClientDialogue, nullptr);
  UQD_DefaultDialogueWidget* Widget = nullptr;
  // The condition also stores its result: Widget stays null until the component has a dialogue
  // widget of this class, and a non-null pointer ends the wait.
  ASSERT_TRUE(Net->TickUntil([&] { return (Widget = Cast<UQD_DefaultDialogueWidget>(ClientDialogue->GetDialogueWidget())); }, 600));
  ASSERT_NE(Widget->Text_Line.Get(), nullptr);
  const FString Line = "There you are, Lumi. You wandered far from the fire.";
  EXPECT_EQ(Widget->Text_Line->GetText().ToString(), Line);

  // The player's screen pictures the line.
  UGameViewportSubsystem* Screen = UGameViewportSubsystem::Get(Net->GetClientWorld(0));
  ASSERT_NE(Screen, nullptr);
  // The screen is laid out and painted here on demand, so the list shows the widget as it is now.
  // An element has to carry the whole line, so a line split over several elements would not match.
  const FWidgetDrawList& Drawn = Screen->LayoutAndPaint();
  EXPECT_TRUE(std::any_of(Drawn.Elements.begin(), Drawn.Elements.end(),
                          [&](const FWidgetDrawElement& Element) { return Element.Text == Line; }));
  TArray<uint8> Pixels;
  // The same size goes to the rasterizer and to the PNG writer, so that the writer reads the
  // pixels with the width and height they were drawn with.
  const FIntPoint Size = Screen->GetViewportSize();
  QD::UI::RasterizeDrawList(Drawn, Size.X, Size.Y, Pixels);
  // The picture lives in a temporary folder. The test checks that it can be written, not what it
  // looks like.
  const FTemporaryDirectory Pictures;
  EXPECT_TRUE(QD::UI::WritePng(Pictures.GetPath() + "/Dialogue.png", Size.X, Size.Y, Pixels).bSucceeded);
}

// Here the player stands at (0, 30100, 100), 100 units beside the third hideout, before the quest
// is activated. No move follows, so the opening search has to notice a player who is already
// inside.
TEST_F(DefaultRescueNet, APlayerAlreadyAtAHideoutFindsTheDruvelAsTheSearchOpens) {
  PlayerDruvel(Places[2] + FVector(0, 100, 100));
  ActivateQuest();
  EXPECT_TRUE(IsQuestCompleted());
  EXPECT_EQ(UQD_SearchAreaSubsystem::Get(Server)->GetActiveSearchAreaCount(), 0);
  EXPECT_EQ(CountMarkers(Map, "UI.Map.Pin.LostDruvelSearchArea"), 0);
  EXPECT_EQ(UQD_LostDruvelsWorldSubsystem::Get(Server)->PendingFoundMarkers.size(), 1u);
}

}  // namespace
