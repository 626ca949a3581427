// Player structures through a world save and load, with a client watching: what stands again,
// what a damaged record becomes, and that the next save still holds every good structure.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "Framework/AssetManager.h"
#include "KestruneGame/Construction/KestruneConstructionSubsystem.h"
#include "KestruneGame/Construction/QD_StructureAsset.h"
#include "KestruneGame/Construction/QD_PlaceableStructureActor.h"
#include "KestruneGame/Construction/QD_StructureInstanceSubsystem.h"
#include "KestruneGame/Construction/QD_StructureSaveLoadHandlers.h"
#include "KestruneGame/Save/QD_GameSaveLoadObject.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SaveSettings.h"
#include "QD_SaveSubsystem.h"
#include "StructureTestTypes.h"
#include "Testing/NetTestFixture.h"
#include "Testing/TemporaryDirectory.h"
#include "Tags/NativeGameplayTag.h"
#include "World/ActorIterator.h"
#include "World/SceneComponent.h"
#include "World/World.h"

using namespace StructureTest;

namespace {

UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Placeable_Door, "TestPlaceable.Door")

// A placed piece as a script would make it: a root to stand on and tags of its own.
class APlaceableSaveTestStructure : public AQD_PlaceableStructureActor {
  QD_CLASS(APlaceableSaveTestStructure, AQD_PlaceableStructureActor)
 public:
  APlaceableSaveTestStructure() {
    // An actor's location and rotation live in its root component, so without one the placement
    // would have nowhere to be stored.
    SetRootComponent(CreateDefaultSubobject<USceneComponent>(FName("Root")));
    AssetTags.AddTag(TAG_Placeable_Door);
  }
};

}  // namespace

// The unnamed namespace is closed for this macro and reopened after it. The class name still
// resolves here, because members of an unnamed namespace are visible in the enclosing scope.
QD_IMPLEMENT_CLASS(APlaceableSaveTestStructure, KestruneGameTests) {}

