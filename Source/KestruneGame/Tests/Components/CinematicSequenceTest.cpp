// Recording an actor's path as keyframes at a fixed rate and playing it back: the sampling
// clock, the time limit, blending between keyframes with wrapped view angles, playback speed,
// and the owner's return to where it stood.

#include <gtest/gtest.h>

#include <cmath>

#include "KestruneGame/Components/QD_CinematicSequenceComponent.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "World/SceneComponent.h"
#include "World/World.h"

// A pawn with a recorder.
class ASequenceTestPawn : public APawn {
  QD_CLASS(ASequenceTestPawn, APawn)
  ASequenceTestPawn() {
    SetRootComponent(CreateDefaultSubobject<USceneComponent>(FName("Root")));
    Sequence = CreateDefaultSubobject<UQD_CinematicSequenceComponent>(FName("CinematicSequenceComponent"));
  }
  UQD_CinematicSequenceComponent* Sequence = nullptr;
};

// Collects the announced states in order. It is a UObject with a reflected handler because a
// dynamic delegate binds to an object and a function known to reflection.
class USequenceTestListener : public UObject {
  QD_CLASS(USequenceTestListener, UObject)
  void OnStateChanged(ESequenceState NewState) { States.push_back(NewState); }
  TArray<ESequenceState> States;
};

QD_IMPLEMENT_CLASS(ASequenceTestPawn, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(USequenceTestListener, KestruneGameTests) {
  QD_FUNCTION(R, OnStateChanged, FUNC_Native, {"NewState"});
}

namespace {

// A possessed pawn at the origin. The controller matters because keyframes also hold its view
// rotation.
class CinematicSequenceTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Pawn = World->SpawnActor<ASequenceTestPawn>(FVector::ZeroVector, FRotator::ZeroRotator);
    Controller = World->SpawnActor<APlayerController>(FVector::ZeroVector, FRotator::ZeroRotator);
    Controller->Possess(Pawn);
    Sequence = Pawn->Sequence;
  }
  // Reduces the keyframes to their times, so a whole recording can be compared with a list in one
  // check.
  TArray<float> Timestamps() const {
    TArray<float> Out;
    for (const FSequenceKeyframe& K : Sequence->GetKeyframes()) Out.push_back(K.Timestamp);
    return Out;
  }

  ASequenceTestPawn* Pawn = nullptr;
  APlayerController* Controller = nullptr;
  UQD_CinematicSequenceComponent* Sequence = nullptr;
};

TEST_F(CinematicSequenceTest, RecordingSamplesAtItsRateStampedWithTheFrameTime) {
  struct FCase {
    float Rate;
    float DeltaSeconds;
    int32 Frames;
    TArray<float> Expected;  // including the final keyframe at the stop
  };
  // In the first row, 8 frames of 0.125 s make 1 s and samples fall due every 0.25 s; stopping
  // adds a second keyframe at 1. In the last row a single frame of 0.625 s passes the samples due
  // at 0.25 and 0.5. Both are taken in that frame and stamped 0.625, and the stop adds a third.
  const FCase Cases[] = {
      {4.f, 0.125f, 8, {0.f, 0.25f, 0.5f, 0.75f, 1.f, 1.f}},
      {0.5f, 0.25f, 8, {0.f, 1.f, 2.f, 2.f}},        // a rate below 1 is used as 1
      {4.f, 0.625f, 1, {0.f, 0.625f, 0.625f, 0.625f}},  // a long frame catches up
  };
  // The same component records all the cases, so each start has to drop the keyframes of the one
  // before, or the lists would not match.
  for (const FCase& Case : Cases) {
    Sequence->RecordingRate = Case.Rate;
    Sequence->StartRecording();
    EXPECT_EQ(Sequence->GetSequenceState(), ESequenceState::Recording);
    TickFrames(Case.Frames, Case.DeltaSeconds);
    Sequence->StopRecording();
    EXPECT_EQ(Timestamps(), Case.Expected) << Case.Rate << " kf/sec, " << Case.DeltaSeconds << " s frames";
    EXPECT_FLOAT_EQ(Sequence->GetRecordingDuration(), Case.Expected.back());
  }
  // The rate is logged without decimals, so 0.5 appears as 0 and not as the 1 that is used for
  // sampling.
  EXPECT_TRUE(Log.Contains("CinematicSequence: Recording started on " + std::string(*Pawn->GetName()) + " (4 kf/sec)"));
  EXPECT_TRUE(Log.Contains("CinematicSequence: Recording started on " + std::string(*Pawn->GetName()) + " (0 kf/sec)"))
      << "the log shows the rate as set";

  // An absurd rate samples at most a thousand times a second instead of hanging the game.
  Sequence->RecordingRate = INFINITY;
  Sequence->StartRecording();
  TickFrames(1, 0.125f);
  // The keyframe at the start plus 0.125 s × 1000 = 125 samples. The tolerance of one allows for
  // rounding when a thousandth of a second is added up repeatedly.
  EXPECT_NEAR(Num(Sequence->GetKeyframes()), 1 + 125, 1);

  // Keyframes hold the owner's transform and its controller's view.
  Pawn->SetActorLocation(FVector(10, 20, 30));
  Controller->SetControlRotation(FRotator(5, 60, 0));
  // The previous recording is still running, so this call starts over. The first keyframe is taken
  // inside the call, as it is read below without a tick, and it holds the location and view set
  // just above.
  Sequence->StartRecording();
  const FSequenceKeyframe& First = Sequence->GetKeyframes()[0];
  EXPECT_EQ(First.Transform.GetLocation(), FVector(10, 20, 30));
  EXPECT_EQ(First.ControlRotation, FRotator(5, 60, 0));
}

