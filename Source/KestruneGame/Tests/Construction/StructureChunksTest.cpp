// Records on the server: world-unique ids, chunk budgets and neighbourhoods, the hand-over of
// inline records with their quarantine, and the construction subsystem's registry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Core/Console.h"
#include "Framework/StaticMeshComponent.h"
#include "Object/UObjectGlobals.h"
#include "KestruneGame/Construction/KestruneConstructionSubsystem.h"
#include "KestruneGame/Construction/QD_StructureInstanceSubsystem.h"
#include "KestruneGame/Construction/ScopedLogVerbosity.h"
#include "StructureTestTypes.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

using namespace StructureTest;

namespace {

// Works in a single world without networking. Grids are spawned deferred, records go in through
// Add or through an inline list, and the construction subsystem's registry then tells which chunk
// holds an id, while the instance subsystem counts and fills the chunks.
class StructureChunksTest : public FEngineTestFixture {
 protected:
  UKestruneConstructionSubsystem* Construction() const { return World->GetSubsystem<UKestruneConstructionSubsystem>(); }
  UQD_StructureInstanceSubsystem* Instances() const { return World->GetSubsystem<UQD_StructureInstanceSubsystem>(); }
  AQD_StructureGridActor* SpawnPrimary() {
    FActorSpawnParameters Params;
    Params.bDeferConstruction = true;
    auto* Grid = World->SpawnActor<AStructureTestGrid>(Params);
    Grid->bIsPrimaryGridActor = true;
    Grid->FinishSpawning(FTransform::Identity);
    return Grid;
  }
  // An inline grid with these records, begun play (which hands them over).
  AStructureTestGrid* SpawnInline(const TArray<FStructureRecord>& Records) {
    FActorSpawnParameters Params;
    Params.bDeferConstruction = true;
    auto* Grid = World->SpawnActor<AStructureTestGrid>(Params);
    // The list has to be in place before FinishSpawning, because the hand-over happens when the
    // grid begins play and takes what it finds then.
    Grid->StructureRecords.Items = Records;
    Grid->FinishSpawning(FTransform::Identity);
    return Grid;
  }
  // The grid passed in is only the entry point: the record ends up in a runtime chunk. The result
  // is the new id, or -1 if the add failed.
  FStructureId Add(AQD_StructureGridActor* Grid, const FVector& Location, int32 Parent = -1) {
    return Grid->AddStructureRecord(FloorAsset(), FTransform(FQuat::Identity, Location, FVector::OneVector),
                                    FGameplayTag(), FGuid(), true, false, FStructureId(Parent), FGameplayTag());
  }

