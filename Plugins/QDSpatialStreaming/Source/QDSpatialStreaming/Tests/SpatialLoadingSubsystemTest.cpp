// Spatial loading: cells and ranges of the grid kinds, when sources cause updates, re-entrant
// registration and removal during an update, and the checks on registration and grid settings.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Core/FileManager.h"
#include "Object/UObjectGlobals.h"
#include "SpatialStreamingTestFixture.h"
#include "Testing/TemporaryDirectory.h"
#include "World/World.h"

namespace {

// The default sizes reach 12000 / 4000 = 3 cells to each side of the source's cell, which makes 7
// x 7 = 49 offsets in a plane and 7 x 7 x 7 = 343 in space.
FQD_PartitionedGridSettings Grid(const char* Name, EQD_SpatialStreamingGridType Mode, float CellSize = 4000.f,
                                 float MaxRange = 12000.f) {
  FQD_PartitionedGridSettings Settings;
  Settings.GridName = FName(Name);
  Settings.GridMode = Mode;
  Settings.CellSize = CellSize;
  Settings.MaxRange = MaxRange;
  return Settings;
}

TEST_F(FSpatialStreamingTest, DefaultGridCellsAndRangeAroundASource) {
  MakeWorld();
  struct FCase {
    FVector At;
    int64 CellX;
    int64 CellY;
    bool bStreamed;
  };
  // Cell centres lie on multiples of 4000. Cell 0 therefore ends just below 2000, and -2000.1
  // already belongs to cell -1. The range test measures to the centre and not to the record: the
  // first record is 11999 from the source and still stays out.
  const FCase Cases[] = {
      {{11999, 0, 0}, 3, 0, false},    // cell centre 12000 away: not below the range
      {{2000, 0, 0}, 1, 0, true},      // on a boundary: the upper cell
      {{1999.9, 0, 0}, 0, 0, true},
      {{-2000.1, 0, 0}, -1, 0, true},
      {{8000, 9000, 0}, 2, 2, true},   // centre (8000, 8000): 11314 away
      {{12000, 4000, 0}, 3, 1, false}, // centre 12649 away
      {{0, 0, 900000}, 0, 0, true},    // height plays no part in a Grid2D grid
  };
  TArray<UTestStreamingRecord*> Records;
  for (const FCase& Case : Cases) Records.push_back(AddRecord(Case.At));
  // The records are in place first, because the checks below rely on the update that a new source
  // brings.
  SpawnSource(FVector::ZeroVector);

  const FQD_StreamingGrid* Default = Subsystem->FindGrid(FName("Default"));
  ASSERT_NE(Default, nullptr);
  EXPECT_EQ(Default->CellOffsets.size(), 49u);
  // With the source in cell 0, the cells in range are those with 16e6 * (x * x + y * y) below
  // 144e6, that is x * x + y * y < 9. This is the 5 x 5 block from -2 to 2, whose corners give 8;
  // (3, 0) gives exactly 9 and drops out.
  EXPECT_EQ(Default->CellsInRange.size(), 25u);
  for (size_t I = 0; I < std::size(Cases); ++I) {
    SCOPED_TRACE(I);
    ASSERT_NE(Records[I], nullptr);
    EXPECT_EQ(Records[I]->CellKey.X, Cases[I].CellX);
    EXPECT_EQ(Records[I]->CellKey.Y, Cases[I].CellY);
    EXPECT_EQ(Records[I]->CellKey.Z, 0);
    EXPECT_EQ(Records[I]->bStreamed, Cases[I].bStreamed);
  }
}

TEST_F(FSpatialStreamingTest, HeightLayersByGridKind) {
  MutableSettings().GridSettings = {Grid("Layered", EQD_SpatialStreamingGridType::SpatialGrid2D),
                                    Grid("Flat", EQD_SpatialStreamingGridType::Grid2D),
                                    Grid("Solid", EQD_SpatialStreamingGridType::SpatialGrid3D)};
  MakeWorld();
  // Height 5000 / 4000 = 1.25 rounds to Z index 1, while the source stands in layer 0. The same
  // place is used in all three grids, so only the grid kind can make the results differ.
  UTestStreamingRecord* Layered = AddRecord({0, 0, 5000}, FName("Layered"));
  UTestStreamingRecord* Flat = AddRecord({0, 0, 5000}, FName("Flat"));
  UTestStreamingRecord* Solid = AddRecord({0, 0, 5000}, FName("Solid"));
  UTestStreamingRecord* SolidFar = AddRecord({0, 0, 13000}, FName("Solid"));
  SpawnSource(FVector::ZeroVector);
  EXPECT_FALSE(Layered->bStreamed);  // another Z layer
  EXPECT_TRUE(Flat->bStreamed);
  EXPECT_TRUE(Solid->bStreamed);     // centre (0, 0, 4000)
  EXPECT_FALSE(SolidFar->bStreamed); // centre (0, 0, 12000)
  EXPECT_EQ(Subsystem->FindGrid(FName("Solid"))->CellOffsets.size(), 343u);
}

TEST_F(FSpatialStreamingTest, RecordsWaitForAnUpdateAndForASource) {
  MakeWorld();
  UTestStreamingRecord* Near = AddRecord({100, 0, 0});
  // Longer than two periods of the default two second timer, so a periodic update had its chance
  // to run.
  AdvanceSeconds(5.0, 0.5f);
  EXPECT_EQ(Near->Streams, 0);  // no source ever registered
  ATestStreamingSourceActor* Source = SpawnSource(FVector::ZeroVector);
  EXPECT_TRUE(Near->bStreamed);
  UTestStreamingRecord* Later = AddRecord({200, 0, 0});
  // Registering a record does not start an update; it waits for the next one even with a source
  // close by.
  EXPECT_EQ(Later->Streams, 0);
  Update();
  EXPECT_TRUE(Later->bStreamed);

  // The last source leaving takes everything out.
  Source->Destroy();
  EXPECT_FALSE(Near->bStreamed);
  EXPECT_FALSE(Later->bStreamed);
  // One call, although both records went out together: a record is not asked twice.
  EXPECT_EQ(Near->Unstreams, 1);
}

TEST_F(FSpatialStreamingTest, OnlyHorizontalMovesOfTheUpdateDistanceCauseTimerUpdates) {
  // Only one grid is configured, yet East below still finds the Default grid, which exists without
  // an entry in the settings.
  MutableSettings().GridSettings = {Grid("Layered", EQD_SpatialStreamingGridType::SpatialGrid2D)};
  MakeWorld();
  ASSERT_TRUE(Subsystem->IsUpdateTimerSet());
  // Both come into range only if an update runs with the source at its new place.
  UTestStreamingRecord* High = AddRecord({0, 0, 8000}, FName("Layered"));
  // From the origin the centre is exactly 12000 away, which is not below the range.
  UTestStreamingRecord* East = AddRecord({12000, 0, 0});
  ATestStreamingSourceActor* Source = SpawnSource(FVector::ZeroVector);
  ASSERT_FALSE(High->bStreamed);
  ASSERT_FALSE(East->bStreamed);

  // The source now shares High's layer, Z index 2, but its horizontal move is 0, so the timer
  // recomputes nothing.
  Source->SetActorLocation({0, 0, 8000});
  AdvanceSeconds(4.0, 0.5f);
  EXPECT_FALSE(High->bStreamed);
  // One unit short of the default update distance of 1000.
  Source->SetActorLocation({999, 0, 8000});
  AdvanceSeconds(4.0, 0.5f);
  EXPECT_FALSE(East->bStreamed);
  // The move is measured from the place of the last update, the origin, and not from the last
  // check. It counts as 1000 although the source went only 1 unit further, and a move of exactly
  // the update distance is enough.
  Source->SetActorLocation({1000, 0, 8000});
  AdvanceSeconds(4.0, 0.5f);
  EXPECT_TRUE(High->bStreamed);
  EXPECT_TRUE(East->bStreamed);  // centre 11000 from the source
}

TEST_F(FSpatialStreamingTest, ContentArrivingAfterItsSourceLeftIsStreamedOutByTheNextUpdate) {
  MakeWorld();
  UTestStreamingRecord* Slow = AddRecord({0, 0, 0});
  // Stream is counted but the content stays away, like a level that loads over several frames.
  Slow->bDeferStream = true;
  ATestStreamingSourceActor* Source = SpawnSource(FVector::ZeroVector);
  ASSERT_EQ(Slow->Streams, 1);
  Source->SetActorLocation({100000, 0, 0});
  // One timer period passes, and the long move makes that update recompute the range.
  AdvanceSeconds(2.5, 0.5f);
  EXPECT_EQ(Slow->Unstreams, 0);  // nothing there yet to take out

  Slow->bStreamed = true;  // the content arrives late
  // Another 1000 units, since without a move of the update distance the timer would leave the late
  // content in place.
  Source->SetActorLocation({101000, 0, 0});
  AdvanceSeconds(2.5, 0.5f);
  // The record was asked to stream in and never taken out, so it stayed watched while it reported
  // not streamed. Otherwise this update would not have looked at it.
  EXPECT_EQ(Slow->Unstreams, 1);
  EXPECT_FALSE(Slow->bStreamed);
}

TEST_F(FSpatialStreamingTest, ReentrantRegistrationAndRemovalDuringAnUpdate) {
  MakeWorld();
  UTestStreamingRecord* Record = AddRecord({0, 0, 0});
  const int32 Handle = Record->Handle;
  bool bFactoryCalled = false;
  FQD_StreamingHandle Answered;
  // Does what a respawned actor's streaming component does: it registers while its own record is
  // streaming in.
  Record->OnStream = [&] {
    Answered = Subsystem->AddStreamingData(FName("Default"), FTransform(FVector(5, 5, 0)), [&]() -> UQD_StreamingData* {
      bFactoryCalled = true;
      return NewObject<UTestStreamingRecord>(Subsystem);
    });
  };
  // Does what that component does at the end of play, when its actor is destroyed by streaming
  // out.
  Record->OnUnstream = [&] { Subsystem->RemoveStreamingData(Handle); };
  ATestStreamingSourceActor* Source = SpawnSource(FVector::ZeroVector);
  EXPECT_EQ(Answered.Id, Handle);
  // The answer came from the record in progress, so no second record was made that nobody would
  // own.
  EXPECT_FALSE(bFactoryCalled);
  EXPECT_EQ(Subsystem->GetNumStreamingData(), 1);

  Source->Destroy();
  EXPECT_EQ(Record->Unstreams, 1);
  EXPECT_EQ(Subsystem->FindStreamingData(Handle), Record);  // removal ignored while streaming it out
  EXPECT_EQ(Record->Removed, 0);
  // The same call takes effect now that no update is running.
  Subsystem->RemoveStreamingData(Handle);
  EXPECT_EQ(Subsystem->FindStreamingData(Handle), nullptr);
  EXPECT_EQ(Record->Removed, 1);
  // The cell went with its last handle, so empty cells do not pile up.
  EXPECT_TRUE(Subsystem->FindGrid(FName("Default"))->Cells.empty());
}

TEST_F(FSpatialStreamingTest, SourceRegisteredByAStreamedRecordUpdatesAfterTheRunningUpdate) {
  MakeWorld();
  UTestStreamingRecord* Spawner = AddRecord({0, 0, 0});
  // 80000 / 4000 = 20 cells away, far beyond the 3 cell reach of the first source. Only the source
  // spawned below can bring it in.
  UTestStreamingRecord* Far = AddRecord({80000, 0, 0});
  // Registers a source while the update is still walking its records. The request is kept and
  // served by a further update once the running one ends.
  Spawner->OnStream = [&] { SpawnSource({80000, 0, 0}); };
  SpawnSource(FVector::ZeroVector);
  // The further update finds the record already streamed and does not ask it again, which also
  // keeps this callback from spawning sources without end.
  EXPECT_EQ(Spawner->Streams, 1);
  EXPECT_TRUE(Far->bStreamed);
  EXPECT_EQ(Subsystem->GetNumStreamingSources(), 2);
}

TEST_F(FSpatialStreamingTest, MovedRecordsChangeCellButKeepTheirTransform) {
  MakeWorld();
  UTestStreamingRecord* Record = AddRecord({0, 0, 0});
  SpawnSource(FVector::ZeroVector);
  ASSERT_TRUE(Record->bStreamed);
  Subsystem->OnStreamingDataMoved(Record, FTransform(FVector(50000, 0, 0)));
  // 50000 / 4000 = 12.5, which is a boundary and goes to the upper cell, 13.
  EXPECT_EQ(Record->CellKey.X, 13);
  EXPECT_EQ(Record->Transform.GetTranslation(), FVector::ZeroVector);
  const FQD_StreamingGrid* Default = Subsystem->FindGrid(FName("Default"));
  // Cell 0 was dropped when its only record left, so just cell 13 remains.
  EXPECT_EQ(Default->Cells.size(), 1u);
  // A place that is no place leaves the record where it was.
  Subsystem->OnStreamingDataMoved(Record, FTransform(FVector(std::numeric_limits<double>::quiet_NaN(), 0, 0)));
  EXPECT_EQ(Record->CellKey.X, 13);
  // Moving only refiles the record. It takes an update to see that the centre of cell 13, at
  // 52000, is out of range.
  Update();
  EXPECT_FALSE(Record->bStreamed);
}

TEST_F(FSpatialStreamingTest, RegistrationChecksAndMessages) {
  MakeWorld();
  UTestStreamingRecord* Unnamed = AddRecord({0, 0, 0}, FName());
  ASSERT_NE(Unnamed, nullptr);
  EXPECT_EQ(Unnamed->CellKey.GridName, FName("Default"));
  EXPECT_TRUE(Log.Contains("Grid name is not set! Defaulting to 'Default'."));

  // Only an unset name falls back to Default; a name without a grid registers nothing.
  EXPECT_EQ(AddRecord({0, 0, 0}, FName("NoSuchGrid")), nullptr);
  bool bFactoryCalled = false;
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  const FQD_StreamingHandle NotFinite = Subsystem->AddStreamingData(
      FName("Default"), FTransform(FVector(NaN, 0, 0)), [&]() -> UQD_StreamingData* {
        bFactoryCalled = true;
        return NewObject<UTestStreamingRecord>(Subsystem);
      });
  EXPECT_EQ(NotFinite.Id, -1);
  // The transform is checked before the factory runs, so a refused registration leaves no stray
  // object.
  EXPECT_FALSE(bFactoryCalled);
  // A factory may fail. Neither a null record nor one already marked as garbage is registered.
  EXPECT_EQ(Subsystem->AddStreamingData(FName("Default"), FTransform::Identity, [] { return nullptr; }).Id, -1);
  EXPECT_EQ(Subsystem->AddStreamingData(FName("Default"), FTransform::Identity, [&]() -> UQD_StreamingData* {
              auto* Garbage = NewObject<UTestStreamingRecord>(Subsystem);
              Garbage->MarkAsGarbage();
              return Garbage;
            }).Id,
            -1);
  Subsystem->RemoveStreamingData(-1);
  // Unknown handles are ignored, as is -1.
  Subsystem->RemoveStreamingData(Unnamed->Handle + 1000);
  // Just Unnamed is left, so none of the refused registrations added a record.
  EXPECT_EQ(Subsystem->GetNumStreamingData(), 1);

  // Handles rise by one per registration, in every world.
  const int32 Next = AddRecord({0, 0, 0})->Handle;
  // The refused registrations in between used up no handle.
  EXPECT_EQ(Next, Unnamed->Handle + 1);

  ATestStreamingSourceActor* Source = SpawnSource(FVector::ZeroVector);
  // The source registered itself when it began play, so this is its second registration.
  Subsystem->RegisterStreamingSource(Source->Source);
  EXPECT_TRUE(Log.Contains(FString::Printf(
      "UQD_SpatialLoadingSubsystem::RegisterStreamingSource: Streaming source %s is already registered.",
      *Source->Source->GetName())));
  EXPECT_EQ(Subsystem->GetNumStreamingSources(), 1);
  Subsystem->RegisterStreamingSource(nullptr);
  Subsystem->UnregisterStreamingSource(nullptr);
  EXPECT_EQ(Subsystem->GetNumStreamingSources(), 1);
}

TEST_F(FSpatialStreamingTest, GridSettingsThatCannotMakeAGridAreLeftOut) {
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  const float Inf = std::numeric_limits<float>::infinity();
  // The two differ in cell size, which shows below which of them was kept.
  FQD_PartitionedGridSettings First = Grid("Twice", EQD_SpatialStreamingGridType::Grid2D, 100.f, 100.f);
  FQD_PartitionedGridSettings Second = Grid("Twice", EQD_SpatialStreamingGridType::Grid2D, 200.f, 100.f);
  MutableSettings().GridSettings = {
      Grid("Zero", EQD_SpatialStreamingGridType::Grid2D, 0.f),
      First,
      Grid("Negative", EQD_SpatialStreamingGridType::Grid2D, -5.f),
      Grid("NaN", EQD_SpatialStreamingGridType::Grid2D, NaN),
      Grid("Infinite", EQD_SpatialStreamingGridType::Grid2D, Inf),
      Grid("EndlessRange", EQD_SpatialStreamingGridType::Grid2D, 100.f, Inf),
      Grid("Huge3D", EQD_SpatialStreamingGridType::SpatialGrid3D, 100.f, 100000.f),
      Grid("Default", EQD_SpatialStreamingGridType::SpatialGrid3D, 10.f, 10.f),
      Second,
      Grid("Fine", EQD_SpatialStreamingGridType::Grid2D, 100.f, 10000.f),
  };
  MakeWorld();
  TArray<FString> Names;
  for (const auto& [Name, Built] : Subsystem->GetGrids()) Names.push_back(Name.ToString());
  // Twice is listed first although its second entry comes after Default, so the later entry
  // replaced the values and kept the place of the first.
  EXPECT_EQ(Names, (TArray<FString>{"Twice", "Default", "Fine"}));
  EXPECT_EQ(Subsystem->FindGrid(FName("Twice"))->GridSettings.CellSize, 200.f);
  const FQD_StreamingGrid* Default = Subsystem->FindGrid(FName("Default"));
  // The entry named Default asked for a 3D grid with cells of 10; the built-in settings win over
  // it.
  EXPECT_EQ(Default->GridSettings.CellSize, 4000.f);
  EXPECT_EQ(Default->GridSettings.GridMode, EQD_SpatialStreamingGridType::Grid2D);
  // 10000 / 100 = 100 cells to each side make 201 x 201 = 40401 offsets, below the limit of 1.0e6.
  // Huge3D reaches 1000 cells, and 2001 cubed is about 8.0e9, so it is left out.
  EXPECT_EQ(Subsystem->FindGrid(FName("Fine"))->CellOffsets.size(), 201u * 201u);
  for (const char* Name : {"Zero", "Negative", "NaN", "Infinite", "EndlessRange", "Huge3D"}) {
    SCOPED_TRACE(Name);
    EXPECT_EQ(Subsystem->FindGrid(FName(Name)), nullptr);
    EXPECT_TRUE(Log.ContainsSubstring(FString::Printf("Spatial loading grid '%s' is left out", Name)));
  }
}

TEST_F(FSpatialStreamingTest, SettingsComeFromTheGameConfiguration) {
  FScopedConfigSandbox Sandbox;
  ASSERT_TRUE(FFileHelper::SaveStringToFile(
      "[/Script/QDSpatialStreaming.QD_SpatialStreamingSettings]\n"
      "UpdateRate=3\n"
      "+GridSettings=(GridMode=SpatialGrid3D,GridName=\"Caves\",CellSize=2000.0,MaxRange=4000.0,"
      "DebuggingColor=(R=255,G=10,B=0,A=255))\n"
      "LevelInstanceGrids=((\"/Game/Maps/Camp.Camp\",Outer))\n"
      "+ObjectGrids=(GridObject=\"/Game/Meshes/Rock.Rock\",GridNames=(\"Rocks\",\"Default\"))\n"
      "+ObjectGrids=(GridObject=\"/Game/Meshes/Rock.Rock\",GridNames=(\"Later\"))\n",
      Sandbox.GetRoot() + "/Config/DefaultGame.ini"));
  // The configuration is read before the world is made, because the subsystem builds its grids
  // from the settings as they stand then.
  MutableSettings().LoadConfig();
  MakeWorld();
  EXPECT_EQ(MutableSettings().UpdateRate, 3);
  const FQD_StreamingGrid* Caves = Subsystem->FindGrid(FName("Caves"));
  ASSERT_NE(Caves, nullptr);
  EXPECT_EQ(Caves->GridSettings.GridMode, EQD_SpatialStreamingGridType::SpatialGrid3D);
  EXPECT_EQ(Caves->GridSettings.DebuggingColor, FColor(255, 10, 0, 255));
  // 4000 / 2000 = 2 cells to each side make 5 x 5 x 5 offsets.
  EXPECT_EQ(Caves->CellOffsets.size(), 125u);
  ASSERT_EQ(MutableSettings().LevelInstanceGrids.size(), 1u);
  EXPECT_EQ(MutableSettings().LevelInstanceGrids.begin()->second, FName("Outer"));

  // The first entry for the object answers; an object without one leaves the names as they were.
  UObject* Rock = NewObject<UTestStreamingRecord>(CreatePackage("/Game/Meshes/Rock"), FName("Rock"));
  // Package and object name together form the path that is compared, as in /Game/Meshes/Rock.Rock.
  // The class of the object plays no part, so test records can stand for meshes.
  UObject* Tree = NewObject<UTestStreamingRecord>(CreatePackage("/Game/Meshes/Tree"), FName("Tree"));
  // A name put in beforehand shows whether the lookup wrote to the array.
  TArray<FName> Names{FName("Kept")};
  EXPECT_FALSE(MutableSettings().GetGridNamesForObject(Tree, Names));
  EXPECT_EQ(Names, (TArray<FName>{FName("Kept")}));
  EXPECT_TRUE(MutableSettings().GetGridNamesForObject(Rock, Names));
  // Kept is gone and Later is absent: the first match replaced the array and ended the search.
  EXPECT_EQ(Names, (TArray<FName>{FName("Rocks"), FName("Default")}));
  Rock->MarkAsGarbage();
  Tree->MarkAsGarbage();
}

}  // namespace
