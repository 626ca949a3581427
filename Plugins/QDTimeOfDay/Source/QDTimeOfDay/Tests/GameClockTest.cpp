// The world's clock: loading its asset, advancing on the authority while the world is ready,
// the string form, and a client that only follows.

#include <gtest/gtest.h>

#include <cmath>

#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SegmentComponents.h"
#include "Object/UObjectGlobals.h"
#include "QD_TimeOfDaySubsystem.h"
#include "QD_TimeOfDaySubsystemActor.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "TimeOfDayTestAsset.h"

namespace {

// Runs a world whose clock asset is already in memory, so that tests need not wait for a load.
class GameClockTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    Asset = MakeTimeOfDayTestAsset(AssetSettings());
    ASSERT_NE(Asset, nullptr);
    // The setting must name the asset before the base SetUp creates the world, whose subsystem
    // reads it while starting.
    Settings = std::make_unique<FScopedTimeOfDaySettings>(FSoftObjectPath(Asset));
    FEngineTestFixture::SetUp();
    TickFrames(1);  // the asset is in memory: the clock exists from the start and has ticked once
  }
  void TearDown() override {
    FEngineTestFixture::TearDown();
    // The old setting comes back only after the world that used this one is gone.
    Settings.reset();
  }
  // Derived fixtures override this to author other settings. It is called from SetUp, not from a
  // constructor, so the override is already in effect.
  virtual FString AssetSettings() const { return ""; }
  AQD_TimeOfDaySubsystemActor* Clock() const { return AQD_TimeOfDaySubsystemActor::Get(World); }

  UQD_TimeOfDayDataAsset* Asset = nullptr;
  std::unique_ptr<FScopedTimeOfDaySettings> Settings;
};

TEST_F(GameClockTest, StartsFromTheAssetAndRollsWholeDaysOver) {
  ASSERT_NE(Clock(), nullptr);
  EXPECT_TRUE(Clock()->HasTimeStarted);
  // The authored 40 minutes times 60 seconds.
  EXPECT_EQ(Clock()->GetGameTimeOfDay().DayLengthInSeconds, 2400.0);
  EXPECT_NEAR(Clock()->GetGameTimeOfDay().CurrentTime, 8.0 / 24.0, 1.0 / 2400.0) << "one frame after 08:00";
  EXPECT_EQ(Clock()->GetName(), "QD_TimeOfDaySubsystemActor_SubsystemActor");

  Clock()->SetTimeOfDay(0.0f);
  // 2400 one-second steps make one day; single-precision steps may need one more.
  TickFrames(2401, 1.0f);
  EXPECT_EQ(Clock()->GetDaysPassed(), 1);
  // One step is 1 / 2400 of a day, so the tolerance of one and a half steps covers the possible
  // extra one.
  EXPECT_NEAR(Clock()->GetGameTimeOfDay().CurrentTime, 0.0, 1.5 / 2400.0) << "back near midnight";

  // One frame from 0.99 to 2.3 adds two days and leaves 0.3.
  Clock()->GameTimeOfDay.CurrentTime = 0.99;
  // A frame adds its seconds times the speed, divided by the day length: 1 * (1.31 * 2400) / 2400
  // = 1.31 days. From 0.99 that gives 2.30, and the two whole days raise the count from 1 to 3.
  Clock()->SetTimeSpeedScale(1.31f * 2400.0f);
  TickFrames(1, 1.0f);
  EXPECT_EQ(Clock()->GetDaysPassed(), 3);
  EXPECT_NEAR(Clock()->GetGameTimeOfDay().CurrentTime, 0.3, 1e-4);

  // 30 hours is stored as 1.25 and rolled over by the next advance.
  Clock()->SetTimeSpeedScale(0.0f);
  Clock()->SetTimeOfDay(30.0f);
  EXPECT_DOUBLE_EQ(Clock()->GetGameTimeOfDay().CurrentTime, 1.25);
  // The roll-over happens even at speed 0: the step adds nothing, but the stored 1.25 is still
  // split into one more day, from 3 to 4, and 0.25.
  TickFrames(1);
  EXPECT_EQ(Clock()->GetDaysPassed(), 4);
  EXPECT_NEAR(Clock()->GetGameTimeOfDay().CurrentTime, 0.25, 1e-6);

  // Scripts read the state and the asset's settings through the clock's functions.
  UFunction* GetState = Clock()->GetClass()->FindFunctionByName("GetGameTimeOfDay");
  UFunction* GetSettings = Clock()->GetClass()->FindFunctionByName("GetTimeOfDaySettings");
  ASSERT_TRUE(GetState && GetSettings);
  EXPECT_TRUE(GetState->HasAnyFunctionFlags(FUNC_BlueprintCallable) && GetSettings->HasAnyFunctionFlags(FUNC_BlueprintCallable));
  // ProcessEvent works on a raw block laid out like the function's parameters. These functions
  // take none, so the return value is the sole member, and its type must match exactly.
  struct {
    FQD_GameTimeOfDay ReturnValue;
  } State;
  Clock()->ProcessEvent(GetState, &State);
  EXPECT_EQ(State.ReturnValue.DaysPassed, 4);
  EXPECT_EQ(State.ReturnValue.DayLengthInSeconds, 2400.0);
  struct {
    FQD_TimeOfDaySettings ReturnValue;
  } Read;
  Clock()->ProcessEvent(GetSettings, &Read);
  EXPECT_EQ(Read.ReturnValue.FullDayCycleInRealTimeMinutes, Asset->TimeOfDaySettings.FullDayCycleInRealTimeMinutes);
}

