// Chunks between a server and its clients: record events from reconciliation, readiness, the
// ids clients may not hand out, and relevance by distance and by owner.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Framework/DefaultPawn.h"
#include "Framework/GameStateBase.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Construction/KestruneConstructionSubsystem.h"
#include "KestruneGame/Construction/QD_StructureInstanceSubsystem.h"
#include "StructureTestTypes.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

using namespace StructureTest;
using ::testing::ElementsAre;

namespace {

// Records are added in the server's world through Primary, and the registry tells which chunk took
// each one. Tests then find that chunk's replica on client 0 and read its Events, where "+1", "-1"
// and "~1" stand for record 1 added, removed and given a support visual.
class StructureChunkNetTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override { return {.NumClients = 1}; }
  UWorld* Server() const { return Net->GetServerWorld(); }
  UKestruneConstructionSubsystem* ServerConstruction() const {
    return Server()->GetSubsystem<UKestruneConstructionSubsystem>();
  }
  AQD_StructureGridActor* SpawnPrimary(UWorld* World) {
    FActorSpawnParameters Params;
    // Construction is deferred because the primary flag has to be set before FinishSpawning
    // completes the spawn.
    Params.bDeferConstruction = true;
    auto* Grid = World->SpawnActor<AStructureTestGrid>(Params);
    Grid->bIsPrimaryGridActor = true;
    Grid->FinishSpawning(FTransform::Identity);
    return Grid;
  }
  // The first call spawns the primary grid, so a test that adds nothing has none. A Parent of -1
  // is the invalid id and makes the record a root.
  FStructureId Add(const FVector& Location, int32 Parent = -1) {
    if (!Primary) Primary = SpawnPrimary(Server());
    return Primary->AddStructureRecord(FloorAsset(), FTransform(FQuat::Identity, Location, FVector::OneVector), {},
                                       {}, true, false, FStructureId(Parent), {});
  }
  // Looked up by record on each call, because a full chunk sends later records to another one.
  AStructureTestGrid* ServerChunkOf(FStructureId Id) const {
    return Cast<AStructureTestGrid>(ServerConstruction()->FindRecordGrid(Id));
  }
  // Null as long as the client has no replica of the chunk, either because it has not arrived yet
  // or because the chunk is out of range. The waits and relevance checks below depend on that.
  AStructureTestGrid* ClientChunkOf(FStructureId Id) const {
    return Net->FindReplica(0, ServerChunkOf(Id));
  }

  // The client looks from a pawn at Location.
  void MoveViewer(const FVector& Location) {
    // The pawn is spawned and possessed once; later calls only move it, so the connection keeps
    // the same viewer.
    if (!Viewer) {
      Viewer = Server()->SpawnActor<ADefaultPawn>(Location, FRotator::ZeroRotator);
      Net->GetServerPlayerController(0)->Possess(Viewer);
    }
    Viewer->SetActorLocation(Location);
  }

  // Supplies the class from which chunks are made for as long as the fixture lives. The casts to
  // AStructureTestGrid rely on chunks being of that class.
  FScopedGridClass GridClass;
  AQD_StructureGridActor* Primary = nullptr;
  ADefaultPawn* Viewer = nullptr;
};

TEST_F(StructureChunkNetTest, ClientsHandOutNoIdsAndSeeRecordsAddedChangedAndRemoved) {
  AQD_StructureGridActor* ClientGrid = SpawnPrimary(Net->GetClientWorld(0));
  // Even a primary grid gets -1 in a client's world. An id handed out there could collide with one
  // from the server's counter.
  EXPECT_EQ(ClientGrid->AddStructureRecord(FloorAsset(), FTransform::Identity, {}, {}, true, false, {}, {}).Id, -1);
  ClientGrid->Destroy();

  const FStructureId A = Add(FVector(0, 0, 0));
  const FStructureId B = Add(FVector(100, 0, 0));
  // The event count is part of the wait because the replica can exist before both of its records
  // have been reported.
  ASSERT_TRUE(Net->TickUntil([&] { return ClientChunkOf(A) && ClientChunkOf(A)->Events.size() == 2; }, 60));
  AStructureTestGrid* Client = ClientChunkOf(A);
  EXPECT_THAT(Client->Events, ElementsAre("+1", "+2"));
  UKestruneConstructionSubsystem* ClientConstruction =
      Net->GetClientWorld(0)->GetSubsystem<UKestruneConstructionSubsystem>();
  ASSERT_NE(ClientConstruction, nullptr);
  EXPECT_EQ(ClientConstruction->FindRecordGrid(B), Client);
  EXPECT_EQ(Client->Events.size(), 2u) << "an unchanged record raises nothing";

  Client->Events.clear();
  ServerChunkOf(A)->SetRecordGrounding(A, false, true);
  ASSERT_TRUE(Net->TickUntil([&] { return Client->Events.size() == 2; }, 60));
  // A changed record has no event of its own: it is reported as a removal followed by an addition
  // under the same id.
  EXPECT_THAT(Client->Events, ElementsAre("-1", "+1"));

  Client->Events.clear();
  ASSERT_TRUE(ServerChunkOf(B)->RemoveStructureRecord(B));
  ASSERT_TRUE(Net->TickUntil([&] { return Client->Events.size() == 1; }, 60));
  EXPECT_THAT(Client->Events, ElementsAre("-2"));
  // The client's registry has to forget the record as well, not just the chunk that held it.
  EXPECT_EQ(ClientConstruction->FindRecordGrid(B), nullptr);
}

