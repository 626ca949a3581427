/*
 * Checks how long recorded debug shapes are kept and how on-screen messages replace each other.
 * The draw functions are given a world, whose recorder the tests read back after moving time on.
 * On-screen messages are reached without a world, so their test needs no fixture and clears the
 * shared list before and after itself.
 */
#include <gtest/gtest.h>

#include "Framework/DebugDrawRecorder.h"
#include "Testing/EngineTestFixture.h"

namespace {

class DebugDrawRecorderTest : public FEngineTestFixture {};

TEST_F(DebugDrawRecorderTest, ShapesLiveForTheirLifetime) {
  UDebugDrawRecorder* Recorder = UDebugDrawRecorder::Get(World);
  ASSERT_NE(Recorder, nullptr);
  // Four different lifetimes: the line gets the default of one frame, the arrow 1 second, the box
  // is persistent and the label has 0.5 seconds.
  DrawDebugLine(World, FVector(0, 0, 0), FVector(1, 0, 0), FColor::Red);
  DrawDebugDirectionalArrow(World, FVector(0, 0, 0), FVector(0, 1, 0), 5.f, FColor::Green, false, 1.f);
  DrawDebugBox(World, FVector(1, 2, 3), FVector(4, 5, 6), FColor::Blue, true);
  DrawDebugString(World, FVector(0, 0, 9), "Label", FColor::White, 0.5f);
  EXPECT_EQ(Recorder->GetShapes().size(), 4u);
  EXPECT_EQ(Recorder->CountOf(EDebugDrawKind::Box), 1);
  EXPECT_EQ(Recorder->GetShapes()[3].Text, "Label");

  TickFrames(1);  // a one-frame line stays through the frame it was drawn in ...
  EXPECT_EQ(Recorder->CountOf(EDebugDrawKind::Line), 1);
  TickFrames(1);  // ... and is gone at the next
  EXPECT_EQ(Recorder->CountOf(EDebugDrawKind::Line), 0);
  EXPECT_EQ(Recorder->GetShapes().size(), 3u);
  // 0.6 seconds is past the label's 0.5 but short of the arrow's 1; the second step brings the
  // total above 1.2 and ends the arrow.
  AdvanceSeconds(0.6);
  EXPECT_EQ(Recorder->CountOf(EDebugDrawKind::String), 0);
  AdvanceSeconds(0.6);
  EXPECT_EQ(Recorder->CountOf(EDebugDrawKind::Arrow), 0);
  ASSERT_EQ(Recorder->GetShapes().size(), 1u);  // the persistent box stays until flushed
  FlushPersistentDebugLines(World);
  EXPECT_TRUE(Recorder->GetShapes().empty());
}

class DedicatedServerDebugDrawTest : public FEngineTestFixture {
  ENetMode GetNetMode() const override { return NM_DedicatedServer; }
};

TEST_F(DedicatedServerDebugDrawTest, KeepsNothingUnlessAsked) {
  UDebugDrawRecorder* Recorder = UDebugDrawRecorder::Get(World);
  // Drawn as persistent, so an empty list means it was never recorded, not that it ran out.
  DrawDebugLine(World, FVector(0, 0, 0), FVector(1, 0, 0), FColor::Red, true);
  EXPECT_TRUE(Recorder->GetShapes().empty());
  Recorder->SetRecordOnDedicatedServer(true);
  DrawDebugLine(World, FVector(0, 0, 0), FVector(1, 0, 0), FColor::Red, true);
  EXPECT_EQ(Recorder->GetShapes().size(), 1u);
  DrawDebugLine(nullptr, FVector(0, 0, 0), FVector(1, 0, 0), FColor::Red);  // no world: nothing
}

TEST(OnScreenDebugMessageTest, AKeyReplacesItsMessageAndMinusOneAlwaysAdds) {
  ClearOnScreenDebugMessages();
  AddOnScreenDebugMessage(7, 1.f, FColor::Red, "first");
  AddOnScreenDebugMessage(7, 2.f, FColor::Green, "second");
  // The two calls with key 7 left one message, in first place with the second text and time. These
  // two share a key as well but both stay, which makes three.
  AddOnScreenDebugMessage(static_cast<uint64>(-1), 1.f, FColor::Red, "a");
  AddOnScreenDebugMessage(static_cast<uint64>(-1), 1.f, FColor::Red, "b");
  const auto& Messages = GetOnScreenDebugMessages();
  ASSERT_EQ(Messages.size(), 3u);
  EXPECT_EQ(Messages[0].Text, "second");
  EXPECT_EQ(Messages[0].TimeToDisplay, 2.f);
  ClearOnScreenDebugMessages();
}

}  // namespace