namespace {

// Every player record of the world's chunks, by asset name.
TArray<FString> StandingAssets(UWorld* World) {
  TArray<FString> Names;
  for (TActorIterator<AQD_StructureGridActor> It(World); It; ++It) {
    // Records held by a grid that is not a runtime chunk are left out, so the result describes
    // pieces raised into chunks.
    if (!It->bIsRuntimeChunk) continue;
    for (const FStructureRecord& Record : It->StructureRecords.Items) {
      Names.push_back(Record.AssetId.PrimaryAssetName.ToString());
    }
  }
  // Sorting removes the dependence on actor iteration order, and repeated names are kept, so a
  // piece raised twice makes the list longer.
  std::sort(Names.begin(), Names.end());
  return Names;
}

// Every record standing in the world's chunks as "<asset> <x> <y> <z>", sorted.
TArray<FString> StandingPieces(UWorld* World) {
  TArray<FString> Pieces;
  for (TActorIterator<AQD_StructureGridActor> It(World); It; ++It) {
    if (!It->bIsRuntimeChunk) continue;
    for (const FStructureRecord& Record : It->StructureRecords.Items) {
      const FVector L = Record.Transform.GetLocation();
      // Rounding to whole units hides tiny differences from saving or replication: 99.9996 and 100
      // both print as 100. This lets server, client and earlier sessions be compared as text.
      Pieces.push_back(FString::Printf("%s %ld %ld %ld", *Record.AssetId.PrimaryAssetName.ToString(), std::lround(L.X),
                                       std::lround(L.Y), std::lround(L.Z)));
    }
  }
  std::sort(Pieces.begin(), Pieces.end());
  return Pieces;
}

// The record events of the world's chunks that start with Sign ("+" added, "-" removed).
int32 CountChunkEvents(UWorld* World, char Sign) {
  int32 Count = 0;
  for (TActorIterator<AStructureTestGrid> It(World); It; ++It) {
    // The empty check comes first because Event[0] is read right after it; each comparison adds 0
    // or 1.
    for (const FString& Event : It->Events) Count += !Event.empty() && Event[0] == Sign;
  }
  return Count;
}

// Each StartNet call is a new session with fresh worlds, while the save directory and templates
// belong to the fixture and carry over. A test therefore saves in one session, starts another and
// loads there.
class StructureSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both templates get three floor pieces at X = 0, 100 and 200. StartNet uses the first for
    // CampGrid and the second for RuinGrid.
    for (const char* Name : {"SaveCamp", "SaveRuin"}) {
      auto* Asset = Cast<UQD_StructureAsset>(FDataAssetLoader::LoadAssetFromText(
          FString("/Game/Construction/Tests/") + Name + "." + Name, R"({"Class": "/Script/KestruneGame.QD_StructureAsset"})"));
      for (int32 I = 0; I < 3; ++I) Asset->Records.push_back(MakeRecord(I + 1, FVector(I * 100.0, 0, 0)));
      Asset->TemplateVersion = 1;
      Asset->LocalBounds = FBox(FVector(-50.0), FVector(300, 50, 50));
      Asset->AddToRoot();
      Templates.push_back(Asset);
    }
    // Created once per test and not per session, so a later session finds what an earlier one
    // wrote.
    SavedDir = std::make_unique<FScopedTemporarySavedDir>();
    UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
    // The settings object is shared by the process, so leftovers are dropped before the three
    // class and handler pairs are added.
    Settings->ClassesToSave.clear();
    FSaveLoadHandlerInfo Subsystem;
    Subsystem.Class = TSoftClassPtr<UObject>(UQD_StructureInstanceSubsystem::StaticClass());
    Subsystem.Handler = TSoftClassPtr<UQD_SaveLoadHandler>(UQD_StructureInstanceSubsystem_SaveLoadHandler::StaticClass());
    Settings->ClassesToSave.insert(Subsystem);
    FSaveLoadHandlerInfo Grids;
    Grids.Class = TSoftClassPtr<UObject>(AQD_StructureGridActor::StaticClass());
    Grids.Handler = TSoftClassPtr<UQD_SaveLoadHandler>(UQD_StructureGridActor_SaveLoadHandler::StaticClass());
    Settings->ClassesToSave.insert(Grids);
    FSaveLoadHandlerInfo Placeables;
    Placeables.Class = TSoftClassPtr<UObject>(AQD_PlaceableStructureActor::StaticClass());
    Placeables.Handler = TSoftClassPtr<UQD_SaveLoadHandler>(UQD_PlaceableStructure_SaveLoadHandler::StaticClass());
    Settings->ClassesToSave.insert(Placeables);
    // Has to follow the last insert, so that the cache is built from the complete set.
    Settings->RebuildHandlerCache();
  }
  void TearDown() override {
    // The save object is released first and the worlds go next, while the handler settings and the
    // save directory still exist. The templates come last because the camp grids refer to them.
    UQD_SaveSubsystem::Get()->SetOutermostSaveObject(nullptr);
    Net.reset();
    UQD_SaveSettings::Get()->ClassesToSave.clear();
    UQD_SaveSettings::Get()->RebuildHandlerCache();
    SavedDir.reset();
    for (UQD_StructureAsset* Asset : Templates) {
      Asset->RemoveFromRoot();
      Asset->MarkAsGarbage();
    }
  }
  void StartNet() {
    // The old session is destroyed before the new one is built, so two sessions never run side by
    // side.
    Net.reset();
    // The callback fills the worlds as they are created and reads bWithCamps at that moment, so a
    // test must set the flag before calling StartNet.
    Net = std::make_unique<FNetTestFixture>(FNetTestOptions{.NumClients = 1, .SpawnLevelActors = [this](UWorld& World) {
      FActorSpawnParameters Params;
      Params.Name = FName("PrimaryGrid");
      Params.bPlacedInLevel = true;
      // Construction is deferred so that the properties set below are in place before
      // FinishSpawning lets the actor begin its life.
      Params.bDeferConstruction = true;
      auto* Grid = World.SpawnActor<AStructureTestGrid>(Params);
      Grid->bIsPrimaryGridActor = true;
      Grid->FinishSpawning(FTransform::Identity);
      if (!bWithCamps) return;
      // Two template placements of the level, as the map places its camp, in a world whose
      // start-up restores the save as the world-creation tasks do.
      RegisterDefinitions();
      // Startup is opened before the camps are spawned, so their templates wait for the restore
      // instead of being raised at once. Client worlds skip this and receive their pieces by
      // replication.
      if (!World.IsNetMode(NM_Client)) UQD_RestoreBarrierSubsystem::Get(&World)->BeginStartup();
      for (int32 I = 0; I < 2; ++I) {
        FActorSpawnParameters CampParams;
        // The names stay the same in every session. The test finds the ruin by its name and later
        // looks up its saved instance with the id taken in the first session.
        CampParams.Name = FName(I == 0 ? "CampGrid" : "RuinGrid");
        CampParams.bPlacedInLevel = true;
        CampParams.bDeferConstruction = true;
        auto* Camp = World.SpawnActor<AStructureTestGrid>(CampParams);
        Camp->Template = TSoftObjectPtr<UQD_StructureAsset>(Templates[I]);
        Camp->bInitializeTemplateAtBeginPlay = true;
        // The camp stands at Y = 2000 and the ruin at Y = 4000, so equal pieces of the two never
        // share a position.
        Camp->FinishSpawning(FTransform(FQuat::Identity, FVector(0, 2000.0 * (I + 1), 0), FVector::OneVector));
      }
    }});
    ASSERT_TRUE(Net->Start());
  }
  // Templates name their pieces' definitions, which the engine's asset manager must know.
  static void RegisterDefinitions() {
    // Runs again for further worlds and sessions, hence the check before creating the manager.
    if (!UAssetManager::IsInitialized()) UAssetManager::CreateEngineAssetManager();
    UAssetManager::Get().AddDynamicAsset(FloorAsset(), FSoftObjectPath("/Game/Construction/Definitions/SD_Floor.SD_Floor"));
    FPrimaryAssetRules Rules;
    Rules.CookRule = EPrimaryAssetCookRule::AlwaysCook;
    UAssetManager::Get().SetPrimaryAssetRules("Structure", Rules);
  }
  // Plays the part of the world-creation tasks: both marks are set before the barrier is asked to
  // finish. A test that loads a save must do so before calling this.
  void FinishStartup() {
    UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(Server());
    Barrier->MarkPersistentStateRestored();
    Barrier->MarkGeneratedGeometryReady();
    ASSERT_TRUE(Barrier->TryFinishStartup());
    Net->Tick(2);
  }
  UWorld* Server() const { return Net->GetServerWorld(); }
  // Returns the first grid flagged as primary, or null if there is none. Build uses the result
  // unchecked and so depends on StartNet having run.
  AQD_StructureGridActor* Primary() const {
    for (TActorIterator<AQD_StructureGridActor> It(Server()); It; ++It) {
      if (It->bIsPrimaryGridActor) return *It;
    }
    return nullptr;
  }
  // A Parent of -1 stands for a piece without a parent. The returned id can be passed as the
  // parent of the next piece.
  FStructureId Build(const char* Asset, const FVector& Location, int32 Parent = -1) {
    return Primary()->AddStructureRecord(FPrimaryAssetId("Structure", Asset),
                                         FTransform(FQuat::Identity, Location, FVector::OneVector), {}, {}, true, false,
                                         FStructureId(Parent), {});
  }
  UQD_GameSaveLoadObject* Save() {
    auto* Object = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
    Object->Initialize(Server(), "W", nullptr, FString());
    Object->Save();
    // Saving continues in the background after the call returns. Waiting for both the object's
    // future and the subsystem's pending count keeps a test from reading files or ending the
    // session too early.
    Net->TickUntilBackgroundDone(
        [&] { return Object->GetLastSaveFuture().IsReady() && UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0; },
        120.0, 0.f);
    return Object;
  }
  bool Load() {
    auto* Object = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
    // The world name must match the one used in Save, otherwise the load would look for a
    // different save.
    Object->Initialize(Server(), "W", nullptr, FString());
    Object->Load();
    return Object->DidLoadSucceed();
  }
  // The saved document that holds Text, and its contents.
  std::filesystem::path FindSaved(const std::string& Text, std::string& OutContents) const {
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(std::string(SavedDir->GetPath())))) {
      if (!Entry.is_regular_file()) continue;
      std::ifstream In(Entry.path());
      std::stringstream Buffer;
      Buffer << In.rdbuf();
      // The first file containing the text wins. Without a match the result is an empty path and
      // OutContents is left as it was.
      if (Buffer.str().find(Text) != std::string::npos) {
        OutContents = Buffer.str();
        return Entry.path();
      }
    }
    return {};
  }

  FScopedGridClass GridClass;
  TArray<UQD_StructureAsset*> Templates;
  bool bWithCamps = false;
  std::unique_ptr<FScopedTemporarySavedDir> SavedDir;
  // Declared after SavedDir, so it is also destroyed before it if the fixture goes away without
  // TearDown having reset it.
  std::unique_ptr<FNetTestFixture> Net;
};