TEST_F(StructureChunkNetTest, AChunkThatIsNotReadyRaisesNothingThenReportsEveryRecord) {
  const FStructureId A = Add(FVector(0, 0, 0));
  AStructureTestGrid* ServerChunk = ServerChunkOf(A);
  ASSERT_TRUE(Net->TickUntil([&] { return ClientChunkOf(A) != nullptr && !ClientChunkOf(A)->Events.empty(); }, 60));
  // The chunk goes back to not ready, as a new chunk is before its BeginPlay on the server.
  ServerChunk->bChunkReady = false;
  // Gives the cleared flag time to reach the client before the new records do; otherwise they
  // could arrive at a chunk that still counts as ready.
  Net->Tick(3);
  AStructureTestGrid* Client = ClientChunkOf(A);
  Client->Events.clear();
  Add(FVector(10, 0, 0));
  Add(FVector(20, 0, 0));
  Net->Tick(5);
  EXPECT_TRUE(Client->Events.empty());
  // One old record and two new ones have replicated although no event was raised: readiness holds
  // back the reports, not the data.
  EXPECT_EQ(Client->GetStructureRecordCount(), 3);
  EXPECT_FALSE(Client->HasReceivedInitialRecords());
  // Nothing else happens between the silence above and the full report below, so this call is what
  // brings the chunk back to ready.
  ServerChunk->MarkAllRecordsDirty();
  ASSERT_TRUE(Net->TickUntil([&] { return Client->Events.size() >= 3; }, 60));
  // Every record is reported again once ready; the one seen before comes as removed and added.
  EXPECT_THAT(Client->Events, ElementsAre("-1", "+1", "+2", "+3"));
}

TEST_F(StructureChunkNetTest, ChunksReachOnlyConnectionsInRangeAndAttachedChunksFollowTheirOwner) {
  MoveViewer(FVector::ZeroVector);
  const FStructureId Near = Add(FVector(0, 0, 0));
  const FStructureId Far = Add(FVector(100000, 0, 0));
  Net->Tick(10);
  EXPECT_NE(ClientChunkOf(Near), nullptr);
  EXPECT_EQ(ClientChunkOf(Far), nullptr);
  // 4e8 is 20000 squared, the reach of a chunk before it is widened.
  EXPECT_FLOAT_EQ(ServerChunkOf(Far)->NetCullDistanceSquared, 4e8f);

  // A record 30000 units from its chunk's location widens its reach to 50000.
  ServerChunkOf(Far)->ExtendChunkRelevance(FVector(70000, 0, 0), 0.0);
  // The chunk lies at x = 100000 and the given point at 70000. The 30000 between them is added to
  // the base reach of 20000, and the sum is squared.
  EXPECT_FLOAT_EQ(ServerChunkOf(Far)->NetCullDistanceSquared, 50000.f * 50000.f);
  // From x = 55000 the far chunk is 45000 away, inside its 50000, while the first one is outside
  // its 20000. The unwidened reach would have kept both from the client.
  MoveViewer(FVector(55000, 0, 0));
  ASSERT_TRUE(Net->TickUntil([&] { return ClientChunkOf(Far) != nullptr; }, 60));
  EXPECT_EQ(ClientChunkOf(Near), nullptr) << "55000 units from the first chunk";
  ASSERT_TRUE(Net->TickUntil([&] { return !ClientChunkOf(Far)->Events.empty(); }, 60));
  EXPECT_THAT(ClientChunkOf(Far)->Events, ElementsAre("+2"));

  // Fill the far chunk with attached pieces until one spills into a chunk the far one owns.
  FStructureId Spilled;
  // The far record and 31 pieces fill the chunk's budget, so the piece with I = 31 is the one to
  // spill. The bound of 40 only stops the loop if that never happens.
  for (int32 I = 0; I < 40 && !Spilled.IsValid(); ++I) {
    const FStructureId Piece = Add(FVector(100000, 0, I + 1.0), Far.Id);
    ASSERT_TRUE(Piece.IsValid());
    if (ServerChunkOf(Piece) != ServerChunkOf(Far)) Spilled = Piece;
  }
  ASSERT_TRUE(Spilled.IsValid());
  ASSERT_TRUE(Net->TickUntil([&] { return ClientChunkOf(Spilled) != nullptr; }, 60));
  MoveViewer(FVector(-100000, 0, 0));
  // The spilled chunk must leave together with its owner, so both are tested in the same
  // condition.
  ASSERT_TRUE(Net->TickUntil([&] { return ClientChunkOf(Far) == nullptr && ClientChunkOf(Spilled) == nullptr; }, 60));
}