// Twelve frames of 0.125 s last 1.5 s, longer than the limit of 1 s. The recording has to end by
// itself with a duration of exactly 1.
TEST_F(CinematicSequenceTest, RecordingStopsAtTheTimeLimitAndEveryChangeIsAnnounced) {
  auto* Listener = NewObject<USequenceTestListener>();
  // The test holds the listener by a plain pointer, so rooting protects it from garbage collection
  // until it is released at the end.
  Listener->AddToRoot();
  Sequence->OnSequenceStateChanged.AddDynamic(Listener, &USequenceTestListener::OnStateChanged);
  Sequence->MaxRecordTime = 1.f;
  Sequence->StartRecording();
  Sequence->StartRecording();  // no change, no event
  TickFrames(12, 0.125f);
  EXPECT_EQ(Sequence->GetSequenceState(), ESequenceState::Idle);
  EXPECT_FLOAT_EQ(Sequence->GetRecordingDuration(), 1.f);
  Sequence->StopRecording();  // not recording: nothing
  EXPECT_FLOAT_EQ(Sequence->GetRecordingDuration(), 1.f);
  Sequence->StartPlayback();
  Sequence->StopPlayback();
  // Four events in all: the second start and the late stop changed no state and so add nothing to
  // the list.
  EXPECT_EQ(Listener->States, (TArray<ESequenceState>{ESequenceState::Recording, ESequenceState::Idle,
                                                       ESequenceState::Playing, ESequenceState::Idle}));
  Listener->RemoveFromRoot();
  Listener->MarkAsGarbage();
}

// Follows one recording through playback, the natural end and an interruption. The numbers are
// chosen so that a quarter of the way gives round values.
TEST_F(CinematicSequenceTest, PlaybackBlendsBetweenKeyframesTurningTheShortWayAndReturnsTheOwner) {
  Controller->SetControlRotation(FRotator(0, 350, 0));
  Sequence->StartRecording();
  // The first keyframe was taken by StartRecording with the old pose: the origin, yaw 0, view 350.
  // Moving the pawn only now makes the later keyframes differ from it.
  Pawn->SetActorLocationAndRotation(FVector(100, 0, 0), FRotator(0, 80, 0));
  Controller->SetControlRotation(FRotator(0, 10, 0));
  TickFrames(2, 0.125f);  // a keyframe at 0.25 s
  Sequence->StopRecording();
  ASSERT_EQ(Timestamps(), (TArray<float>{0.f, 0.25f, 0.25f}));

  const FVector Start(-50, 40, 0);
  // Moves the pawn off the recorded path, so that returning it can be told apart from leaving it
  // at either end of the recording.
  Pawn->SetActorLocationAndRotation(Start, FRotator(0, -30, 0));
  Sequence->StartPlayback();
  EXPECT_TRUE(Sequence->IsPlaying());
  // 0.0625 s is a quarter of the 0.25 s recording. The pawn is then at 100 / 4 = 25 with a yaw of
  // 80 / 4 = 20, and the view has turned 20 / 4 = 5 degrees on from 350.
  TickFrames(1, 0.0625f);
  EXPECT_NEAR(Sequence->GetPlaybackProgress(), 0.25, 1e-6);
  EXPECT_NEAR(FVector::Dist(Pawn->GetActorLocation(), FVector(25, 0, 0)), 0.0, 1e-6);
  EXPECT_NEAR(Pawn->GetActorRotation().Yaw, 20.0, 1e-6);
  EXPECT_NEAR(Controller->GetControlRotation().Yaw, 355.0, 1e-6) << "350 to 10 turns +20, not -340";

  // Brings the total to 0.3125 s, past the end at 0.25 s, so playback finishes on its own.
  TickFrames(4, 0.0625f);
  EXPECT_EQ(Sequence->GetSequenceState(), ESequenceState::Idle);
  EXPECT_FLOAT_EQ(Sequence->GetPlaybackProgress(), 1.f);
  EXPECT_EQ(Pawn->GetActorLocation(), Start) << "the owner is back where playback began";
  EXPECT_NEAR(Pawn->GetActorRotation().Yaw, -30.0, 1e-6);
  EXPECT_NEAR(Controller->GetControlRotation().Yaw, 10.0, 1e-6) << "the view keeps the last keyframe's";

  // A new recording during playback puts the owner back first.
  Sequence->StartPlayback();
  TickFrames(1, 0.0625f);
  // Makes sure playback really moved the pawn; otherwise the check that it was put back would pass
  // without showing anything.
  ASSERT_NE(Pawn->GetActorLocation(), Start);
  Sequence->StartRecording();
  EXPECT_EQ(Pawn->GetActorLocation(), Start);
  EXPECT_EQ(Sequence->GetSequenceState(), ESequenceState::Recording);
  EXPECT_EQ(Num(Sequence->GetKeyframes()), 1);
}