TEST_F(StructureSaveTest, GoodPlayerStructuresStandAgainAndADamagedOneIsQuarantinedNotLost) {
  StartNet();
  const FStructureId Floor = Build("SD_Floor", FVector(0, 0, 0));
  // The wall names the floor as its parent, which lets the test check later that the link survives
  // renumbering.
  ASSERT_TRUE(Build("SD_Wall", FVector(0, 0, 100), Floor.Id).IsValid());
  ASSERT_TRUE(Build("SD_Damaged", FVector(400, 0, 0)).IsValid());
  ASSERT_TRUE(Save()->DidSaveSucceed());

  // Damage the third record in the saved document: its definition loses its name.
  std::string Contents;
  const std::filesystem::path File = FindSaved("SD_Damaged", Contents);
  // The message is built only on failure and shows the first 3000 characters of a saved document
  // containing a brace, so the log reveals what was written.
  ASSERT_FALSE(File.empty()) << [&] {
    std::string All;
    FindSaved("{", All);
    return All.substr(0, 3000);
  }();
  // Searching with the quotes matches the complete JSON value. Its 12 characters become an empty
  // pair of quotes, so the document still parses and just the definition name is gone.
  const std::size_t At = Contents.find("\"SD_Damaged\"");
  Contents.replace(At, std::string("\"SD_Damaged\"").size(), "\"\"");
  // The temporary stream truncates the file and closes it at the end of the statement, so the
  // damaged document is complete before the next session reads it.
  std::ofstream(File) << Contents;
  (void)0;

  StartNet();
  ASSERT_TRUE(Load());
  EXPECT_EQ(StandingAssets(Server()), (TArray<FString>{"SD_Floor", "SD_Wall"}));
  auto* Instances = Server()->GetSubsystem<UQD_StructureInstanceSubsystem>();
  ASSERT_EQ(Instances->QuarantinedPlayerRecords.size(), 1u);
  // The damaged record no longer has a name, so its position identifies it.
  EXPECT_EQ(Instances->QuarantinedPlayerRecords[0].Transform.GetLocation(), FVector(400, 0, 0));
  // The wall still hangs on the floor under their new ids, on the client as well.
  FStructureRecord Wall;
  // The ids were renumbered by the restore, so the wall is found by its asset name and its parent
  // is then looked up through the new id.
  for (TActorIterator<AQD_StructureGridActor> It(Server()); It; ++It) {
    for (const FStructureRecord& Record : It->StructureRecords.Items) {
      if (Record.AssetId.PrimaryAssetName == FName("SD_Wall")) Wall = Record;
    }
  }
  FStructureRecord WallParent;
  ASSERT_TRUE(Server()->GetSubsystem<UKestruneConstructionSubsystem>()->FindGridRecord(Wall.ParentStructureId, WallParent));
  EXPECT_EQ(WallParent.AssetId.PrimaryAssetName, FName("SD_Floor"));
  // Replication takes some ticks, so the client is polled instead of being checked at once.
  ASSERT_TRUE(Net->TickUntil([&] { return StandingAssets(Net->GetClientWorld(0)).size() == 2; }, 60));

  // The next save keeps both good structures and the quarantined one.
  ASSERT_TRUE(Save()->DidSaveSucceed());
  // A third session reads what the second one saved, which shows that quarantine outlasts a
  // further save and not just the first load.
  StartNet();
  ASSERT_TRUE(Load());
  EXPECT_EQ(StandingAssets(Server()), (TArray<FString>{"SD_Floor", "SD_Wall"}));
  EXPECT_EQ(Server()->GetSubsystem<UQD_StructureInstanceSubsystem>()->QuarantinedPlayerRecords.size(), 1u);
}