TEST_F(GameClockTest, SpeedControlsAndASecondStartChangeNothingUnexpected) {
  // 5 differs from both the paused and the resumed speed, so a resume that restored the earlier
  // speed would be noticed.
  Clock()->SetTimeSpeedScale(5.0f);
  Clock()->PauseTime();
  EXPECT_EQ(Clock()->GetTimeSpeedScale(), 0.0f);
  Clock()->ResumeTime();
  EXPECT_EQ(Clock()->GetTimeSpeedScale(), 1.0f) << "resume gives 1.0, not the speed before the pause";
  World->GetSubsystem<UQD_TimeOfDaySubsystem>()->PauseTime();
  EXPECT_EQ(Clock()->GetTimeSpeedScale(), 0.0f);

  // 03:00 differs from the asset's 08:00; a start that ran again would move the time to 8 / 24.
  Clock()->SetTimeOfDay(3.0f);
  Clock()->StartTime();
  EXPECT_NEAR(Clock()->GetGameTimeOfDay().CurrentTime, 3.0 / 24.0, 1e-6) << "a second start changes nothing";

  // A running-backwards clock falls below 0 and stays there.
  Clock()->SetTimeOfDay(0.0f);
  Clock()->SetTimeSpeedScale(-1.0f);
  // Ten steps of -1 / 2400 leave the time near -0.004. Only time past a whole day is rolled over,
  // so the value is not wrapped to the end of the day before and the day count stays at 0.
  TickFrames(10, 1.0f);
  EXPECT_LT(Clock()->GetGameTimeOfDay().CurrentTime, 0.0);
  EXPECT_EQ(Clock()->GetDaysPassed(), 0);
}

TEST_F(GameClockTest, NotANewGameStartsAtMidnight) {
  // Spawned into the running world, the actor starts its own time without a call to StartTime.
  auto* Fresh = World->SpawnActor<AQD_TimeOfDaySubsystemActor>(FVector::ZeroVector, FRotator::ZeroRotator);
  ASSERT_NE(Fresh, nullptr);
  EXPECT_TRUE(Fresh->HasTimeStarted);
  // Created outside any world, this actor gets no begin play, so the test gives it the asset and
  // calls StartTime itself. IsNewGame has to be cleared first, because the start reads it and runs
  // only once.
  auto* Later = NewObject<AQD_TimeOfDaySubsystemActor>(GetTransientPackage());
  Later->IsNewGame = false;
  Later->TimeSettingsDataAsset = Asset;
  Later->StartTime();
  EXPECT_EQ(Later->GetGameTimeOfDay().CurrentTime, 0.0);
  // The asset sets no time scale, so the record's default of 1.0 applies.
  EXPECT_EQ(Later->GetTimeSpeedScale(), 1.0f);
  Fresh->Destroy();
}