TEST_F(CinematicSequenceTest, PlaybackSpeedIsClampedAndARecordingOfNoLengthEndsAtOnce) {
  Sequence->StartRecording();
  TickFrames(8, 0.125f);
  Sequence->StartPlayback();  // ends the recording with its final keyframe
  ASSERT_FLOAT_EQ(Sequence->GetRecordingDuration(), 1.f);
  struct FCase {
    float Scale;
    double Progress;  // after 0.5 s
  };
  // Progress is 0.5 s × speed over a length of 1 s. A scale of 2 still gives 0.5, so the speed is
  // capped at 1. Scales of 0 and -1 give 0.0005, so it never falls below 0.001 and playback always
  // moves forward.
  for (const FCase& Case : {FCase{1.f, 0.5}, FCase{2.f, 0.5}, FCase{0.5f, 0.25}, FCase{0.f, 0.0005}, FCase{-1.f, 0.0005}}) {
    Sequence->PlaybackSpeedScale = Case.Scale;
    // Ends the playback of the previous case, or the one started before the loop, so that each
    // case begins at progress 0.
    Sequence->StopPlayback();
    Sequence->StartPlayback();
    TickFrames(4, 0.125f);
    EXPECT_NEAR(Sequence->GetPlaybackProgress(), Case.Progress, 1e-6) << Case.Scale;
  }
  Sequence->StopPlayback();

  Pawn->SetActorLocation(FVector(7, 0, 0));
  // Starting and stopping without a tick between them gives keyframes that all lie at time 0, and
  // so a duration of 0.
  Sequence->StartRecording();
  Sequence->StopRecording();
  // Moves the pawn away from the recorded spot, so the last location check shows that it was not
  // left at (7, 0, 0).
  Pawn->SetActorLocation(FVector(0, 7, 0));
  Sequence->StartPlayback();
  TickFrames(1);
  EXPECT_FALSE(Sequence->IsPlaying());
  EXPECT_EQ(Pawn->GetActorLocation(), FVector(0, 7, 0));
  EXPECT_FLOAT_EQ(Sequence->GetPlaybackProgress(), 0.f) << "no length, no progress";
}

TEST_F(CinematicSequenceTest, PlaybackWithoutARecordingOrAnOwnerDoesNothing) {
  Sequence->StartPlayback();
  EXPECT_TRUE(Log.Contains("CinematicSequence: No recording to play back."));
  EXPECT_EQ(Log.CountAtVerbosity(ELogVerbosity::Warning), 1);
  EXPECT_EQ(Sequence->GetSequenceState(), ESequenceState::Idle);
  EXPECT_FLOAT_EQ(Sequence->GetPlaybackProgress(), 0.f);

  // Created without an actor, so there is no transform to record. Starting must be refused and
  // leave both the keyframes and the state untouched.
  auto* Loose = NewObject<UQD_CinematicSequenceComponent>();
  Loose->StartRecording();
  EXPECT_FALSE(Loose->HasRecording());
  EXPECT_EQ(Loose->GetSequenceState(), ESequenceState::Idle);
  Loose->MarkAsGarbage();
}

}  // namespace
