// The support graph: contacts from sockets near bodies, links to roots, support flowing from the
// ground with its losses, failing pieces, time-sliced passes and the support chain.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KestruneGame/Construction/QD_StructureSupportGraph.h"
#include "Object/StrongObjectPtr.h"
#include "Object/UObjectGlobals.h"

namespace {

// A 100-unit cube at Location with one socket per offset.
FQD_StructureSupportInput Piece(int32 Id, const FVector& Location, TArray<FVector> SocketOffsets = {},
                                bool bGrounded = false, int32 ParentId = -1) {
  FQD_StructureSupportInput In;
  In.Id = Id;
  In.ParentId = ParentId;
  In.Location = Location;
  for (const FVector& Offset : SocketOffsets) In.Sockets.push_back(Location + Offset);
  In.BodyTransform = FTransform(FQuat::Identity, Location, FVector::OneVector);
  In.BodyBounds = FBox(FVector(-50.0), FVector(50.0));
  In.bHasBody = true;
  In.bReady = true;
  In.bCanCollapse = true;
  In.bGrounded = bGrounded;
  return In;
}

class StructureSupportGraphTest : public ::testing::Test {
 protected:
  StructureSupportGraphTest() : Graph(NewObject<UQD_StructureSupportGraph>()) {}
  // Runs every pass to its end and takes the results by id.
  TMap<int32, FQD_StructureSupportResult> Settle() {
    while (Graph->Step()) {
    }
    TMap<int32, FQD_StructureSupportResult> ById;
    for (const FQD_StructureSupportResult& R : Graph->TakeResults(1000)) ById[R.Id] = R;
    return ById;
  }
  TStrongObjectPtr<UQD_StructureSupportGraph> Graph;
};

TEST_F(StructureSupportGraphTest, SupportLosesAFifthPerHundredOnTheLevelAndAnEighthClimbing) {
  // A socket 50 units to the side reaches the neighbour's face 0 units away.
  Graph->UpdateRecord(Piece(1, FVector(0, 0, 0), {FVector(50, 0, 0), FVector(0, 0, 50)}, true));
  Graph->UpdateRecord(Piece(2, FVector(100, 0, 0)));
  Graph->UpdateRecord(Piece(3, FVector(0, 0, 100)));
  const auto Results = Settle();
  ASSERT_EQ(Results.size(), 3u);
  EXPECT_FLOAT_EQ(Results.at(1).Support, 100.f);
  EXPECT_FALSE(Results.at(1).bFailing);
  EXPECT_NEAR(Results.at(2).Support, 80.f, 1e-4);
  EXPECT_NEAR(Results.at(3).Support, 87.5f, 1e-4);
  EXPECT_EQ(Graph->GetContactCount(), 2);
  EXPECT_EQ(Graph->GetNeighborLocations(1).size(), 2u);
  const auto Chain = Graph->GetSupportChain(2);
  ASSERT_EQ(Chain.size(), 2u);
  EXPECT_EQ(Chain[0].Id, 2);
  EXPECT_EQ(Chain[1].Id, 1);
}

TEST_F(StructureSupportGraphTest, SocketsLinkWithinFortyUnitsOfABodyAndNoFarther) {
  const struct {
    double Gap;
    bool bLinked;
  } Cases[] = {{40.0, true}, {40.01, false}};
  for (const auto& Case : Cases) {
    Graph->ResetGraph();
    // The socket sits Gap units beyond the neighbour's face at x = 150.
    Graph->UpdateRecord(Piece(1, FVector(0, 0, 0), {FVector(150 - Case.Gap, 0, 0)}, true));
    Graph->UpdateRecord(Piece(2, FVector(200, 0, 0)));
    EXPECT_EQ(Graph->GetContactCount(), Case.bLinked ? 1 : 0) << Case.Gap;
  }
}

TEST_F(StructureSupportGraphTest, PartsLinkThroughTheirRootAndFindItWhenItComesLater) {
  // Q's socket touches part P (of root R): the link joins Q and R. R's socket touching P links nothing.
  Graph->UpdateRecord(Piece(10, FVector(0, 0, 0), {FVector(0, 0, 120)}, true));   // Q, grounded
  Graph->UpdateRecord(Piece(20, FVector(0, 0, 150), {}, false, 30));             // P, part of R
  EXPECT_EQ(Graph->GetContactCount(), 0) << "R does not exist yet";
  Graph->UpdateRecord(Piece(30, FVector(0, 300, 150), {FVector(0, -250, 0)}));   // R, socket in P
  EXPECT_EQ(Graph->GetContactCount(), 1);
  auto Results = Settle();
  EXPECT_GT(Results.at(30).Support, 0.f);
  EXPECT_EQ(Results.at(20).Support, 0.f) << "a part has no link of its own here";

  // Removing the grounded piece leaves the root unsupported and failing.
  Graph->RemoveRecord(10);
  Results = Settle();
  EXPECT_EQ(Results.at(30).Support, 0.f);
  EXPECT_TRUE(Results.at(30).bFailing);
  EXPECT_EQ(Graph->GetRecordCount(), 2);
}

TEST_F(StructureSupportGraphTest, PassesAreTimeSlicedAndAChangeDiscardsTheRunningOne) {
  Graph->UpdateRecord(Piece(1, FVector(0, 0, 0), {FVector(50, 0, 0)}, true));
  FQD_StructureSupportInput Unready = Piece(2, FVector(100, 0, 0));
  Unready.bReady = false;
  Unready.MinSupport = 90.f;
  Graph->UpdateRecord(Unready);
  Graph->Advance(0.0);
  Graph->Advance(-5.0);
  EXPECT_TRUE(Graph->HasPendingWork());
  EXPECT_TRUE(Graph->TakeResults(10).empty()) << "a budget of 0 does no work";
  EXPECT_TRUE(Graph->GetSupportChain(1).empty()) << "no chain while work is pending";

  Graph->Step();
  Graph->Step();
  Unready.bReady = true;
  Graph->UpdateRecord(Unready);  // discards the pass begun
  auto Results = Settle();
  ASSERT_EQ(Results.size(), 2u);
  EXPECT_TRUE(Results.at(2).bFailing) << "80 is below its minimum of 90";
  EXPECT_FALSE(Graph->HasPendingWork());

  Unready.bReady = false;
  Graph->UpdateRecord(Unready);
  Results = Settle();
  EXPECT_FALSE(Results.at(2).bFailing) << "no piece of a component with an unready piece fails";
  EXPECT_TRUE(Graph->TakeResults(0).empty());
}

TEST_F(StructureSupportGraphTest, APieceCoveringMoreThan4096CellsStillFindsItsNeighbours) {
  Graph->UpdateRecord(Piece(1, FVector(0, 0, 0), {FVector(50, 0, 0)}, true));
  FQD_StructureSupportInput Slab = Piece(2, FVector(100, 0, 0));
  Slab.BodyTransform = FTransform(FQuat::Identity, FVector(100, 0, 0), FVector(1000, 1000, 1));
  Slab.BodyBounds = FBox(FVector(0, -50, -50), FVector(50, 50, 50));  // 50000 x 100000 x 100 units
  Graph->UpdateRecord(Slab);
  Graph->UpdateRecord(Piece(3, FVector(30000, 20000, 0), {FVector(0, 0, 0)}));
  EXPECT_EQ(Graph->GetContactCount(), 2);
  const auto Results = Settle();
  EXPECT_NEAR(Results.at(2).Support, 80.f, 1e-4);
}

}  // namespace
