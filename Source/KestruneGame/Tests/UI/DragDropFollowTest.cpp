// The client side of drag and drop: the dragged widget follows the mouse with its grab point
// under the cursor, elements start drags and tell a drop from the click that started it.

#include <gtest/gtest.h>

#include "Audio/SoundPlayback.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/UI/QD_DragDropSubsystem.h"
#include "KestruneGame/UI/QD_DragDropWidget.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "UI/UserWidget.h"
#include "UI/WidgetLayoutLibrary.h"

namespace {

// Writes its cancel and end events into a list owned by someone else. Heard must be set before the
// drag can end, because both hooks use the pointer without checking it.
class UTestDragObject : public UQD_DragDropObject {
  QD_CLASS(UTestDragObject, UQD_DragDropObject)
 public:
  TArray<FString>* Heard = nullptr;
  void K2_OnCancelDragDrop() override { Heard->push_back("cancel"); }
  void K2_OnEndDragDrop() override { Heard->push_back("end"); }
};

// An element whose script starts a drag on detection and records the events it is given.
class UTestDragElement : public UQD_DragDropWidget {
  QD_CLASS(UTestDragElement, UQD_DragDropWidget)
 public:
  TArray<FString> Heard;

 protected:
  // The object returned here becomes the drag. It shares the element's list, so the end of the
  // drag appears there in sequence with the element's own events.
  UQD_DragDropObject* K2_OnDragDropDetected(const FGeometry&, const FPointerEvent&) override {
    Heard.push_back("detected");
    auto* Drag = NewObject<UTestDragObject>(GetWorld());
    Drag->Heard = &Heard;
    return Drag;
  }
  FReply K2_DragDropClick(const FGeometry&, const FPointerEvent&, UQD_DragDropObject*) override {
    Heard.push_back("click");
    return FReply::Handled();
  }
  FReply K2_DragDropRelease(const FGeometry&, const FPointerEvent&, UQD_DragDropObject*) override {
    Heard.push_back("release");
    return FReply::Handled();
  }
  void K2_DragDropEnter(const FGeometry&, const FPointerEvent&, UQD_DragDropObject*) override { Heard.push_back("enter"); }
  void K2_DragDropLeave(const FPointerEvent&, UQD_DragDropObject*) override { Heard.push_back("leave"); }
};

}  // namespace

QD_IMPLEMENT_CLASS(UTestDragObject, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UTestDragElement, KestruneGameTests) {}

