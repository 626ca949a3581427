// Day segments: their maths, the tracker's start and end events, progress updates, and the
// subscriptions that wait for the clock actor.

#include <gtest/gtest.h>

#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_SegmentComponents.h"
#include "QD_TimeOfDaySubsystem.h"
#include "QD_TimeOfDaySubsystemActor.h"
#include "Object/DataAssetLoader.h"
#include "Testing/EngineTestFixture.h"
#include "TimeOfDayTestAsset.h"

// Records the segment events it hears, as "start:Tag", "end:Tag" and "update:Tag".
class USegmentEventRecorder : public UObject {
  QD_CLASS(USegmentEventRecorder, UObject)
  void OnStart(const FGameplayTag& SegmentTag) { Events.push_back("start:" + SegmentTag.ToString()); }
  void OnEnd(const FGameplayTag& SegmentTag) { Events.push_back("end:" + SegmentTag.ToString()); }
  void OnUpdate(const FGameplayTag& SegmentTag, float LerpCurve01, float SineCurve01) {
    Events.push_back("update:" + SegmentTag.ToString());
    LastLerp = LerpCurve01;
    LastSine = SineCurve01;
  }
  TArray<FString> Events;
  // Progress lies in 0..1, so -1 shows that no update has been delivered yet.
  float LastLerp = -1.0f;
  float LastSine = -1.0f;
};

// BindUFunction finds a handler by its name, so the names registered here must match the strings
// that Start, End and Update of the fixture pass.
QD_IMPLEMENT_CLASS(USegmentEventRecorder, QDTimeOfDayTests) {
  QD_FUNCTION(R, OnStart, FUNC_Native, {"SegmentTag"});
  QD_FUNCTION(R, OnEnd, FUNC_Native, {"SegmentTag"});
  QD_FUNCTION(R, OnUpdate, FUNC_Native, {"SegmentTag", "LerpCurve01", "SineCurve01"});
}

