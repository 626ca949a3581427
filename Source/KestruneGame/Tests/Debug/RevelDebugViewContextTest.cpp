/*
 * A test view notes which world GetWorld returns each time it draws or releases, which shows the
 * order of events when its inspected world changes. The one test takes a view through a first
 * world, the same world again, a second world and that world's teardown. Release has to come
 * before the switch, while the old world can still be reached.
 */
#include <gtest/gtest.h>

#include "KestruneGame/Debug/QD_RevelDebugViewContext.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

// Records the world it sees while it draws and releases.
class UTestRevelView : public UQD_RevelDebugViewContext {
  QD_CLASS(UTestRevelView, UQD_RevelDebugViewContext)
 public:
  void DrawView(float) override { Drawn.push_back(GetWorld()); }
  void ReleaseContext() override { Released.push_back(GetWorld()); }
  TArray<UWorld*> Drawn;
  TArray<UWorld*> Released;
};
QD_IMPLEMENT_CLASS(UTestRevelView, KestruneGameTests) {}

class RevelDebugViewContextTest : public FEngineTestFixture {};

TEST_F(RevelDebugViewContextTest, AViewReleasesBeforeChangingWorldsAndLetsATornDownWorldGo) {
  auto* View = NewObject<UTestRevelView>(GetTransientPackage());
  View->SetInspectedWorld(World);
  ASSERT_EQ(View->GetWorld(), World);
  EXPECT_TRUE(View->IsBoundToTearDown());
  // The first binding may or may not have released already, so later checks count from here and
  // not from zero.
  const int32 ReleasedAtFirst = Num(View->Released);
  View->SetInspectedWorld(World);
  EXPECT_EQ(Num(View->Released), ReleasedAtFirst) << "the same world again releases nothing";
  View->DrawInContext(0.1f);
  ASSERT_EQ(Num(View->Drawn), 1);
  EXPECT_EQ(View->Drawn[0], World) << "the view draws in the inspected world";

  UWorld* Other = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, nullptr, "RevelWorld");
  ASSERT_NE(Other, nullptr);
  View->SetInspectedWorld(Other);
  ASSERT_EQ(Num(View->Released), ReleasedAtFirst + 1);
  EXPECT_EQ(View->Released.back(), World) << "released while the previous world is still its world";
  EXPECT_EQ(View->GetWorld(), Other);

  // Nobody calls SetInspectedWorld this time: the view hears of the teardown itself, releases
  // while Other is still its world and only then forgets it.
  Other->DestroyWorld(false);
  EXPECT_EQ(View->GetWorld(), nullptr) << "a torn-down world is let go";
  EXPECT_EQ(View->Released.back(), Other);
  // A view without a world still draws, so DrawView has to cope with a null GetWorld.
  View->DrawInContext(0.1f);
  EXPECT_EQ(View->Drawn.back(), nullptr);
  View->MarkAsGarbage();
}