namespace {

class DragDropFollowTest : public FEngineTestFixture {
 protected:
  UQD_DragDropSubsystem* Subsystem() { return World->GetSubsystem<UQD_DragDropSubsystem>(); }
  // Rooted: the test alone holds the elements while frames run.
  UTestDragElement* Element() {
    auto* New = NewObject<UTestDragElement>(World);
    New->AddToRoot();
    Rooted.push_back(New);
    return New;
  }
  void TearDown() override {
    // The roots are dropped before the base class tears the world down, so the elements do not
    // outlive the test.
    for (UObject* Object : Rooted) Object->RemoveFromRoot();
    FEngineTestFixture::TearDown();
  }
  TArray<UObject*> Rooted;
  // Only the button is filled in, as that is what these tests vary.
  static FPointerEvent Press(const char* Button) {
    FPointerEvent Event;
    Event.EffectingButton = FKey(Button);
    return Event;
  }
};

TEST_F(DragDropFollowTest, TheWidgetKeepsItsGrabPointUnderTheMouse) {
  auto* Controller = World->SpawnActor<APlayerController>();
  Controller->SetMousePosition(300.0f, 200.0f);
  // The grab point is in unscaled widget units, so at scale 2 the offset (10, 20) covers (20, 40)
  // pixels. With the mouse at (300, 200) the widget belongs at (280, 160).
  UWidgetLayoutLibrary::SetViewportScale(World, 2.0f);
  auto* Drag = NewObject<UQD_DragDropObject>(World);
  Drag->PlayerController = Controller;
  Drag->DragDropWidget = NewObject<UUserWidget>(World);
  Drag->DragDropWidgetOrigo = FVector2D(10.0, 20.0);
  Subsystem()->StartDragDrop(Drag);
  TickFrames(1);
  EXPECT_EQ(Drag->DragDropWidget->GetPositionInViewport(), FVector2D(280.0, 160.0)) << "20 px left, 40 px above";
  EXPECT_TRUE(Drag->DragDropWidget->DoesPositionRemoveDPIScale());

  // Without a live controller the widget stays where it is.
  Controller->SetMousePosition(10.0f, 10.0f);
  // The mouse has moved to (10, 10), which would put the widget at (-10, -30). An unchanged
  // position shows that the update was skipped.
  Drag->PlayerController = nullptr;
  TickFrames(1);
  EXPECT_EQ(Drag->DragDropWidget->GetPositionInViewport(), FVector2D(280.0, 160.0));
  Subsystem()->CancelDragDrop();
}

TEST_F(DragDropFollowTest, LeftAndMiddlePressesStartADragAndTheRightDoesNot) {
  UTestDragElement* A = Element();
  EXPECT_FALSE(A->NativeOnMouseButtonDown(FGeometry(), Press("RightMouseButton")).IsEventHandled());
  EXPECT_FALSE(Subsystem()->IsDragging());
  for (const char* Button : {"LeftMouseButton", "MiddleMouseButton"}) {
    EXPECT_TRUE(A->NativeOnMouseButtonDown(FGeometry(), Press(Button)).IsEventHandled()) << Button;
    EXPECT_TRUE(Subsystem()->IsDragging()) << Button;
    // Each drag is ended before the next press, so the second button also starts from a state
    // without a drag.
    Subsystem()->EndDragDrop();
  }
  // Two pairs for two buttons: the right press before them left no trace in the list.
  EXPECT_EQ(A->Heard, (TArray<FString>{"detected", "end", "detected", "end"}));
}

TEST_F(DragDropFollowTest, AReleaseSoonAfterThePressOnOneElementIsNoDrop) {
  UTestDragElement* A = Element();
  UTestDragElement* B = Element();
  int32 Started = 0;
  Subsystem()->OnDragDropStarted.AddLambda([&Started](UQD_DragDropObject*) { ++Started; });

  A->NativeOnMouseButtonDown(FGeometry(), Press("LeftMouseButton"));
  EXPECT_EQ(Started, 1);
  // 0.2 s is within the 0.3 s limit and no element has been entered, so the release below is taken
  // as the end of the click that began the drag. The drag goes on.
  AdvanceSeconds(0.2);
  A->NativeOnMouseButtonUp(FGeometry(), Press("LeftMouseButton"));
  EXPECT_EQ(A->Heard, (TArray<FString>{"detected"})) << "the end of the starting click";
  A->NativeOnMouseButtonDoubleClick(FGeometry(), Press("LeftMouseButton"));
  EXPECT_EQ(A->Heard.back(), "click") << "a double click during a drag is a click";

  // Entering two elements makes the next release a drop, however soon.
  A->NativeOnMouseEnter();
  B->NativeOnMouseEnter();
  B->NativeOnMouseLeave();
  // No time has passed since the ignored release, so the clock still reads 0.2 s. What turns this
  // one into a drop is that the mouse has been over two elements.
  A->NativeOnMouseButtonUp(FGeometry(), Press("LeftMouseButton"));
  EXPECT_EQ(A->Heard.back(), "release");
  // The release goes to the element that got the button event, so B hears only the mouse coming
  // and going.
  EXPECT_EQ(B->Heard, (TArray<FString>{"enter", "leave"}));
  Subsystem()->EndDragDrop();

  // And so does waiting past 0.3 s.
  B->NativeOnMouseButtonDown(FGeometry(), Press("LeftMouseButton"));
  // This drag has entered no element, so the 0.4 s wait alone makes the release a drop.
  AdvanceSeconds(0.4);
  B->NativeOnMouseButtonUp(FGeometry(), Press("LeftMouseButton"));
  EXPECT_EQ(B->Heard.back(), "release");
  Subsystem()->EndDragDrop();
}

TEST_F(DragDropFollowTest, CancellingEndsOnceWithTheStopSoundAndTheWidgetGone) {
  TArray<FString> Heard;
  auto* Drag = NewObject<UTestDragObject>(World);
  Drag->Heard = &Heard;
  auto* Stop = NewObject<USoundBase>(World, FName("S_DragStop"));
  Drag->SetStopDragAndDropSound(Stop);
  auto* Widget = NewObject<UUserWidget>(World);
  Drag->SetDragDropWidget(Widget, FVector2D(0.0, 0.0));
  // The dragged widget lies under the cursor, so it must not take part in hit tests, or it would
  // catch the mouse events meant for the elements beneath it.
  EXPECT_EQ(Widget->GetVisibility(), ESlateVisibility::HitTestInvisible);
  int32 Ended = 0;
  Subsystem()->OnDragDropEnded.AddLambda([&Ended](UQD_DragDropObject*) { ++Ended; });
  Subsystem()->StartDragDrop(Drag);
  // Cleared after the start, so that the single record expected below can only come from ending
  // the drag.
  USoundPlaybackRecorder::Get(World)->Clear();

  Subsystem()->CancelDragDrop();
  // Cancelling passes through the normal end as well, cancel hook first. Clean-up placed in the
  // end hook therefore runs for both ways out.
  EXPECT_EQ(Heard, (TArray<FString>{"cancel", "end"}));
  EXPECT_EQ(Ended, 1);
  EXPECT_EQ(Num(USoundPlaybackRecorder::Get(World)->GetRecords()), 1);
  EXPECT_FALSE(IsValid(Widget));
  EXPECT_FALSE(Subsystem()->IsDragging());
  // With the drag gone, neither call may reach the hooks or listeners again.
  Subsystem()->EndDragDrop();
  Subsystem()->CancelDragDrop();
  EXPECT_EQ(Ended, 1) << "no drag: nothing happens";
}

}  // namespace