TEST_F(StructureSaveTest, ALoadedWorldRaisesEachTemplateOnceFromItsSaveOrItsTemplate) {
  bWithCamps = true;
  StartNet();
  // Nothing is loaded in this first session, so both placements are raised from their templates:
  // two instances of three pieces, six in total.
  FinishStartup();
  auto* Instances = Server()->GetSubsystem<UQD_StructureInstanceSubsystem>();
  ASSERT_EQ(Instances->LiveInstances.size(), 2u);
  // The ruin loses its middle piece in play and is saved; the camp stays as its template made it.
  FGuid RuinId;
  for (TActorIterator<AQD_StructureGridActor> It(Server()); It; ++It) {
    if (It->GetName() == "RuinGrid") RuinId = It->TemplateInstanceId;
  }
  ASSERT_TRUE(RuinId.IsValid());
  FStructureId Middle;
  for (TActorIterator<AQD_StructureGridActor> It(Server()); It; ++It) {
    for (const FStructureRecord& Record : It->StructureRecords.Items) {
      // Comparing with exactly 100.0 works because the ruin is placed at X = 0 and whole numbers
      // of this size are exact in floating point.
      if (Record.InstanceId == RuinId && Record.Transform.GetLocation().X == 100.0) Middle = Record.StructureId;
    }
  }
  ASSERT_TRUE(Server()->GetSubsystem<UKestruneConstructionSubsystem>()->FindRecordGrid(Middle)->RemoveStructureRecord(Middle));
  const TArray<FString> Played = StandingPieces(Server());
  // Six pieces minus the removed one.
  ASSERT_EQ(Played.size(), 5u);
  ASSERT_TRUE(Save()->DidSaveSucceed());
  // A copy, not a reference: the next StartNet destroys this world together with its subsystem.
  const TArray<FStructureRecord> SavedRuin = Instances->Instances.at(RuinId).Records;

  // The next session: nothing stands until its save is restored, and then each piece once.
  StartNet();
  // Ticking gives the camps a chance to raise their pieces too early; the open barrier must hold
  // them back.
  Net->Tick(2);
  EXPECT_TRUE(StandingPieces(Server()).empty());
  ASSERT_TRUE(Load());
  // Has to come after Load, since it reports the persistent state as restored and so releases the
  // templates.
  FinishStartup();
  EXPECT_EQ(StandingPieces(Server()), Played);
  // Three additions come from the camp's template and two from the ruin's saved records. Raising
  // the ruin from its template first would add three more and then need removals.
  EXPECT_EQ(CountChunkEvents(Server(), '+'), 5);
  EXPECT_EQ(CountChunkEvents(Server(), '-'), 0) << "nothing was raised to be torn down again";
  ASSERT_TRUE(Net->TickUntil([&] { return StandingPieces(Net->GetClientWorld(0)) == Played; }, 60));
  EXPECT_EQ(CountChunkEvents(Net->GetClientWorld(0), '-'), 0);

  // Saved again, the ruin's snapshot holds the same pieces where they were.
  ASSERT_TRUE(Save()->DidSaveSucceed());
  // Fetched again because the earlier pointer belonged to the first session's world.
  Instances = Server()->GetSubsystem<UQD_StructureInstanceSubsystem>();
  // The camp was never modified, so the ruin is the single instance kept.
  EXPECT_EQ(Instances->Instances.size(), 1u);
  const TArray<FStructureRecord>& Resaved = Instances->Instances.at(RuinId).Records;
  ASSERT_EQ(Resaved.size(), SavedRuin.size());
  // Comparing index by index also requires the order of the records to survive, and the compound
  // ids must be the saved ones, not fresh ones.
  for (std::size_t I = 0; I < Resaved.size(); ++I) {
    EXPECT_EQ(Resaved[I].Transform.GetLocation(), SavedRuin[I].Transform.GetLocation());
    EXPECT_EQ(Resaved[I].CompoundId, SavedRuin[I].CompoundId);
  }
}

