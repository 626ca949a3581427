// Templates: their validation, their realization into chunks, and which instances the flush
// keeps and the restore rebuilds.
#include <cmath>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Framework/AssetManager.h"
#include "KestruneGame/Construction/KestruneConstructionSubsystem.h"
#include "KestruneGame/Construction/QD_StructureAsset.h"
#include "KestruneGame/Construction/QD_StructureInstanceSubsystem.h"
#include "Object/DataAssetLoader.h"
#include "StructureTestTypes.h"
#include "Testing/EngineTestFixture.h"
#include "World/ActorIterator.h"
#include "World/World.h"

using namespace StructureTest;

namespace {

// Plain strings let a whole error list be compared with one EXPECT_EQ, so order, wording and
// surplus entries are checked together.
TArray<FString> Texts(const TArray<FText>& Errors) {
  TArray<FString> Out;
  for (const FText& Error : Errors) Out.push_back(Error.ToString());
  return Out;
}

class StructureInstancesTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    // The asset manager is process-wide and may already exist from an earlier test, so it is
    // created only when absent.
    if (!UAssetManager::IsInitialized()) UAssetManager::CreateEngineAssetManager();
    // Template validation resolves definitions by their asset id. Without this entry the floor
    // pieces would be reported as unresolved, as the "Unresolved" case below shows for an
    // unregistered name.
    UAssetManager::Get().AddDynamicAsset(FloorAsset(), FSoftObjectPath("/Game/Construction/Definitions/SD_Floor.SD_Floor"));
    FPrimaryAssetRules Rules;
    Rules.CookRule = EPrimaryAssetCookRule::AlwaysCook;
    UAssetManager::Get().SetPrimaryAssetRules("Structure", Rules);
  }
  UQD_StructureInstanceSubsystem* Instances() const { return World->GetSubsystem<UQD_StructureInstanceSubsystem>(); }
  UKestruneConstructionSubsystem* Construction() const { return World->GetSubsystem<UKestruneConstructionSubsystem>(); }

  // A valid template of Count floor pieces in a row, at /Game/Construction/Tests/<Name>.
  UQD_StructureAsset* MakeTemplate(const FString& Name, int32 Count) {
    // The text holds nothing but the class, so the fields a valid template needs are filled in
    // below. The path repeats the name as package and object, as in ".../Camp.Camp".
    auto* Asset = Cast<UQD_StructureAsset>(FDataAssetLoader::LoadAssetFromText(
        "/Game/Construction/Tests/" + Name + "." + Name, R"({"Class": "/Script/KestruneGame.QD_StructureAsset"})"));
    // Ids start at 1 and pieces stand 100 units apart: Count 3 gives ids 1, 2, 3 at X = 0, 100,
    // 200.
    for (int32 I = 0; I < Count; ++I) Asset->Records.push_back(MakeRecord(I + 1, FVector(I * 100.0, 0, 0)));
    Asset->TemplateVersion = 1;
    // Count 3 gives X from -50 to 300. With Count 0 the maximum X is 0, still above the minimum,
    // so the box is not inverted.
    Asset->LocalBounds = FBox(FVector(-50.0), FVector(Count * 100.0, 50, 50));
    // Made is no protection from garbage collection, so the root set keeps the asset alive until
    // TearDown releases it.
    Asset->AddToRoot();
    Made.push_back(Asset);
    return Asset;
  }
  void TearDown() override {
    for (UQD_StructureAsset* Asset : Made) {
      Asset->RemoveFromRoot();
      Asset->MarkAsGarbage();
    }
    FEngineTestFixture::TearDown();
  }
  // Counts over every grid actor, whichever chunk holds the record, so an instance raised twice
  // shows up as a higher number.
  int32 CountInstanceRecords(const FGuid& Id) const {
    int32 Count = 0;
    for (TActorIterator<AQD_StructureGridActor> It(World); It; ++It) {
      for (const FStructureRecord& Record : It->StructureRecords.Items) Count += Record.InstanceId == Id;
    }
    return Count;
  }

  // Held for as long as the fixture lives. A test can nest another one with a null class to make
  // chunk creation fail for a while.
  FScopedGridClass GridClass;
  TArray<UQD_StructureAsset*> Made;
};