TEST_F(StructureChunkNetTest, APublishedSupportShowsForOneSecondOfServerTimeOnEveryMachine) {
  const FStructureId A = Add(FVector(0, 0, 0));
  ASSERT_TRUE(Net->TickUntil([&] { return ClientChunkOf(A) && !ClientChunkOf(A)->Events.empty(); }, 60));
  // The client joined later than the server started: its own clock runs behind the server's.
  Net->Tick(30);
  AStructureTestGrid* ServerChunk = ServerChunkOf(A);
  AStructureTestGrid* Client = ClientChunkOf(A);
  const AGameStateBase* ClientState = Net->GetClientWorld(0)->GetGameState();
  ASSERT_NE(ClientState, nullptr);
  Client->Events.clear();
  ServerChunk->Events.clear();

  ServerChunk->PublishStructureSupportVisual(A, 0.75f);
  ServerChunk->PublishStructureSupportVisual(A, 0.75f);
  // Publishing the same support again straight away raises no second event.
  EXPECT_THAT(ServerChunk->Events, ElementsAre("~1"));
  const double T = ServerChunk->FindSupportVisual(A)->ServerChangeTime;
  ASSERT_TRUE(Net->TickUntil([&] { return Client->FindSupportVisual(A) != nullptr; }, 60));
  EXPECT_THAT(Client->Events, ElementsAre("~1"));

  int32 ClientFrames = 0;
  int32 ServerFrames = 0;
  for (int32 Frame = 0; Frame < 150; ++Frame) {
    const double Estimate = ClientState->GetServerWorldTimeSeconds();
    // The client estimates server time from its own clock, so it is held to a tolerance and not to
    // equality.
    EXPECT_NEAR(Estimate, Server()->GetTimeSeconds(), 0.5);
    float Support = 0.f, Start = 0.f;
    const bool bClient = Client->GetActiveStructureSupportVisual(A, Support, Start);
    // The window includes its start and excludes its end. With T = 10 the visual shows at 10.0 and
    // at 10.99, but not at 11.0.
    EXPECT_EQ(bClient, Estimate >= T && Estimate < T + 1.0) << Estimate - T;
    if (bClient) {
      ++ClientFrames;
      EXPECT_FLOAT_EQ(Support, 0.75f);
      // The start in the client's own clock: where the change lies in its past.
      EXPECT_NEAR(Start, Net->GetClientWorld(0)->GetTimeSeconds() - (Estimate - T), 1e-3);
    }
    const double Now = Server()->GetTimeSeconds();
    EXPECT_EQ(ServerChunk->GetActiveStructureSupportVisual(A, Support, Start), Now >= T && Now < T + 1.0);
    if (Now >= T && Now < T + 1.0) ++ServerFrames;
    Net->Tick();
  }
  // Without these minimums the loop would also pass if no frame ever fell inside the window,
  // because both sides of each comparison would be false throughout.
  EXPECT_GE(ClientFrames, 45);
  EXPECT_GE(ServerFrames, 59);
  float Support = 0.f, Start = 0.f;
  EXPECT_FALSE(Client->GetActiveStructureSupportVisual(A, Support, Start));
}

}  // namespace