TEST_F(StructureSaveTest, APlacedPieceComesBackWhereItStoodWithItsIdTagsAndSocketStates) {
  StartNet();
  // A quarter turn and an off-origin position with a negative coordinate make a transform that
  // fell back to its defaults, or lost a sign, show up.
  const FTransform Where(FRotator(0, 90, 0).Quaternion(), FVector(300, -200, 50), FVector::OneVector);
  auto* Piece = Cast<APlaceableSaveTestStructure>(Server()->SpawnActor(APlaceableSaveTestStructure::StaticClass(), &Where));
  ASSERT_TRUE(Piece);
  Piece->AssignStructureId();
  const int32 Id = Piece->GetStructureId().Id;
  ASSERT_GE(Id, 0);
  FMeshSocketStateEntry& Door = Piece->MeshSocketStates.Items.emplace_back();
  Door.SocketName = FName("DoorSocket");
  Door.State.bHasSocketSet = true;
  ASSERT_TRUE(Save()->DidSaveSucceed());

  StartNet();
  ASSERT_TRUE(Load());
  // Collects every match instead of stopping at the first, so a piece that was restored twice
  // would be noticed.
  TArray<APlaceableSaveTestStructure*> Pieces;
  for (TActorIterator<APlaceableSaveTestStructure> It(Server()); It; ++It) Pieces.push_back(*It);
  ASSERT_EQ(Pieces.size(), 1u);
  APlaceableSaveTestStructure* Loaded = Pieces[0];
  EXPECT_EQ(Loaded->GetStructureId().Id, Id);
  // Small tolerances allow for rounding when the transform passes through the save.
  EXPECT_TRUE(Loaded->GetActorLocation().Equals(Where.GetLocation(), 1e-3));
  EXPECT_TRUE(Loaded->GetActorQuat().Equals(Where.GetRotation(), 1e-4));
  EXPECT_TRUE(Loaded->TestHasMatchingGameplayTag(TAG_Placeable_Door));
  // The saved socket states went to the tracker.
  const TArray<FMeshSocketStateEntry> States = Loaded->MeshSocketTracker->GetMeshSocketStates();
  ASSERT_EQ(States.size(), 1u);
  EXPECT_EQ(States[0].SocketName, FName("DoorSocket"));
  EXPECT_TRUE(States[0].State.bHasSocketSet);
  // The states are handed over, not duplicated: once the tracker has them, the actor's own list
  // must be empty.
  EXPECT_TRUE(Loaded->MeshSocketStates.Items.empty());
  // The restored counter hands out no id the piece holds.
  EXPECT_GT(Build("SD_Floor", FVector(0, 0, 0)).Id, Id);
  ASSERT_TRUE(Net->TickUntil([&] {
    // The replica is null until the actor has reached the client, so the pointer is tested before
    // its id is read.
    auto* Replica = Net->FindReplica(0, Loaded);
    return Replica && Replica->GetStructureId().Id == Id;
  }, 60));
}

}  // namespace