TEST_F(StructureInstancesTest, ValidationListsEveryProblemWithItsText) {
  // The undamaged template has to pass first; otherwise the failures below would prove nothing
  // about the damage.
  UQD_StructureAsset* Asset = MakeTemplate("Checked", 1);
  TArray<FText> Errors;
  EXPECT_TRUE(Asset->ValidateRecords(Errors));

  // Twelve duplicated pairs, one of them as the negated quaternion.
  UQD_StructureAsset* Pairs = MakeTemplate("Pairs", 0);
  for (int32 I = 0; I < 12; ++I) {
    Pairs->Records.push_back(MakeRecord(2 * I + 1, FVector(I * 1000.0, 0, 0)));
    FStructureRecord Twin = MakeRecord(2 * I + 2, FVector(I * 1000.0, 0, 0.005));
    // A quaternion and its negation describe the same rotation, so comparing components directly
    // would miss this twin.
    if (I == 0) Twin.Transform.SetRotation(FQuat(0, 0, 0, -1));
    Pairs->Records.push_back(Twin);
  }
  Errors.clear();
  EXPECT_FALSE(Pairs->ValidateRecords(Errors));
  // Twelve duplicates give ten detailed lines and one summary for the remaining two, which makes
  // eleven.
  ASSERT_EQ(Errors.size(), 11u);
  EXPECT_EQ(Errors[0].ToString(),
            "Records 1 and 2 duplicate definition Structure:WoodenFloorPlankTile01 art None at X=0.000 Y=0.000 Z=0.005.");
  EXPECT_EQ(Errors[10].ToString(), "2 additional duplicate records omitted.");

  // Each case damages one aspect of a valid two-piece template and lists the complete expected
  // output. An empty list means the change is allowed, as with flag value 1.
  const struct {
    const char* Name;
    std::function<void(UQD_StructureAsset&)> Damage;
    TArray<FString> Expected;
  } Cases[] = {
      {"InfiniteGround", [](UQD_StructureAsset& A) { A.GroundReferenceZ = INFINITY; }, {"Ground Reference Z must be finite."}},
      {"Version0", [](UQD_StructureAsset& A) { A.TemplateVersion = 0; }, {"Missing template version or cached bounds."}},
      {"Flags2", [](UQD_StructureAsset& A) { A.Records[0].Flags = 2; }, {"Unknown record flags."}},
      {"Flags1", [](UQD_StructureAsset& A) { A.Records[0].Flags = 1; }, {}},
      {"Grounded", [](UQD_StructureAsset& A) { A.Records[0].bGrounded = true; },
       {"Template contains invalid transform or runtime instance/grounding state."}},
      {"DuplicateId", [](UQD_StructureAsset& A) { A.Records[1].StructureId = FStructureId(1); },
       {"Invalid or duplicate structure id."}},
      {"Unresolved", [](UQD_StructureAsset& A) { A.Records[0].AssetId = FPrimaryAssetId("Structure", "Nowhere"); },
       {"Unresolved definition: Structure:Nowhere"}},
      {"ChildOfChild",
       [](UQD_StructureAsset& A) {
         // The parent, id 1, is itself a root piece, so that half of the rule holds; the empty
         // socket tag is what gets the record rejected.
         A.Records[1].ParentStructureId = FStructureId(1);
         A.Records[1].SocketTag = FGameplayTag();
       },
       {"Cladding must reference a root piece and a socket."}},
  };
  for (const auto& Case : Cases) {
    // Two records are needed because some cases edit Records[1].
    UQD_StructureAsset* Damaged = MakeTemplate(Case.Name, 2);
    Case.Damage(*Damaged);
    Errors.clear();
    EXPECT_EQ(Damaged->ValidateRecords(Errors), Case.Expected.empty()) << Case.Name;
    EXPECT_EQ(Texts(Errors), Case.Expected) << Case.Name;
  }
}