TEST_F(GameClockTest, TimeStandsWhileTheWorldIsNotReadyButComponentsStillUpdate) {
  auto* Barrier = World->GetSubsystem<UQD_RestoreBarrierSubsystem>();
  ASSERT_NE(Barrier, nullptr);
  Barrier->BeginStartup();
  ASSERT_FALSE(Barrier->IsWorldReady());
  const double Before = Clock()->GetGameTimeOfDay().CurrentTime;
  // An hour this clock would not produce here; it is replaced only if an update really reaches the
  // tracker.
  Clock()->SegmentTrackerComponent->LastHour = -5.0f;
  TickFrames(60);
  EXPECT_EQ(Clock()->GetGameTimeOfDay().CurrentTime, Before);
  EXPECT_NEAR(Clock()->SegmentTrackerComponent->LastHour, Before * 24.0, 1e-4) << "components still hear the time";
  Barrier->Fail("test");
  TickFrames(60);
  EXPECT_EQ(Clock()->GetGameTimeOfDay().CurrentTime, Before) << "a failed start-up holds the time too";
}

TEST_F(GameClockTest, TimeAsStringInBothForms) {
  struct FCase {
    float Hour;
    const char* H24;
    const char* H12;
  };
  // Hours 0 and 12 both read as 12 in the 12-hour form, with AM and PM telling them apart. The
  // cases with 59.5 minutes show that minutes are cut, not rounded: 12:59.5 stays 12:59 and does
  // not become 12:60 or 13:00.
  for (const FCase& Case : {FCase{0.0f, "00:00", "12:00 AM"}, FCase{12.0f, "12:00", "12:00 PM"},
                            FCase{13.5f, "13:30", "01:30 PM"}, FCase{18.0f, "18:00", "06:00 PM"},
                            FCase{12.0f + 59.5f / 60.0f, "12:59", "12:59 PM"},
                            FCase{23.0f + 59.5f / 60.0f, "23:59", "11:59 PM"}}) {
    Clock()->SetTimeOfDay(Case.Hour);
    EXPECT_EQ(Clock()->GetTimeAsString(false), Case.H24) << Case.Hour;
    EXPECT_EQ(Clock()->GetTimeAsString(true), Case.H12) << Case.Hour;
  }
}

class GameClockZeroDayTest : public GameClockTest {
  FString AssetSettings() const override { return R"({ "FullDayCycleInRealTimeMinutes": 0 })"; }
};

TEST_F(GameClockZeroDayTest, ADayOfNoLengthStandsStillWithOneWarning) {
  ASSERT_NE(Clock(), nullptr);
  // One frame has already run in SetUp, so 31 frames in all must yield a single warning; the actor
  // remembers that it has given it.
  TickFrames(30);
  // These settings name no start hour, so the record's default of 0.0 applies instead of 08:00.
  // Dividing by the day length of 0 would make the time infinite or NaN.
  EXPECT_EQ(Clock()->GetGameTimeOfDay().CurrentTime, 0.0);
  EXPECT_TRUE(std::isfinite(Clock()->GetGameTimeOfDay().CurrentTime));
  EXPECT_EQ(Log.Count("TimeOfDay: the day length is not positive; the clock does not advance."), 1);
}

class GameClockMissingAssetTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    Settings = std::make_unique<FScopedTimeOfDaySettings>(FSoftObjectPath("/Game/Tests/NoSuchClock.NoSuchClock"));
    FEngineTestFixture::SetUp();
  }
  void TearDown() override {
    FEngineTestFixture::TearDown();
    Settings.reset();
  }
  std::unique_ptr<FScopedTimeOfDaySettings> Settings;
};

TEST_F(GameClockMissingAssetTest, AFailedLoadLogsAndSpawnsNoClock) {
  auto* Subsystem = World->GetSubsystem<UQD_TimeOfDaySubsystem>();
  // The tag and delegate are left empty since only the number of waiting entries matters here. The
  // replay follows a successful load, so after a failed one the entry must still be there.
  Subsystem->RegisterOnSegmentStartEvent(FGameplayTag(), FOnTimeSegment_Signature());
  TickFrames(3);
  EXPECT_EQ(Log.Count("TimeOfDaySubsystem: Failed to load TimeOfDaySettingsInstance."), 1);
  EXPECT_EQ(AQD_TimeOfDaySubsystemActor::Get(World), nullptr);
  EXPECT_EQ(Subsystem->PendingSegmentStartEvents.size(), 1u) << "registrations stay pending";
  // No clock will come: the start-up fails at once, naming the asset, rather than at its timeout.
  EXPECT_EQ(UQD_RestoreBarrierSubsystem::Get(World)->GetStartupFailure(),
            "The time-of-day settings '/Game/Tests/NoSuchClock.NoSuchClock' could not be loaded.");
}

