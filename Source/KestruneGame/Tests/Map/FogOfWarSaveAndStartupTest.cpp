// The fog of war in the world save and at world start: the handler's record brings the revealed
// cells back, damaged or missing records reset the exploration, and the start-up task sizes the
// fog from the world map.
#include <gtest/gtest.h>

#include "Core/Json.h"
#include "Core/Logging.h"
#include "KestruneGame/Save/QD_FogOfWarSubsystem_SaveLoadHandler.h"
#include "Object/UObjectGlobals.h"
#include "QD_FogOfWarSubsystem.h"
#include "QD_FogOfWarSubsystemActor.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {

// Writes a partly revealed fog mask to a JSON record, hides everything, and loads the record back,
// so that a revealed cell seen afterwards can come from the record alone. The good record is then
// loaded again before each bad one, which gives the bad record a revealed cell to reset. One
// subsystem with its fog actor and buffer carries the state through the whole test, so the steps
// depend on their order.
class FogOfWarSaveTest : public FEngineTestFixture {
 protected:
  UQD_FogOfWarSubsystem* Fog() const { return World->GetSubsystem<UQD_FogOfWarSubsystem>(); }
};

TEST_F(FogOfWarSaveTest, TheRecordBringsTheRevealedCellsBackAndBadRecordsResetExploration) {
  UQD_FogOfWarSubsystem* Subsystem = Fog();
  ASSERT_NE(Subsystem, nullptr);
  ASSERT_NE(Subsystem->GetFogActor(), nullptr);
  Subsystem->InitializeFogOfWar(40000, 256, 0);
  // A cell index is row * resolution + column: 256 * 100 + 37 is column 37 in row 100, and 0 is
  // the corner cell.
  Subsystem->ModifyFogOfWar({0, 256 * 100 + 37}, 255);
  auto* Handler = NewObject<UQD_FogOfWarSubsystem_SaveLoadHandler>(GetTransientPackage());
  EXPECT_TRUE(Handler->CanSave(Subsystem));
  const TSharedPtr<FJsonObject> Record = MakeShared<FJsonObject>();
  Handler->OnSaved(Subsystem, Record);
  FString Text;
  ASSERT_TRUE(Record->TryGetStringField("FogOfWar", Text));

  // A new run: everything hidden until the record is restored.
  ASSERT_TRUE(Subsystem->LoadRevealedMask(""));
  // Spoiled on purpose, so that the 40000 expected after loading shows that OnLoaded sets the size
  // again.
  Subsystem->GetFogActor()->MapSize = 1;
  // The added half puts the UV in the middle of cell (37, 100), away from rounding at the cell's
  // edge.
  EXPECT_FALSE(Subsystem->IsUVPositionRevealed({37.5 / 256, 100.5 / 256}));
  Handler->OnLoaded(Subsystem, Record);
  EXPECT_TRUE(Subsystem->IsUVPositionRevealed({37.5 / 256, 100.5 / 256}));
  EXPECT_TRUE(Subsystem->IsUVPositionRevealed({0.0, 0.0}));
  EXPECT_FALSE(Subsystem->IsUVPositionRevealed({0.5, 0.5}));
  EXPECT_EQ(Subsystem->GetFogActor()->MapSize, 40000);
  EXPECT_EQ(Subsystem->GetFogActor()->Buffer.Resolution, 256);

  struct FCase {
    const char* Name;
    TSharedPtr<FJsonObject> Record;
    const char* Warning;
  };
  const TSharedPtr<FJsonObject> Damaged = MakeShared<FJsonObject>();
  // Still a string, but four characters short: the type check passes and the decoding has to fail.
  Damaged->SetStringField("FogOfWar", Text.substr(0, Text.size() - 4));
  const TSharedPtr<FJsonObject> NotText = MakeShared<FJsonObject>();
  // An object where a string belongs, which is reported with a different warning than damaged
  // text.
  NotText->SetObjectField("FogOfWar", MakeShared<FJsonObject>());
  const TArray<FCase> Cases = {
      {"damaged", Damaged, "Could not restore fog of war from ''; resetting exploration and continuing with player data."},
      {"not a text", NotText, "Invalid fog of war data in ''; resetting exploration."},
      {"no field", MakeShared<FJsonObject>(), nullptr},
  };
  for (const FCase& Case : Cases) {
    Handler->OnLoaded(Subsystem, Record);
    ASSERT_TRUE(Subsystem->IsUVPositionRevealed({0.0, 0.0})) << Case.Name;
    FLogCapture Log;
    Handler->OnLoaded(Subsystem, Case.Record);
    EXPECT_FALSE(Subsystem->IsUVPositionRevealed({0.0, 0.0})) << Case.Name;
    // The reset hides the cells but keeps the grid at its 256 cells a side.
    EXPECT_EQ(Subsystem->GetFogActor()->Buffer.Resolution, 256) << Case.Name;
    // A null Warning stands for the record without the field, where the reset is checked but not
    // the log.
    if (Case.Warning) {
      EXPECT_TRUE(Log.Contains(Case.Warning)) << Case.Name;
    }
  }
  Handler->MarkAsGarbage();
}

}  // namespace
