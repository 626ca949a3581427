// Achievement progress reported before and after the online service answers, and its limits.
#include <gtest/gtest.h>

#include "Framework/AssetManager.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Object/UObjectGlobals.h"
#include "Online/OnlineAchievements.h"
#include "QD_AchievementSubsystem.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"
#include "World/GameInstance.h"

// Sets up one achievement and one player who already stands at 50 percent on the service, so the
// expected values below start from 50 and not from 0.
class AchievementsTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Service = QD::Online::GetAchievementsInterface();
    ASSERT_NE(Service, nullptr);
    // The service is reached through a global getter, so it is reset before and after each test to
    // keep writes and query counts from carrying over.
    Service->Reset();
    UAssetManager* Assets = UAssetManager::CreateEngineAssetManager();
    ASSERT_NE(Assets, nullptr);
    Tag = UGameplayTagsManager::Get().AddNativeGameplayTag("Achievement.Test.Rescuer");
    Definition = NewObject<UQD_AchievementDefinition>(GetTransientPackage(), FName("ACH_Rescuer"));
    Definition->AchievementTag = Tag;
    Definition->AchievementID = "RESCUER";
    // The fixture holds only a raw pointer, so the root set keeps garbage collection from taking
    // the definition until TearDown.
    Definition->AddToRoot();
    // Registered under its own primary asset id, so that the subsystem finds it when it lists the
    // "Achievement" assets.
    Assets->AddDynamicAsset(Definition->GetPrimaryAssetId(), FSoftObjectPath(Definition));
    Subsystem = GameInstance->GetSubsystem<UQD_AchievementSubsystem>();
    ASSERT_NE(Subsystem, nullptr);
    Player = World->SpawnActor<APlayerState>();
    Player->SetUniqueId("USER1");
    Service->SetPlatformProgress("USER1", "RESCUER", 50.0);
  }
  void TearDown() override {
    Definition->RemoveFromRoot();
    Service->Reset();
    FEngineTestFixture::TearDown();
  }
  TArray<float> Written() const {
    TArray<float> Values;
    for (const auto& Write : Service->GetWrites()) Values.push_back(Write.Value);
    return Values;
  }

  FOnlineAchievementsService* Service = nullptr;
  FGameplayTag Tag;
  UQD_AchievementDefinition* Definition = nullptr;
  UQD_AchievementSubsystem* Subsystem = nullptr;
  APlayerState* Player = nullptr;
};

TEST_F(AchievementsTest, ProgressBeforeTheAnswerWaitsAndIsClampedAsIsProgressAfterIt) {
  Subsystem->AddProgressToAchievement(Player, Tag, 30.f);
  Subsystem->AddProgressToAchievement(Player, Tag, 30.f);
  EXPECT_EQ(Subsystem->GetAchievementStat(Player, Tag), 0.f) << "not queried yet";
  EXPECT_TRUE(Service->GetWrites().empty());
  // The second report finds a query already in flight and does not start another.
  EXPECT_EQ(Service->GetNumQueries(), 1);
  TickFrames(1);
  // The queued reports are applied one by one: 50 + 30 gives 80, then 80 + 30 is cut to 100.
  EXPECT_EQ(Written(), TArray<float>({80.f, 100.f}));
  EXPECT_EQ(Subsystem->GetAchievementStat(Player, Tag), 100.f);

  Service->SetPlatformProgress("USER2", "RESCUER", 90.0);
  APlayerState* Second = World->SpawnActor<APlayerState>();
  Second->SetUniqueId("USER2");
  // A report of nothing under an empty tag creates the record and starts the query. Its tag has no
  // entry, so the replay skips it, and the next report takes the direct path.
  Subsystem->AddProgressToAchievement(Second, FGameplayTag(), 0.f);
  TickFrames(1);
  Subsystem->AddProgressToAchievement(Second, Tag, 30.f);
  EXPECT_EQ(Written().back(), 100.f) << "90 + 30 stays a percentage";
  // 100 - 500 is -400, which the lower limit turns into 0.
  Subsystem->AddProgressToAchievement(Second, Tag, -500.f);
  EXPECT_EQ(Written().back(), 0.f);
}

TEST_F(AchievementsTest, AnUnknownTagAfterTheQueryWarnsAndWritesNothing) {
  Subsystem->UnlockAchievement(Player, Tag);
  TickFrames(1);
  // 50 + 100 is clamped, so a single write of 100 is sent.
  ASSERT_EQ(Written(), TArray<float>({100.f}));
  const FGameplayTag Unknown = UGameplayTagsManager::Get().AddNativeGameplayTag("Achievement.Test.Unknown");
  Subsystem->AddProgressToAchievement(Player, Unknown, 10.f);
  EXPECT_TRUE(Log.Contains("No achievement found for tag Achievement.Test.Unknown"));
  // The count is still that of the unlock, because the unknown tag returns before WriteProgress.
  EXPECT_EQ(Num(Service->GetWrites()), 1);
  Subsystem->AddProgressToAchievement(nullptr, Tag, 10.f);
  EXPECT_TRUE(Log.Contains("Invalid PlayerState provided when trying to write achievement progress"));
}

TEST_F(AchievementsTest, AFailedQueryIsAskedAgainAtTheNextReport) {
  Service->InjectQueryFailure();
  Subsystem->AddProgressToAchievement(Player, Tag, 10.f);
  TickFrames(1);
  EXPECT_TRUE(Log.Contains("Failed to query achievements for user USER1"));
  EXPECT_TRUE(Service->GetWrites().empty());
  // The first 10 is still queued from the failed attempt. This report joins it and starts the
  // second query, whose answer replays both: 50 to 60, then 70.
  Subsystem->AddProgressToAchievement(Player, Tag, 10.f);
  EXPECT_EQ(Service->GetNumQueries(), 2);
  TickFrames(1);
  EXPECT_EQ(Written(), TArray<float>({60.f, 70.f})) << "nothing reported before the failure is lost";
}
