// The world-creation tasks that reach the screen: a full-screen video pushed onto the modal
// layer that ends its task when it deactivates, and the intro and customization tasks that
// leave an initialised player alone.
#include <gtest/gtest.h>

#include "KestruneGame/FunctionLibraries/QD_SaveFunctionLibrary.h"
#include "KestruneGame/UI/QD_WorldCreationUITasks.h"
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"

namespace {
// Stands in for the real player and only records what it was asked to play. Playback never ends by
// itself, so a test has to call OnVideoPlaybackFinished.
class UTestVideoPlayer : public UQD_VideoPlayerWidget {
  QD_CLASS(UTestVideoPlayer, UQD_VideoPlayerWidget)
 public:
  // The task creates the widget from its class, so the list is static and can be read without an
  // instance. It is shared by all tests, which is why SetUp clears it.
  static TArray<UQD_VideoData*>& Played() {
    static TArray<UQD_VideoData*> List;
    return List;
  }
  void BP_PlayVideoFromData(UQD_VideoData* Data) override { Played().push_back(Data); }
};
}  // namespace
QD_IMPLEMENT_CLASS(UTestVideoPlayer, KestruneGameTests) {}

namespace {
class WorldCreationUITasksTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    FString Error;
    Player = GameInstance->CreateLocalPlayer(0, Error);
    ASSERT_NE(Player, nullptr) << *Error;
    Controller = World->SpawnActor<APlayerController>();
    // The frame runs after both the local player and the controller exist, so the two can be
    // paired before a test looks up the first local player's controller.
    TickFrames(1);
    UTestVideoPlayer::Played().clear();
    Video = NewObject<UQD_VideoData>(GetTransientPackage(), FName("VD_TestIntro"));
    // The fixture holds the video only by a raw pointer, so it is rooted against garbage
    // collection. TearDown removes the root before the base fixture shuts down.
    Video->AddToRoot();
  }
  void TearDown() override {
    Video->RemoveFromRoot();
    FEngineTestFixture::TearDown();
  }
  // The class parameter lets the intro task, a subclass, be set up in the same way.
  UQD_PlayFullScreenVideo_Task* MakeVideoTask(UClass* Class = UQD_PlayFullScreenVideo_Task::StaticClass()) {
    auto* Task = NewObject<UQD_PlayFullScreenVideo_Task>(World, Class);
    Task->VideoData = Video;
    Task->VideoPlayerWidgetClass = UTestVideoPlayer::StaticClass();
    return Task;
  }
  ULocalPlayer* Player = nullptr;
  APlayerController* Controller = nullptr;
  UQD_VideoData* Video = nullptr;
};

TEST_F(WorldCreationUITasksTest, AVideoTaskPlaysOnTheModalLayerAndEndsWhenThePlayerDeactivates) {
  ASSERT_EQ(QD_WorldStartup::GetFirstLocalPlayerController(World), Controller);
  UQD_PlayFullScreenVideo_Task* Task = MakeVideoTask();
  Task->Restart();
  TickFrames(3);
  ASSERT_EQ(UTestVideoPlayer::Played(), TArray<UQD_VideoData*>{Video});
  ASSERT_NE(Task->VideoPlayerWidget, nullptr);
  EXPECT_FALSE(Task->IsFinished()) << "the task waits for the video";
  // Ending playback deactivates the widget, which finishes the task. The task then drops its
  // widget pointer, so it must not be used after this call.
  Task->VideoPlayerWidget->OnVideoPlaybackFinished();
  EXPECT_TRUE(Task->IsFinished());
  EXPECT_EQ(Task->VideoPlayerWidget, nullptr);

  // Without a video there is nothing to play.
  UQD_PlayFullScreenVideo_Task* Empty = MakeVideoTask();
  Empty->VideoData = nullptr;
  // No frame is ticked before the check, so the task has to finish inside Restart itself.
  Empty->Restart();
  EXPECT_TRUE(Empty->IsFinished());
}

TEST_F(WorldCreationUITasksTest, ANewPlayerSeesTheIntroAndCustomizationWaitsForItsDruvel) {
  ASSERT_FALSE(UQD_SaveFunctionLibrary::IsLocalPlayerInitialized(Controller));
  UQD_PlayFullScreenVideo_Task* Intro = MakeVideoTask(UQD_PlayIntroVideo_Task::StaticClass());
  Intro->Restart();
  TickFrames(3);
  EXPECT_EQ(UTestVideoPlayer::Played(), TArray<UQD_VideoData*>{Video});
  EXPECT_FALSE(Intro->IsFinished());

  // No Druvel possessed yet: the task waits; a pawn of another kind changes nothing.
  auto* Customization = NewObject<UQD_StartCustomization_Task>(World);
  Customization->Restart();
  EXPECT_FALSE(Customization->IsFinished());
  // The handler is called directly, without a real possession.
  Customization->OnPossessedPawnChanged(nullptr, World->SpawnActor<APawn>());
  EXPECT_FALSE(Customization->IsFinished());
}
}  // namespace
