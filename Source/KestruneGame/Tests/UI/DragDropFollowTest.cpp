// The dragged widget follows the mouse with its grab point under the cursor.

#include <gtest/gtest.h>

#include "Framework/PlayerController.h"
#include "KestruneGame/UI/QD_DragDropSubsystem.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "UI/UserWidget.h"
#include "UI/WidgetLayoutLibrary.h"

namespace {

class DragDropFollowTest : public FEngineTestFixture {};

TEST_F(DragDropFollowTest, TheWidgetKeepsItsGrabPointUnderTheMouse) {
  auto* Controller = World->SpawnActor<APlayerController>();
  Controller->SetMousePosition(300.0f, 200.0f);
  UWidgetLayoutLibrary::SetViewportScale(World, 2.0f);
  auto* Drag = NewObject<UQD_DragDropObject>(World);
  Drag->PlayerController = Controller;
  Drag->DragDropWidget = NewObject<UUserWidget>(World);
  Drag->DragDropWidgetOrigo = FVector2D(10.0, 5.0);
  auto* Subsystem = World->GetSubsystem<UQD_DragDropSubsystem>();
  Subsystem->StartDragDrop(Drag);
  TickFrames(1);
  EXPECT_EQ(Drag->DragDropWidget->GetPositionInViewport(), FVector2D(280.0, 190.0));
  EXPECT_TRUE(Drag->DragDropWidget->DoesPositionRemoveDPIScale());

  // Without a live controller the widget stays where it is.
  Controller->SetMousePosition(10.0f, 10.0f);
  Drag->PlayerController = nullptr;
  TickFrames(1);
  EXPECT_EQ(Drag->DragDropWidget->GetPositionInViewport(), FVector2D(280.0, 190.0));
  Subsystem->CancelDragDrop();
}

}  // namespace
