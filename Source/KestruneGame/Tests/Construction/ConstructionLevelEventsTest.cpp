// The construction subsystem relays its own world's level events to its script events.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KestruneGame/Construction/KestruneConstructionSubsystem.h"
#include "Object/Reflection.h"
#include "Testing/EngineTestFixture.h"
#include "World/Level.h"
#include "World/LevelStreaming.h"
#include "World/World.h"

namespace {

// A script subclass that records its events.
class UConstructionEventRecorder : public UKestruneConstructionSubsystem {
  QD_CLASS(UConstructionEventRecorder, UKestruneConstructionSubsystem)
 public:
  TArray<FString> Events;

 protected:
  // Answering yes lets the fixture's world create this subclass, so GetSubsystem in Recorder() has
  // an instance to find.
  bool ReceiveShouldCreateSubsystem() const override { return true; }
  // Both handlers store a prefix and the level's name, so one list keeps which event came, for
  // which level and in what order.
  void OnLevelCollisionChanging(ULevel* Level) override { Events.push_back("Changing:" + Level->GetName()); }
  void OnLevelCollisionChanged(ULevel* Level) override { Events.push_back("Changed:" + Level->GetName()); }
};

}  // namespace

QD_IMPLEMENT_CLASS(UConstructionEventRecorder, KestruneGameTests) {}

namespace {

class ConstructionLevelEvents : public FEngineTestFixture {
 protected:
  UConstructionEventRecorder* Recorder() const { return World->GetSubsystem<UConstructionEventRecorder>(); }
};

TEST_F(ConstructionLevelEvents, OnlyLiveLevelsOfItsOwnWorldAreRelayed) {
  ASSERT_NE(Recorder(), nullptr);
  UWorld* Preview = UWorld::CreateWorld(EWorldType::GamePreview, NM_Standalone, nullptr, FName("Preview"));
  ASSERT_NE(Preview, nullptr);
  // The level delegates are static and shared by all worlds, so the recorder hears about Preview
  // too. It has to compare the world argument with its own and drop these two calls.
  FWorldDelegates::LevelAddedToWorld.Broadcast(Preview->PersistentLevel.Get(), Preview);
  FWorldDelegates::PreLevelRemovedFromWorld.Broadcast(Preview->PersistentLevel.Get(), Preview);
  // A map load announces the removal of every level of the world it leaves without a level.
  FWorldDelegates::PreLevelRemovedFromWorld.Broadcast(nullptr, World);
  // Checked before Preview is destroyed, so that nothing its teardown may broadcast can enter the
  // list.
  EXPECT_TRUE(Recorder()->Events.empty());
  Preview->DestroyWorld();
}

TEST_F(ConstructionLevelEvents, StreamingInAndOutRaisesChangedThenChanging) {
  // The destructor takes the static loader away again even when an ASSERT leaves the test early;
  // otherwise the lambda would stay set for later tests.
  struct FLoaderReset {
    ~FLoaderReset() { ULevelStreaming::SetLevelLoader(nullptr); }
  } LoaderReset;
  // Reports success and leaves the level as it is given, so the map path needs no content behind
  // it.
  ULevelStreaming::SetLevelLoader([](ULevelStreaming&, ULevel&) { return true; });
  bool bSuccess = false;
  ULevelStreamingDynamic* Pocket = ULevelStreamingDynamic::LoadLevelInstance(
      World, "/Game/Maps/Pocket", FVector::ZeroVector, FRotator::ZeroRotator, bSuccess, "PocketA");
  ASSERT_TRUE(bSuccess);
  TickFrames(1);
  ASSERT_TRUE(Pocket->IsLevelVisible());
  // The name is copied while the level is loaded, since the last check needs it after the level
  // has been unloaded.
  const FString Name = Pocket->GetLoadedLevel()->GetName();
  EXPECT_THAT(Recorder()->Events, ::testing::ElementsAre("Changed:" + Name));
  Pocket->SetIsRequestingUnloadAndRemoval(true);
  World->BlockTillLevelStreamingCompleted();
  // The list is not cleared between the two steps, so this also proves that Changed was not raised
  // a second time on the way out.
  EXPECT_THAT(Recorder()->Events, ::testing::ElementsAre("Changed:" + Name, "Changing:" + Name));
}

}  // namespace