// Authored numbers that would overflow the clock are bounded at its start, with one warning.
class GameClockHostileAssetTest : public GameClockTest {
  FString AssetSettings() const override {
    // Both numbers are finite in their own types, a double for the hours and a float for the
    // scale, so they reach the clock as authored and it is the clock's start that must bound them.
    return R"({ "FullDayCycleInRealTimeMinutes": 40, "NewGameStartTimeHours": 1e308, "TimeScale": -3e38 })";
  }
};

TEST_F(GameClockHostileAssetTest, StartHoursAndSpeedOutOfRangeAreBoundedWithOneWarning) {
  ASSERT_NE(Clock(), nullptr);
  EXPECT_TRUE(Log.ContainsSubstring("TimeOfDay: NewGameStartTimeHours 1e+308 and TimeScale -3e+38 are out of range"));
  // The bound keeps the sign: a speed far below the range becomes the fastest backward one, not 0
  // or a forward speed.
  EXPECT_EQ(Clock()->GetTimeSpeedScale(), -100000.0f);
  // The fastest clock forward for a long run keeps a finite time and a day count that only grows.
  Clock()->SetTimeSpeedScale(100000.0f);
  // Each frame adds 100000 / 2400, about 41.7 days, so 600 frames add about 25000 days, far within
  // the range of an int32.
  TickFrames(600, 1.0f);
  EXPECT_TRUE(std::isfinite(Clock()->GetGameTimeOfDay().CurrentTime));
  EXPECT_GT(Clock()->GetDaysPassed(), 0);
}

class GameClockNetTest : public FNetTest {
 protected:
  void SetUp() override {
    // The setting is shared by the whole process, so the server's world and the clients' worlds
    // all read the same asset; it must be in place before they are created.
    Scoped = std::make_unique<FScopedTimeOfDaySettings>(FSoftObjectPath(MakeTimeOfDayTestAsset()));
    FNetTest::SetUp();
  }
  void TearDown() override {
    FNetTest::TearDown();
    Scoped.reset();
  }
  std::unique_ptr<FScopedTimeOfDaySettings> Scoped;
};

TEST_F(GameClockNetTest, AClientGetsTheServersTimeAndNeverAdvancesIt) {
  ASSERT_GE(Net->GetNumClients(), 1);
  AQD_TimeOfDaySubsystemActor* ServerClock = nullptr;
  AQD_TimeOfDaySubsystemActor* ClientClock = nullptr;
  // Replication takes a number of frames that the test does not fix, so both clocks are looked up
  // anew on each try. Waiting for HasTimeStarted makes sure that the client has received state and
  // not just the actor.
  ASSERT_TRUE(Net->TickUntil([&] {
    ServerClock = AQD_TimeOfDaySubsystemActor::Get(Net->GetServerWorld());
    ClientClock = AQD_TimeOfDaySubsystemActor::Get(Net->GetClientWorld(0));
    return ServerClock && ClientClock && ClientClock->HasTimeStarted;
  }));
  ServerClock->SetTimeOfDay(15.0f);
  // The server's clock runs on while the value travels. The tolerance of 0.001 day is 2.4 seconds
  // of a 2400-second day, enough for that drift.
  ASSERT_TRUE(Net->TickUntil([&] { return std::abs(ClientClock->GetGameTimeOfDay().CurrentTime - 15.0 / 24.0) < 1e-3; }));
  EXPECT_TRUE(ClientClock->IsActorTickEnabled()) << "the notify enabled the client's tick";
  EXPECT_FALSE(ClientClock->HasAuthority());

  // The server stops its clock: the client stands still with it.
  ServerClock->PauseTime();
  // Lets the last time sent before the pause arrive; otherwise it could still change the client's
  // value after Held is taken and break the exact comparison below.
  Net->Tick(10);
  const double Held = ClientClock->GetGameTimeOfDay().CurrentTime;
  // A high local speed would make any advance by the client plain to see. It has no effect,
  // because only the authority moves the time.
  ClientClock->SetTimeSpeedScale(100.0f);
  Net->Tick(30);
  EXPECT_EQ(ClientClock->GetGameTimeOfDay().CurrentTime, Held);
}

}  // namespace