namespace {

using Lib = UQD_TimeSegmentScriptMixinLibrary;

TEST(DaySegmentMaths, ContainmentProgressAndSine) {
  const FQD_TimeSegment Night{.StartTime = 22.0f, .EndTime = 6.0f};
  const FQD_TimeSegment Whole{};
  const FQD_TimeSegment Empty{.StartTime = 6.0f, .EndTime = 6.0f};
  const FQD_TimeSegment Late{.StartTime = 20.0f, .EndTime = 28.0f};
  struct FCase {
    const FQD_TimeSegment* Segment;
    float Hour;
    bool bInside;
  };
  // The start hour belongs to a segment and the end hour does not: 6.0 is already outside Night,
  // and a segment from 6 to 6 holds nothing. Hours are not wrapped into the day, so -1 is not read
  // as 23, and 2 is not read as 26 for the segment from 20 to 28. NaN is inside no segment.
  for (const FCase& Case : {FCase{&Night, 23.0f, true}, FCase{&Night, 5.9f, true}, FCase{&Night, 6.0f, false},
                            FCase{&Night, 21.9f, false}, FCase{&Night, -1.0f, false}, FCase{&Whole, 0.0f, true},
                            FCase{&Whole, 23.99f, true}, FCase{&Empty, 6.0f, false}, FCase{&Late, 23.0f, true},
                            FCase{&Late, 2.0f, false}, FCase{&Night, NAN, false}}) {
    EXPECT_EQ(Lib::IsTimeWithinSegment(*Case.Segment, Case.Hour), Case.bInside)
        << Case.Segment->StartTime << "-" << Case.Segment->EndTime << " at " << Case.Hour;
  }
  // Night runs from 22 to 6, which is 8 hours across midnight. Hour 2 is 4 hours in, so the
  // progress is 4 / 8 = 0.5, where the sine curve has its peak of 1.
  EXPECT_FLOAT_EQ(Lib::ComputeNormalizedLinearProgress(Night, 2.0f), 0.5f);
  EXPECT_FLOAT_EQ(Lib::ComputeNormalizedSineMidPeak(Night, 2.0f), 1.0f);
  EXPECT_FLOAT_EQ(Lib::ComputeNormalizedLinearProgress(Night, 22.0f), 0.0f);
  EXPECT_FLOAT_EQ(Lib::ComputeNormalizedLinearProgress(Night, 12.0f), 1.0f) << "outside the segment: 1";
  // The whole day reduces to a length of 0.
  EXPECT_EQ(Lib::ComputeNormalizedLinearProgress(Whole, 12.0f), 0.0f);
  EXPECT_EQ(Lib::ComputeNormalizedSineMidPeak(Whole, 12.0f), 0.0f);
}

class DaySegmentsTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    // The asset is not in memory when the world starts, so the subsystem loads it asynchronously
    // and subscriptions wait; it is made before the load completes (PublishAsset).
    static int32 Serial = 0;
    // A new path for each test keeps an asset published by an earlier test from being found in
    // memory, which would leave nothing pending.
    const FString Name = FString::Printf("TOD_Pending%d", ++Serial);
    PendingPath = "/Game/Tests/" + Name + "." + Name;
    // The path has to be in the settings before the base SetUp, since the subsystem starts its
    // load from it when the world comes up.
    Settings = std::make_unique<FScopedTimeOfDaySettings>(FSoftObjectPath(PendingPath));
    AddTimeOfDayTestTags();
    FEngineTestFixture::SetUp();
    Recorder = NewObject<USegmentEventRecorder>(GetTransientPackage());
    // The fixture holds the recorder by a raw pointer, which garbage collection does not see; the
    // root set keeps it alive until TearDown.
    Recorder->AddToRoot();
  }
  void TearDown() override {
    Recorder->RemoveFromRoot();
    FEngineTestFixture::TearDown();
    // Restored last, so that the world lives and dies under the path it was started with.
    Settings.reset();
  }
  // Builds a new delegate on each call. Two of them count as the same subscription because they
  // name the same object and function, which both the collapsing of duplicates and the
  // unregistering below rely on.
  FOnTimeSegment_Signature Start() const {
    FOnTimeSegment_Signature D;
    D.BindUFunction(Recorder, "OnStart");
    return D;
  }
  FOnTimeSegment_Signature End() const {
    FOnTimeSegment_Signature D;
    D.BindUFunction(Recorder, "OnEnd");
    return D;
  }
  FOnTimeSegmentUpdated_Signature Update() const {
    FOnTimeSegmentUpdated_Signature D;
    D.BindUFunction(Recorder, "OnUpdate");
    return D;
  }
  static FGameplayTag Tag(const char* Name) { return FGameplayTag::RequestGameplayTag(FName(Name)); }
  UQD_TimeOfDaySubsystem* Subsystem() const { return World->GetSubsystem<UQD_TimeOfDaySubsystem>(); }
  AQD_TimeOfDaySubsystemActor* Clock() const { return AQD_TimeOfDaySubsystemActor::Get(World); }

  // A time scale of 0 holds the clock still, so the hour changes only through SetTimeOfDay. The
  // three segments cover the day without gap or overlap, so each hour from 0 up to 24 lies in
  // exactly one. A failed assertion leaves only this helper, not the test that calls it.
  void PublishAsset() {
    ASSERT_NE(FDataAssetLoader::LoadAssetFromText(PendingPath, FString(R"({ "Class": "/Script/QDTimeOfDay.QD_TimeOfDayDataAsset", "Properties": {
      "TimeOfDaySettings": { "NewGameStartTimeHours": 12.0, "TimeScale": 0.0 },
      "TimeSegmentConcepts": [ { "Key": { "TagName": "TimeOfDay.Concept.Sun" }, "Value": { "TimeSegments": [
        { "Key": { "TagName": "TimeOfDay.Segment.Night" }, "Value": { "StartTime": 22.0, "EndTime": 6.0 } },
        { "Key": { "TagName": "TimeOfDay.Segment.Day" }, "Value": { "StartTime": 6.0, "EndTime": 18.0 } },
        { "Key": { "TagName": "TimeOfDay.Segment.Evening" }, "Value": { "StartTime": 18.0, "EndTime": 22.0 } } ] } } ] } })")),
              nullptr);
  }

  FString PendingPath;
  std::unique_ptr<FScopedTimeOfDaySettings> Settings;
  USegmentEventRecorder* Recorder = nullptr;
};