TEST_F(StructureInstancesTest, RealizingPutsTemplatePiecesIntoChunksOnceWithFreshIds) {
  UQD_StructureAsset* Camp = MakeTemplate("Camp", 3);
  Camp->Records[0].Flags = 1;
  const FGuid Id = FGuid::NewGuid();
  const FTransform At(FQuat::Identity, FVector(5000, 0, 0), FVector::OneVector);
  // Raising the id counter to 40 makes the first new id 41, which cannot be confused with the
  // template's own ids 1 to 3.
  Construction()->EnsureStructureIdAtLeast(FStructureId(40));
  TArray<FStructureId> Created;
  ASSERT_TRUE(Instances()->RealizeStructure(Camp, At, Id, EQD_StructureRealizationMode::CellMerged, nullptr, Created));
  ASSERT_EQ(Created.size(), 3u);
  EXPECT_EQ(Created[0].Id, 41);
  FStructureRecord First;
  ASSERT_TRUE(Construction()->FindGridRecord(Created[0], First));
  // The template's first piece lies at the origin, so its world position equals the placement.
  EXPECT_EQ(First.Transform.GetLocation(), FVector(5000, 0, 0));
  // A template may not carry bGrounded itself (see the "Grounded" case), so this state has to be
  // set while the piece is being realized.
  EXPECT_TRUE(First.bGrounded && First.bGroundingClassified);
  EXPECT_EQ(First.InstanceId, Id);
  // All three share one fresh compound id (they shared the zero one).
  FStructureRecord Third;
  ASSERT_TRUE(Construction()->FindGridRecord(Created[2], Third));
  EXPECT_TRUE(First.CompoundId.IsValid());
  EXPECT_EQ(First.CompoundId, Third.CompoundId);

  Created.clear();
  // Realizing the same instance id again succeeds without creating anything. Created was cleared
  // first so that it reflects this call alone.
  EXPECT_TRUE(Instances()->RealizeStructure(Camp, At, Id, EQD_StructureRealizationMode::CellMerged, nullptr, Created));
  EXPECT_TRUE(Created.empty());
  EXPECT_EQ(CountInstanceRecords(Id), 3);

  // A batch with a parent outside it realizes nothing.
  UQD_StructureAsset* Broken = MakeTemplate("Broken", 2);
  // The batch holds ids 1 and 2, so parent 9 cannot be found in it.
  Broken->Records[1].ParentStructureId = FStructureId(9);
  EXPECT_FALSE(Instances()->RealizeStructure(Broken, At, FGuid::NewGuid(), EQD_StructureRealizationMode::CellMerged,
                                             nullptr, Created));
  EXPECT_TRUE(Log.ContainsSubstring("Cannot realize structure Broken: Cladding must reference a root piece"));
}