  FScopedGridClass GridClass;
};

// The counter belongs to the world and not to a grid: two primaries draw 1, 2 and 3 in turn.
TEST_F(StructureChunksTest, IdsRiseAcrossEveryGridOfTheWorldAndAFailedAddStillSpendsItsId) {
  ASSERT_NE(Construction(), nullptr);
  ASSERT_NE(Instances(), nullptr);
  AQD_StructureGridActor* First = SpawnPrimary();
  AQD_StructureGridActor* Second = SpawnPrimary();
  EXPECT_EQ(Add(First, FVector(0, 0, 0)).Id, 1);
  EXPECT_EQ(Add(Second, FVector(100, 0, 0)).Id, 2);
  EXPECT_EQ(Add(First, FVector(200, 0, 0)).Id, 3);
  {
    // Takes the chunk class away for this block only, so that the next add gets an id and then
    // fails for want of a chunk.
    FScopedGridClass NoClass(nullptr);
    // Far from every chunk: a new one is needed and cannot be made.
    EXPECT_EQ(Add(First, FVector(1e6, 0, 0)).Id, -1);
    EXPECT_TRUE(Log.Contains("Structure Grid actor class was not preloaded; cannot create a chunk."));
  }
  // The failed add has used up 4. Ids may therefore have gaps, and code must not take the largest
  // id for a count.
  EXPECT_EQ(Add(First, FVector(0, 0, 0)).Id, 5);
  // The records of both primaries lie close together and share one chunk, and the failed add left
  // none behind.
  EXPECT_EQ(Instances()->GetNumChunks(), 1);
}

TEST_F(StructureChunksTest, ChunksFillToTheirByteBudgetAndFarRecordsOpenTheirOwn) {
  AQD_StructureGridActor* Primary = SpawnPrimary();
  // 592 fixed bytes plus 4 for each character in the names: 22 in the asset name and 17 in the
  // others give 592 + 4 * 39 = 748.
  EXPECT_EQ(QD::Structure::GetEstimatedBytes(MakeRecord(1, FVector::ZeroVector)), 748);
  // 32 records take 23936 bytes of the 24576 allowed, and a 33rd would make 24684. All lie within
  // 320 units, so only the budget can split them.
  for (int32 I = 0; I < 33; ++I) ASSERT_TRUE(Add(Primary, FVector(I * 10.0, 0, 0)).IsValid());
  const AQD_StructureGridActor* FirstChunk = Construction()->FindRecordGrid(FStructureId(1));
  ASSERT_NE(FirstChunk, nullptr);
  EXPECT_TRUE(FirstChunk->bIsRuntimeChunk);
  EXPECT_EQ(FirstChunk->GetStructureRecordCount(), 32);
  EXPECT_EQ(FirstChunk->GetEstimatedRecordBytes(), 32 * 748);
  EXPECT_NE(Construction()->FindRecordGrid(FStructureId(33)), FirstChunk);
  EXPECT_EQ(Instances()->GetNumChunks(), 2);

  // Farther than 10000 units from every chunk.
  const FStructureId Far = Add(Primary, FVector(0, 20000, 0));
  const AQD_StructureGridActor* FarChunk = Construction()->FindRecordGrid(Far);
  ASSERT_NE(FarChunk, nullptr);
  // A new chunk is placed at the location of the record that opened it.
  EXPECT_EQ(FarChunk->GetActorLocation(), FVector(0, 20000, 0));
  EXPECT_EQ(Instances()->GetNumChunks(), 3);
}

TEST_F(StructureChunksTest, AttachedPiecesJoinTheirParentsChunkThenAChunkItOwns) {
  AQD_StructureGridActor* Primary = SpawnPrimary();
  const FStructureId Root = Add(Primary, FVector::ZeroVector);
  AQD_StructureGridActor* RootChunk = Construction()->FindRecordGrid(Root);
  // The root and these 31 pieces make 32 records, which leaves no room for another.
  for (int32 I = 0; I < 31; ++I) ASSERT_TRUE(Add(Primary, FVector(0, 0, I + 1.0), Root.Id).IsValid());
  EXPECT_EQ(RootChunk->GetStructureRecordCount(), 32);
  const FStructureId Overflow = Add(Primary, FVector(0, 0, 50), Root.Id);
  AQD_StructureGridActor* OverflowChunk = Construction()->FindRecordGrid(Overflow);
  ASSERT_NE(OverflowChunk, RootChunk);
  // The overflow chunk belongs to the root's chunk and takes over its network relevance, so a
  // client does not see one part of a structure without the other.
  EXPECT_EQ(OverflowChunk->GetOwner(), RootChunk);
  EXPECT_TRUE(OverflowChunk->bNetUseOwnerRelevancy);
  // Counts the attached pieces in both chunks, 31 and 1; the root itself is not among them.
  EXPECT_EQ(Construction()->GetAttachedGridRecords(Root).size(), 32u);
  // An attached piece of an attached piece has no root to hang on.
  EXPECT_FALSE(Add(Primary, FVector::ZeroVector, Overflow.Id).IsValid());
}

// Each bad record breaks one rule, so the reason returned can only come from that rule. The same
// records then show that a batch is taken whole or not at all.
TEST_F(StructureChunksTest, ABatchWithOneBadRecordIsRefusedWholeWithItsReason) {
  const UKestruneConstructionSubsystem* Registry = Construction();
  FStructureRecord Oversized = MakeRecord(1, FVector::ZeroVector);
  // 592 + 4 * 5997 = 24580, which is 4 bytes over the budget of 24576.
  Oversized.AssetId.PrimaryAssetName = FName(FString(5980, 'N'));  // 17 characters in the other names: 5997 in all
  FStructureRecord NoAsset = MakeRecord(2, FVector::ZeroVector);
  NoAsset.AssetId = FPrimaryAssetId();
  FStructureRecord BadRotation = MakeRecord(3, FVector::ZeroVector);
  // A rotation has to be a unit quaternion, and this one has length 2.
  BadRotation.Transform.SetRotation(FQuat(0, 0, 0, 2));
  const struct {
    FStructureRecord Record;
    // The ids already taken by earlier records of the batch; it is how a duplicate is recognised.
    TSet<int32> Seen;
    const char* Reason;
  } Cases[] = {
      {MakeRecord(-1, FVector::ZeroVector), {}, "invalid id"},
      {MakeRecord(4, FVector::ZeroVector), {4}, "duplicate id"},
      {BadRotation, {}, "invalid transform"},
      {NoAsset, {}, "invalid asset id"},
      {Oversized, {}, "larger than a chunk budget"},
      {MakeRecord(5, FVector::ZeroVector, 99), {}, "parent is missing or is not a root structure"},
  };
  for (const auto& Case : Cases) {
    const TOptional<FString> Reason = Instances()->ValidateChunkRecord(Case.Record, Case.Seen, {}, Registry, false);
    ASSERT_TRUE(Reason.has_value()) << Case.Reason;
    EXPECT_EQ(*Reason, Case.Reason);
  }
  FStructureRecord Fits = Oversized;
  // One character less gives 592 + 4 * 5996 = 24576. A record that fills the budget exactly is
  // still accepted.
  Fits.AssetId.PrimaryAssetName = FName(FString(5979, 'N'));
  EXPECT_EQ(QD::Structure::GetEstimatedBytes(Fits), 24576);
  EXPECT_FALSE(Instances()->ValidateChunkRecord(Fits, {}, {}, Registry, false).has_value());

  TArray<AQD_StructureGridActor*> Grids;
  // The first record is valid, yet no chunk is made for it: the whole batch has to pass before
  // anything is placed.
  EXPECT_FALSE(Instances()->AllocateRecordsToChunks({MakeRecord(10, FVector::ZeroVector), Oversized}, nullptr, Grids, false));
  EXPECT_TRUE(Grids.empty());
  EXPECT_EQ(Instances()->GetNumChunks(), 0);
}

// Record 2 is accepted although it is listed before its parent, because roots are placed first.
// The second record 1 is a duplicate, and record 3 names a parent, 40, that exists neither in the
// batch nor in the registry.
TEST_F(StructureChunksTest, InlineRecordsAreHandedOverRootsFirstAndDuplicatesQuarantinedOnce) {
  // Listed child first; a duplicate id; a child whose parent is not in the batch.
  AStructureTestGrid* Grid = SpawnInline({MakeRecord(2, FVector(0, 0, 100), 1), MakeRecord(1, FVector::ZeroVector),
                                          MakeRecord(1, FVector(50, 0, 0)), MakeRecord(3, FVector::ZeroVector, 40)});
  EXPECT_TRUE(Grid->AreInlineRecordsHandedOver());
  // The inline list is emptied, as the chunks and the quarantine now hold its records between
  // them.
  EXPECT_EQ(Grid->GetStructureRecordCount(), 0);
  ASSERT_NE(Construction()->FindRecordGrid(FStructureId(1)), nullptr);
  ASSERT_NE(Construction()->FindRecordGrid(FStructureId(2)), nullptr);
  // The chunk remembers the grid its records came from. That link is how they are found again for
  // a save.
  EXPECT_EQ(Construction()->FindRecordGrid(FStructureId(1))->ChunkSaveOwner.Get(), Grid);
  const FString Name = Grid->GetName();
  EXPECT_TRUE(Log.Contains("Quarantining inline structure record 1 (Structure:WoodenFloorPlankTile01) on " + Name +
                           ": duplicate id."));
  EXPECT_TRUE(Log.Contains("Quarantining inline structure record 3 (Structure:WoodenFloorPlankTile01) on " + Name +
                           ": parent is missing or is not a root structure."));
  ASSERT_EQ(Grid->QuarantinedInlineRecords.size(), 2u);

  // Gathered for a save and handed over again (as after a load): the quarantine holds each once.
  Grid->PrepareLegacyRecordsForSave();
  // Only the two accepted records come back from the chunk; the quarantined ones stay in their own
  // list.
  EXPECT_EQ(Grid->GetStructureRecordCount(), 2);
  // Puts the duplicate back beside the gathered records, so the next hand-over meets the same bad
  // record again.
  Grid->StructureRecords.Items.push_back(MakeRecord(1, FVector(50, 0, 0)));
  Grid->MarkAllRecordsDirty();
  EXPECT_EQ(Grid->QuarantinedInlineRecords.size(), 2u);
  // The second hand-over must not leave the old chunk standing next to a new one, or records 1 and
  // 2 would exist twice.
  EXPECT_EQ(Instances()->GetChunksOfSaveOwner(Grid).size(), 1u);
  EXPECT_EQ(Instances()->GetChunksOfSaveOwner(Grid)[0]->GetStructureRecordCount(), 2);
}

TEST_F(StructureChunksTest, RemovingARecordAnnouncesItAndFreesItsId) {
  AQD_StructureGridActor* Primary = SpawnPrimary();
  const FStructureId Id = Add(Primary, FVector::ZeroVector);
  auto* Chunk = Cast<AStructureTestGrid>(Construction()->FindRecordGrid(Id));
  ASSERT_NE(Chunk, nullptr);
  // An unknown id returns false and raises nothing, as the event list below confirms.
  EXPECT_FALSE(Chunk->RemoveStructureRecord(FStructureId(77)));
  EXPECT_TRUE(Chunk->RemoveStructureRecord(Id));
  EXPECT_THAT(Chunk->Events, ::testing::ElementsAre("+1", "-1"));
  EXPECT_EQ(Construction()->FindRecordGrid(Id), nullptr);
  // A chunk whose records were all removed stays.
  EXPECT_EQ(Instances()->GetNumChunks(), 1);
  Chunk->Destroy();
  // The count is read a frame after Destroy, so the test does not require the chunk to leave it at
  // once.
  TickFrames(1);
  EXPECT_EQ(Instances()->GetNumChunks(), 0);
}

TEST_F(StructureChunksTest, AuthoredRecordsTakeIdsPastTheLargestAndMoveOutOfTheWayOfRunTimeIds) {
  FActorSpawnParameters Params;
  Params.bDeferConstruction = true;
  auto* Grid = World->SpawnActor<AStructureTestGrid>(Params);
  // Authored before play, so that the grid holds them at BeginPlay.
  EXPECT_EQ(Grid->AuthorRecord(FloorAsset(), FTransform::Identity, {}, {}, FStructureId(), {}).Id, 1);
  // With the id changed by hand to 7, the next authored record must get 8. Numbering by the count
  // of records would give 2.
  Grid->StructureRecords.Items[0].StructureId = FStructureId(7);
  EXPECT_EQ(Grid->AuthorRecord(FloorAsset(), FTransform::Identity, {}, {}, FStructureId(7), {}).Id, 8);
  EXPECT_EQ(Grid->GetEstimatedRecordBytes(), 2 * 748);
  Construction()->EnsureStructureIdAtLeast(FStructureId(10));
  // The counter only moves up: after 10, a request for 3 changes nothing, and the next id is 11.
  Construction()->EnsureStructureIdAtLeast(FStructureId(3));
  Grid->ReassignAuthoredRecordIds();
  EXPECT_EQ(Grid->StructureRecords.Items[0].StructureId.Id, 11);
  EXPECT_EQ(Grid->StructureRecords.Items[1].StructureId.Id, 12);
  // The child's parent link was 7 and has to follow the root to 11; otherwise reassigning the ids
  // would orphan it.
  EXPECT_EQ(Grid->StructureRecords.Items[1].ParentStructureId.Id, 11);
  FStructureRecord Empty;
  Empty.AssetId = FPrimaryAssetId();
  // Even a record without an asset is charged for 16 characters of names, 656 bytes in all.
  EXPECT_EQ(QD::Structure::GetEstimatedBytes(Empty), 592 + 4 * 16);
  // This grid never finished spawning, so it never began play and its records were not handed
  // over.
  Grid->Destroy();
}

TEST_F(StructureChunksTest, SupportVisualsShowForOneSecondAndWriteOnlyWhatChanged) {
  AQD_StructureGridActor* Primary = SpawnPrimary();
  const FStructureId Root = Add(Primary, FVector::ZeroVector);
  const FStructureId Part = Add(Primary, FVector(0, 0, 100), Root.Id);
  auto* Chunk = Cast<AStructureTestGrid>(Construction()->FindRecordGrid(Root));
  Chunk->Events.clear();
  Chunk->PublishStructureSupportVisual(Root, 0.5f);
  // The same value again within the second raises no event, so "~1" appears only once.
  Chunk->PublishStructureSupportVisual(Root, 0.5f);
  Chunk->PublishStructureSupportVisual(Part, 0.9f);  // a part copies its root
  EXPECT_THAT(Chunk->Events, ::testing::ElementsAre("~1", "~2"));
  float Support = 0.f, Start = 0.f;
  ASSERT_TRUE(Chunk->GetActiveStructureSupportVisual(Part, Support, Start));
  // The part shows the 0.5 of its root, not the 0.9 that was published for it.
  EXPECT_FLOAT_EQ(Support, 0.5f);
  // Just past the one second for which a support stays visible.
  AdvanceSeconds(1.01);
  EXPECT_FALSE(Chunk->GetActiveStructureSupportVisual(Part, Support, Start));

  auto* Mesh = NewObject<UInstancedStaticMeshComponent>(Chunk);
  Mesh->SetNumCustomDataFloats(32);
  Mesh->AddInstance(FTransform::Identity);
  // Filling the row with 7 makes any slot that is written without need stand out; slot 10 is
  // checked for it below.
  for (int32 I = 0; I < 32; ++I) Mesh->SetCustomDataValue(0, I, 7.f);
  const int32 DirtyBefore = Mesh->RenderStateDirtyCount;
  // The arguments land in slots 11, 30 and 29 in that order, and the flag goes to slot 31 as 0 or
  // 1.
  Chunk->WriteStructureInstanceVisuals(Mesh, 0, 1.f, 0.5f, 3.f, false);
  // Several slots change, but the render state is marked dirty only once for the whole call.
  EXPECT_EQ(Mesh->RenderStateDirtyCount, DirtyBefore + 1);
  Chunk->WriteStructureInstanceVisuals(Mesh, 0, 1.f, 0.5f, 3.f, false);
  EXPECT_EQ(Mesh->RenderStateDirtyCount, DirtyBefore + 1) << "nothing changed";
  // The custom data of all instances lies in one array. This pointer serves as the row of instance
  // 0 because that row comes first.
  const float* Row = Mesh->PerInstanceSMCustomData.data();
  EXPECT_EQ(Row[11], 1.f);
  EXPECT_EQ(Row[29], 3.f);
  EXPECT_EQ(Row[30], 0.5f);
  EXPECT_EQ(Row[31], 0.f);
  EXPECT_EQ(Row[10], 7.f);
  // Only instance 0 exists, so index 1 has to be ignored without writing past the end of the
  // array.
  Chunk->WriteStructureInstanceVisuals(Mesh, 1, 1.f, 0.5f, 3.f, true);  // no such instance
  EXPECT_EQ(Mesh->RenderStateDirtyCount, DirtyBefore + 1);
}

TEST_F(StructureChunksTest, AMeshLayerIsMadeOncePerMeshAndItsMaterialsOnlyBeforeTheFirstInstance) {
  AQD_StructureGridActor* Grid = SpawnPrimary();
  auto* Mesh = NewObject<UStaticMesh>(GetTransientPackage(), UStaticMesh::StaticClass(), FName("SM_TestWall"));
  auto* Material = NewObject<UMaterialInterface>(Mesh);
  // A material qualifies by having this parameter at all. Its default of 0 lets the test see that
  // the instances switch it to 1.
  Material->ScalarParameterDefaults[FName("QD_StructureInstanceVisualsV1")] = 0.f;
  Mesh->StaticMaterials.push_back({Material, FName("Wood")});
  Mesh->StaticMaterials.push_back({Material, FName("Trim")});

  UInstancedStaticMeshComponent* Layer = Grid->CreateStructureMeshLayerComponent(Mesh);
  ASSERT_NE(Layer, nullptr);
  // rfind with position 0 is a prefix test: only the start of the name is fixed here.
  EXPECT_EQ(Layer->GetName().rfind("StructureMesh_2F", 0), 0u) << Layer->GetName();
  EXPECT_EQ(Layer->GetAttachParent(), Grid->GetRootComponent());
  EXPECT_TRUE(Layer->IsRegistered());
  // A second request returns null and not the existing layer, so callers have to keep the first
  // result.
  EXPECT_EQ(Grid->CreateStructureMeshLayerComponent(Mesh), nullptr) << "one layer per mesh";

  Layer->SetStaticMesh(Mesh);
  Layer->SetNumCustomDataFloats(40);
  ASSERT_TRUE(Grid->InitializeStructureInstanceMaterials(Layer));
  EXPECT_EQ(Layer->GetNumCustomDataFloats(), 40) << "a larger count is kept";
  // Each slot gets its own dynamic instance, even though both slots share one parent material.
  for (int32 Slot = 0; Slot < 2; ++Slot) {
    auto* Instance = Cast<UMaterialInstanceDynamic>(Layer->GetMaterial(Slot));
    ASSERT_NE(Instance, nullptr);
    EXPECT_EQ(Instance->GetParentMaterial(), Material);
    EXPECT_EQ(Instance->GetScalarParameterValue(FName("QD_StructureInstanceVisualsV1")), 1.f);
  }

  // A component that already draws an instance, or a material without the switch, is refused.
  UInstancedStaticMeshComponent* Other = NewObject<UInstancedStaticMeshComponent>(Grid);
  Other->SetStaticMesh(Mesh);
  Other->AddInstance(FTransform::Identity);
  EXPECT_FALSE(Grid->InitializeStructureInstanceMaterials(Other));
  // A refused component is left as it was, with neither a material override nor custom data
  // floats.
  EXPECT_EQ(Other->GetMaterial(0), nullptr);
  EXPECT_EQ(Other->GetNumCustomDataFloats(), 0);
  auto* Plain = NewObject<UMaterialInterface>(Mesh);
  Plain->ScalarParameterDefaults[FName("Roughness")] = 0.5f;
  UInstancedStaticMeshComponent* Unlit = NewObject<UInstancedStaticMeshComponent>(Grid);
  Unlit->SetStaticMesh(Mesh);
  // Only slot 1 gets the unsuitable material. Slot 0 would pass, so its missing override below
  // shows that every slot is checked before any is changed.
  Unlit->SetMaterial(1, Plain);
  EXPECT_FALSE(Grid->InitializeStructureInstanceMaterials(Unlit));
  EXPECT_EQ(Unlit->GetMaterial(0), nullptr);
}

TEST(ScopedLogVerbosity, RaisesTheLogFloorForItsLifeAndPutsThePreviousOneBack) {
  IConsoleVariable* Floor = IConsoleManager::Get().FindConsoleVariable("con.MinLogVerbosity");
  ASSERT_NE(Floor, nullptr);
  const FString Before = Floor->GetString();
  // A known value that differs from the 5 expected inside the block, so both the raise and the
  // return can be seen.
  Floor->Set("2");
  {
    FScopedLogVerbosity Verbose;
    EXPECT_EQ(Floor->GetInt(), 5);
  }
  EXPECT_EQ(Floor->GetString(), "2");
  // The variable is shared by the whole process, so the value found at the start is put back for
  // other tests.
  Floor->Set(Before);
}

TEST(KestruneConstructionSubsystem, SwitchesReadTheirConsoleVariables) {
  IConsoleVariable* Stability = IConsoleManager::Get().FindConsoleVariable("building.DebugDrawStability");
  IConsoleVariable* Threshold = IConsoleManager::Get().FindConsoleVariable("ks.Construction.SlowOperationThresholdMs");
  ASSERT_NE(Stability, nullptr);
  ASSERT_NE(Threshold, nullptr);
  const struct {
    const char* Value;
    bool bGraph;
    bool bHovered;
  } Cases[] = {{"0", false, false}, {"1", true, false}, {"2", false, true}, {"3", false, false}};
  // The value is compared as a number and not read as bits: 3 turns both drawings off, where a
  // mask would turn both on.
  for (const auto& Case : Cases) {
    Stability->Set(Case.Value, ECVF_SetByConsole);
    EXPECT_EQ(UKestruneConstructionSubsystem::IsDebugDrawingStabilityEnabled(), Case.bGraph) << Case.Value;
    EXPECT_EQ(UKestruneConstructionSubsystem::IsDebugDrawingHoveredStabilityEnabled(), Case.bHovered) << Case.Value;
  }
  Stability->ResetToDefault();
  EXPECT_TRUE(UKestruneConstructionSubsystem::IsUsingInstancedStructures());
  // The variable holds milliseconds and the getter returns seconds: the default of 16 becomes
  // 0.016.
  EXPECT_DOUBLE_EQ(UKestruneConstructionSubsystem::GetSlowOperationThresholdSeconds(), 16.0 * 0.001);
  Threshold->Set("-5", ECVF_SetByConsole);
  // A negative threshold is clamped to zero, so callers never compare with a negative duration.
  EXPECT_DOUBLE_EQ(UKestruneConstructionSubsystem::GetSlowOperationThresholdSeconds(), 0.0);
  Threshold->ResetToDefault();
  // Without a level the result is an invalid box, so callers have to test IsValid before using the
  // bounds.
  EXPECT_FALSE(UKestruneConstructionSubsystem::GetLevelCollisionBounds(nullptr).IsValid);
}

}  // namespace
