// The game's show-debug pages: "ProceduralWorld" and "UObjectCount".

#include <gtest/gtest.h>

#include "Framework/Canvas.h"
#include "Framework/HUD.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {

// Draws the HUD's debug pages onto its debug canvas and reads the texts back, so a page counts as
// on only if its lines come out of PostRender.
class DebugDisplayPagesTest : public FEngineTestFixture {};

TEST_F(DebugDisplayPagesTest, EachPageShowsOnlyWhenItsNameIsOn) {
  AHUD* HUD = World->SpawnActor<AHUD>();
  ASSERT_NE(HUD, nullptr);
  HUD->ShowDebug(FName("ProceduralWorld"));
  HUD->PostRender();
  TArray<FString> Texts = HUD->GetDebugCanvas()->DisplayDebugManager.GetTexts();
  ASSERT_EQ(Texts.size(), 3u);
  EXPECT_EQ(Texts[0], "---- Procedural World Debug Info ----");
  EXPECT_EQ(Texts[1], "Has Finished World Creation: false");
  EXPECT_EQ(Texts[2].rfind("Seed: ", 0), 0u);

  // Naming a page that is on turns it off, so the second draw holds one line from UObjectCount
  // instead of four.
  HUD->ShowDebug(FName("ProceduralWorld"));
  HUD->ShowDebug(FName("UObjectCount"));
  HUD->PostRender();
  Texts = HUD->GetDebugCanvas()->DisplayDebugManager.GetTexts();
  ASSERT_EQ(Texts.size(), 1u);
  EXPECT_EQ(Texts[0].rfind("Current UObject count (claimed): ", 0), 0u);
  HUD->Destroy();
}

}  // namespace