TEST_F(StructureInstancesTest, AnUnmodifiedInstanceIsRebuiltFromItsTemplateAndAModifiedOneRestoresAsModified) {
  UQD_StructureAsset* Camp = MakeTemplate("Camp", 3);
  const FGuid Plain = FGuid::NewGuid();
  const FGuid Changed = FGuid::NewGuid();
  TArray<FStructureId> PlainIds, ChangedIds;
  const FTransform Here(FQuat::Identity, FVector(0, 0, 0), FVector::OneVector);
  const FTransform There(FQuat::Identity, FVector(0, 50000, 0), FVector::OneVector);
  ASSERT_TRUE(Instances()->RealizeStructure(Camp, Here, Plain, EQD_StructureRealizationMode::CellMerged, nullptr, PlainIds));
  ASSERT_TRUE(Instances()->RealizeStructure(Camp, There, Changed, EQD_StructureRealizationMode::CellMerged, nullptr, ChangedIds));
  // Taking out the middle piece through its own grid is what makes this instance count as
  // modified.
  ASSERT_TRUE(Construction()->FindRecordGrid(ChangedIds[1])->RemoveStructureRecord(ChangedIds[1]));

  Instances()->FlushModifiedInstances();
  // An untouched instance needs no saved records, since its template can rebuild it.
  EXPECT_FALSE(Instances()->Instances.contains(Plain));
  ASSERT_TRUE(Instances()->Instances.contains(Changed));
  EXPECT_EQ(Instances()->Instances.at(Changed).Records.size(), 2u);
  // Saved records are relative to the instance's placement.
  EXPECT_EQ(Instances()->Instances.at(Changed).Records[1].Transform.GetLocation(), FVector(200, 0, 0));

  // The template changes after the save: the saved instance keeps its records.
  Camp->Records.push_back(MakeRecord(4, FVector(300, 0, 0)));
  Instances()->RestoreInstancesFromSave();
  // Four pieces show that the restore used the grown template and replaced the three already
  // standing; adding to them would give seven.
  EXPECT_EQ(CountInstanceRecords(Plain), 4);
  EXPECT_EQ(CountInstanceRecords(Changed), 2);
  EXPECT_FALSE(Instances()->HasUnresolvedTemplates());

  // A registry of another schema is not replayed.
  Instances()->SchemaVersion = 2;
  // Remembered to show that a refused replay uses up no ids.
  const int32 NextId = Construction()->GetNextStructureId();
  Instances()->RestoreInstancesFromSave();
  EXPECT_EQ(Log.Count("Unsupported structure registry schema 2; refusing replay."), 1);
  EXPECT_EQ(Construction()->GetNextStructureId(), NextId);
  EXPECT_EQ(CountInstanceRecords(Plain), 4);
}

TEST_F(StructureInstancesTest, DamagedPlayerRecordsAreQuarantinedAndTheRestStandsAndStaysSaved) {
  Instances()->PlayerRecords = {MakeRecord(1, FVector::ZeroVector), MakeRecord(2, FVector(100, 0, 0), 1),
                                MakeRecord(3, FVector(200, 0, 0)), MakeRecord(3, FVector(300, 0, 0))};
  // This is the first of the two records numbered 3; the other stays intact and must survive.
  Instances()->PlayerRecords[2].AssetId = FPrimaryAssetId();
  Instances()->AllocationHighWatermark = FStructureId(20);
  Instances()->RestoreInstancesFromSave();
  EXPECT_TRUE(Log.Contains("Quarantining player structure record 3 (): invalid asset id."));
  EXPECT_EQ(Instances()->QuarantinedPlayerRecords.size(), 1u);
  Instances()->FlushModifiedInstances();
  ASSERT_EQ(Instances()->PlayerRecords.size(), 3u);
  // Renumbered above the high watermark, children following their parents.
  EXPECT_EQ(Instances()->PlayerRecords[0].StructureId.Id, 21);
  // The child was at index 1 in the input and is expected at index 2 here, behind both roots, with
  // its parent link changed from 1 to 21.
  EXPECT_EQ(Instances()->PlayerRecords[2].ParentStructureId.Id, 21);

  // Chunks cannot be made: the saved records stay in the save instead of vanishing.
  Instances()->PlayerRecords = {MakeRecord(5, FVector(0, 90000, 0))};
  {
    // Limited to this block, so the later restore can create chunks again.
    FScopedGridClass NoClass(nullptr);
    Instances()->RestoreInstancesFromSave();
  }
  EXPECT_TRUE(Log.Contains("Failed to restore 1 player structure records; keeping them in the save."));
  // The flush must carry over records that have no piece in the world; rebuilding the list from
  // chunks alone would lose this one.
  Instances()->FlushModifiedInstances();
  ASSERT_EQ(Instances()->PlayerRecords.size(), 1u);
  EXPECT_EQ(Instances()->PlayerRecords[0].Transform.GetLocation(), FVector(0, 90000, 0));
  Instances()->RestoreInstancesFromSave();
  Instances()->FlushModifiedInstances();
  ASSERT_EQ(Instances()->PlayerRecords.size(), 1u);
  // The record now belongs to a grid, so the piece really stands instead of merely being kept in
  // the save.
  EXPECT_TRUE(Construction()->FindRecordGrid(Instances()->PlayerRecords[0].StructureId) != nullptr);
}

}  // namespace