TEST_F(DaySegmentsTest, PendingSubscriptionsReplayOnceAndEventsFireInSegmentOrder) {
  const FGameplayTag Night = Tag("TimeOfDay.Segment.Night"), Day = Tag("TimeOfDay.Segment.Day"),
                     Evening = Tag("TimeOfDay.Segment.Evening");
  // Before the asset has loaded: kept twice, collapsed to one subscription on replay.
  ASSERT_EQ(Clock(), nullptr);
  Subsystem()->RegisterOnSegmentStartEvent(Day, Start());
  Subsystem()->RegisterOnSegmentStartEvent(Day, Start());
  EXPECT_EQ(Subsystem()->PendingSegmentStartEvents[Day].size(), 2u);
  // Ends are subscribed for all three segments, so that an end fired for one that was never
  // entered would show up in the record.
  for (const FGameplayTag& T : {Night, Day, Evening}) Subsystem()->RegisterOnSegmentEndEvent(T, End());
  Subsystem()->RegisterOnSegmentStartEvent(Evening, Start());
  PublishAsset();
  // By the end of these frames the load has completed, the clock has been spawned and the tracker
  // has heard its first hour, 12.
  TickFrames(2);
  ASSERT_NE(Clock(), nullptr);
  EXPECT_TRUE(Subsystem()->PendingSegmentStartEvents.empty());

  // Starting at noon: the day segment starts once; nothing ends that was never entered.
  EXPECT_EQ(Recorder->Events, (TArray<FString>{"start:TimeOfDay.Segment.Day"}));
  // Taken from the tracker's last hour, 12, which only Day (6 to 18) holds.
  EXPECT_EQ(Subsystem()->GetActiveTimeSegments().Num(), 1);
  Recorder->Events.clear();

  // At 18 the day ends and the evening starts in the same update, in segment order.
  Clock()->SetTimeOfDay(18.0f);
  // Exactly 18 is the edge case: it is no longer in Day, whose end is exclusive, and already in
  // Evening, whose start is inclusive.
  TickFrames(1);
  EXPECT_EQ(Recorder->Events, (TArray<FString>{"end:TimeOfDay.Segment.Day", "start:TimeOfDay.Segment.Evening"}));
  EXPECT_TRUE(Subsystem()->GetActiveTimeSegments().HasTagExact(Evening));

  // A jump over the whole night fires nothing for it.
  Recorder->Events.clear();
  // The delegate passed here is a fresh one, equal to the one registered at the top of the test
  // but not the same object.
  Subsystem()->UnregisterOnSegmentEndEvent(Evening, End());
  // 21 is still evening, so this update fires nothing. The next goes from 21 straight to 7: just
  // the two hours are compared, not the path between them, so Night (22 to 6) is neither started
  // nor ended.
  Clock()->SetTimeOfDay(21.0f);
  TickFrames(1);
  Clock()->SetTimeOfDay(7.0f);
  TickFrames(1);
  EXPECT_EQ(Recorder->Events, (TArray<FString>{"start:TimeOfDay.Segment.Day"})) << "the evening's end was unsubscribed";
}

TEST_F(DaySegmentsTest, UpdatesCarryProgressInsideTheSegmentOnly) {
  PublishAsset();
  TickFrames(2);
  const FGameplayTag Night = Tag("TimeOfDay.Segment.Night");
  // The clock exists by now, so these subscriptions go to it without waiting; a repeated one must
  // be collapsed on this path too.
  Subsystem()->RegisterOnSegmentUpdateEvent(Night, Update());
  Subsystem()->RegisterOnSegmentUpdateEvent(Night, Update());
  TickFrames(1);
  EXPECT_TRUE(Recorder->Events.empty()) << "noon is not night";
  // Four of Night's eight hours have passed at 2, hence the progress of 0.5 and the sine of 1
  // expected below.
  Clock()->SetTimeOfDay(2.0f);
  TickFrames(1);
  EXPECT_EQ(Recorder->Events, (TArray<FString>{"update:TimeOfDay.Segment.Night"})) << "subscribed once";
  EXPECT_FLOAT_EQ(Recorder->LastLerp, 0.5f);
  EXPECT_FLOAT_EQ(Recorder->LastSine, 1.0f);
}

}  // namespace
