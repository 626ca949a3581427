// Every machine lights its own world from the replicated clock: a client's director follows the
// server's time and nothing of the director replicates.

#include <gtest/gtest.h>

#include <cmath>

#include "Framework/DefaultPawn.h"
#include "Framework/PlayerController.h"
#include "LD_Preset.h"
#include "LD_TrackingComponents.h"
#include "Object/DataAssetLoader.h"
#include "Object/UObjectGlobals.h"
#include "QD_LightDirector.h"
#include "QD_TimeOfDayDataAsset.h"
#include "QD_TimeOfDaySubsystemActor.h"
#include "Testing/NetTestFixture.h"
#include "World/ActorIterator.h"
#include "World/World.h"

namespace {

// Returns the first director the iterator meets, or null in a world without one. The fixture
// places a single director in each world, so the iteration order doesn't matter.
AQD_LightDirector* FindDirector(UWorld* World) {
  for (TActorIterator<AQD_LightDirector> It(World); It; ++It) return *It;
  return nullptr;
}

// Runs a server with two clients, gives every world its own director, and points the global
// time-of-day settings at a fresh asset for the length of a test.
class LightDirectorNetTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 2;
    // A director placed in each machine's level, as a map places it.
    Options.SpawnLevelActors = [](UWorld& World) {
      auto* Director = World.SpawnActor<AQD_LightDirector>(FVector::ZeroVector, FRotator::ZeroRotator);
      auto* Preset = NewObject<ULD_Preset>(Director);
      Preset->DynamicOverrides = NewObject<ULD_DynamicPreset>(Director);
      // The director has already been spawned by now, so ApplyPreset is needed for the newly
      // assigned preset to take effect.
      Director->Preset = Preset;
      Director->ApplyPreset();
    };
    return Options;
  }
  void SetUp() override {
    // The counter outlives the single test, so every asset gets its own path: TOD_Net1, then
    // TOD_Net2.
    static int32 Serial = 0;
    const FString Name = FString::Printf("TOD_Net%d", ++Serial);
    auto* Asset = FDataAssetLoader::LoadAssetFromText("/Game/Tests/" + Name + "." + Name,
                                                      R"({ "Class": "/Script/QDTimeOfDay.QD_TimeOfDayDataAsset" })");
    Previous = UQD_TimeOfDayDeveloperSettings::Get()->Settings;
    // The settings are global. The old value is kept for TearDown, and the new one is in place
    // before the base SetUp so that whatever it starts can already read it.
    UQD_TimeOfDayDeveloperSettings::Get()->Settings = TSoftObjectPtr<UQD_TimeOfDayDataAsset>(FSoftObjectPath(Asset));
    FNetTest::SetUp();
  }
  void TearDown() override {
    // The session ends first, so it never sees the settings change under it.
    FNetTest::TearDown();
    UQD_TimeOfDayDeveloperSettings::Get()->Settings = Previous;
  }
  TSoftObjectPtr<UQD_TimeOfDayDataAsset> Previous;
};

TEST_F(LightDirectorNetTest, AClientsDirectorFollowsTheServersClock) {
  AQD_TimeOfDaySubsystemActor* ServerClock = AQD_TimeOfDaySubsystemActor::Get(Net->GetServerWorld());
  ASSERT_NE(ServerClock, nullptr);
  AQD_LightDirector* ClientDirector = FindDirector(Net->GetClientWorld(0));
  ASSERT_NE(ClientDirector, nullptr);
  EXPECT_FALSE(ClientDirector->GetIsReplicated());

  // Day 2 at 06:00 on the server.
  ServerClock->PauseTime();
  ServerClock->GameTimeOfDay.DaysPassed = 2;
  ServerClock->SetTimeOfDay(6.0f);
  // TotalTime counts 2400 a day, or 100 an hour: 2 * 2400 + 600 = 5400. The value reaches the
  // client by replication, so the test ticks until it arrives and doesn't count frames.
  ASSERT_TRUE(Net->TickUntil([&] { return ClientDirector->TotalTime == 5400.0f; }));
  EXPECT_EQ(FindDirector(Net->GetServerWorld())->TotalTime, 5400.0f);
  // With a quarter-day of light the sun rises at 09:00: at 06:00 it stands 11.1 degrees below.
  EXPECT_NEAR(ClientDirector->DebugSunPitch, -100.0f / 9.0f, 1e-3);
  EXPECT_FALSE(ClientDirector->DebugIsDay);
}

TEST_F(LightDirectorNetTest, TheDirectorFollowsTheRegisteredControllersPawn) {
  AQD_LightDirector* Director = FindDirector(Net->GetServerWorld());
  APlayerController* First = Net->GetServerPlayerController(0);
  APlayerController* Second = Net->GetServerPlayerController(1);
  ASSERT_TRUE(Director && First && Second);
  UWorld* Server = Net->GetServerWorld();
  First->Possess(Server->SpawnActor<ADefaultPawn>(FVector::ZeroVector, FRotator::ZeroRotator));
  Second->Possess(Server->SpawnActor<ADefaultPawn>(FVector::ZeroVector, FRotator::ZeroRotator));
  ASSERT_TRUE(First->GetPawn() && Second->GetPawn());
  Director->RegisterPlayerController(First);
  // Registering the same controller again has to leave both the target and the binding as they
  // were.
  Director->RegisterPlayerController(First);
  EXPECT_EQ(Director->GetTrackingSource()->GetTrackingTarget(), static_cast<AActor*>(First->GetPawn()));
  EXPECT_TRUE(First->OnPossessedPawnChanged.IsBoundToObject(Director));

  // A new pawn of the bound controller becomes the target through its possession event.
  First->Possess(Server->SpawnActor<ADefaultPawn>(FVector(100.0, 0.0, 0.0), FRotator::ZeroRotator));
  EXPECT_EQ(Director->GetTrackingSource()->GetTrackingTarget(), static_cast<AActor*>(First->GetPawn()));

  // Switching moves the binding and retargets the source.
  Director->RegisterPlayerController(Second);
  EXPECT_FALSE(First->OnPossessedPawnChanged.IsBoundToObject(Director));
  EXPECT_TRUE(Second->OnPossessedPawnChanged.IsBoundToObject(Director));
  EXPECT_EQ(Director->GetTrackingSource()->GetTrackingTarget(), static_cast<AActor*>(Second->GetPawn()));
  // Unregistering a controller that is no longer bound must change nothing; otherwise a late call
  // for the first would drop the second's pawn.
  Director->UnregisterPlayerController(First);
  EXPECT_EQ(Director->GetTrackingSource()->GetTrackingTarget(), static_cast<AActor*>(Second->GetPawn())) << "not the bound controller";
  Director->UnregisterPlayerController(Second);
  EXPECT_EQ(Director->GetTrackingSource()->GetTrackingTarget(), nullptr);
  EXPECT_FALSE(Second->OnPossessedPawnChanged.IsBoundToObject(Director));
}

}  // namespace
