// The replicated path proxy: only its owner receives it, only the owner's own character may be
// walked, a client's point list is checked, and every machine draws the points the server keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "CharacterTestTypes.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/World/QD_SplineActorProxy.h"
#include "Testing/NetTestFixture.h"
#include "World/SplineComponent.h"
#include "World/World.h"

namespace {

// Runs a server with two clients and checks how a path proxy owned by client 0 builds, checks and
// replicates its points. SetUp gives each client a character, spawns the proxy and waits for the
// owner's copy. The tests call the server functions through that copy or directly on the server's
// object. PathVersion shows whether a request was accepted, and also when the copy has caught up.
class SplineProxyNet : public ::testing::Test {
 protected:
  void SetUp() override {
    FNetTestOptions Options;
    Options.NumClients = 2;
    Net = std::make_unique<FNetTestFixture>(Options);
    ASSERT_TRUE(Net->Start());
    for (int32 Client = 0; Client < 2; ++Client) {
      Pawns[Client] = Net->GetServerWorld()->SpawnActor<ATestCharacter>(FVector(100.0 * Client, 0, 100), FRotator::ZeroRotator);
      Net->GetServerPlayerController(Client)->Possess(Pawns[Client]);
    }
    FActorSpawnParameters Params;
    // The owner goes into the spawn parameters so that it is set from the start: it decides which
    // client receives the proxy and may call its server functions.
    Params.Owner = Net->GetServerPlayerController(0);
    Proxy = Net->GetServerWorld()->SpawnActor<AQD_SplineActorProxy>(FVector(500, 0, 0), FRotator::ZeroRotator, Params);
    ASSERT_NE(Proxy, nullptr);
    // The lambda stores the copy as well as testing for it, so Replica is set once this passes.
    ASSERT_TRUE(Net->TickUntil([&] { return (Replica = Net->FindReplica(0, Proxy)) != nullptr; }));
  }
  void TearDown() override {
    // The query is static and may hold references to a finished test's locals, so it must not
    // outlive the test.
    AQD_SplineActorProxy::SetPathQuery(nullptr);
    Net.reset();
  }
  // Waits until the owner's copy has the server's path version.
  bool Arrived() {
    // Versions that are equal because the server has not yet handled a call also pass, so wait for
    // the server's new version first.
    return Net->TickUntil([&] { return Replica->PathVersion == Proxy->PathVersion; });
  }

  std::unique_ptr<FNetTestFixture> Net;
  // These raw pointers lead into worlds that Net keeps alive, so none may be used after Net is
  // reset.
  ATestCharacter* Pawns[2] = {nullptr, nullptr};
  AQD_SplineActorProxy* Proxy = nullptr;
  AQD_SplineActorProxy* Replica = nullptr;
};

TEST_F(SplineProxyNet, TheOwnerWalksItsOwnCharacterAndNoOtherClientSeesThePath) {
  // Called from the owner's machine: the path runs from the character's root to the goal.
  Replica->Server_BuildPath(Net->FindReplica(0, Pawns[0]), FVector(800.04, 20.06, 100));
  ASSERT_TRUE(Net->TickUntil([&] { return Proxy->PathVersion == 1; }));
  ASSERT_TRUE(Arrived());
  const TArray<FVector>& Points = Proxy->GetPathPoints();
  ASSERT_EQ(Points.size(), 2u);
  // The world ticks between building the path and this check, so the start is compared loosely.
  EXPECT_LT(FVector::Dist(Points[0], Pawns[0]->GetActorLocation()), 50.0) << "from where the character stands";
  // 800.04 becomes 800.0 and 20.06 becomes 20.1.
  EXPECT_EQ(Points[1], FVector(800.0, 20.1, 100)) << "one decimal, as the network sends them";
  EXPECT_EQ(Replica->GetPathPoints(), Points);
  EXPECT_EQ(Replica->SplineComponent->GetNumberOfSplinePoints(), 2);
  EXPECT_LT(FVector::Dist(Replica->SplineComponent->GetLocationAtSplinePoint(1, ESplineCoordinateSpace::World), Points[1]), 1e-6);

  // Another player's character is no start for this owner's path, nor is an unusable goal.
  Replica->Server_BuildPath(Net->FindReplica(0, Pawns[1]), FVector(0, 900, 100));
  Replica->Server_BuildPath(Net->FindReplica(0, Pawns[0]), FVector(std::numeric_limits<double>::quiet_NaN(), 0, 0));
  // A refused call changes nothing that could be waited for, so a fixed number of ticks gives both
  // calls time to arrive.
  Net->Tick(10);
  EXPECT_EQ(Proxy->PathVersion, 1);
  EXPECT_EQ(Net->FindReplica(1, Proxy), nullptr) << "relevant to its owner only";
}

TEST_F(SplineProxyNet, ANavigationPathIsTakenOnlyWithMoreThanOnePoint) {
  // Whole numbers, so that the one-decimal rounding keeps them.
  const FVector Goal(900, 0, 100);
  const TArray<TArray<FVector>> Cases = {
      {FVector(10, 0, 100)},
      {FVector(10, 0, 100), FVector(300, 300, 100), Goal},
      {},
  };
  for (const TArray<FVector>& NavPoints : Cases) {
    FVector Start;
    // The query reports success in every case, so the number of points alone decides between its
    // path and the straight one.
    AQD_SplineActorProxy::SetPathQuery([&](UWorld*, const FVector& From, const FVector&, const AActor* Querier, TArray<FVector>& Out) {
      EXPECT_EQ(Querier, Pawns[0]);
      Start = From;
      Out = NavPoints;
      return true;
    });
    const int32 Version = Proxy->PathVersion;
    // Called on the server's own object, so the new version can be read at once without ticking.
    Proxy->Server_BuildPath(Pawns[0], Goal);
    EXPECT_EQ(Proxy->PathVersion, Version + 1);
    const TArray<FVector>& Points = Proxy->GetPathPoints();
    if (NavPoints.size() > 1) {
      EXPECT_EQ(Points, NavPoints);
    } else {
      ASSERT_EQ(Points.size(), 2u) << NavPoints.size() << " navigation points: the straight path";
      // Rounding to one decimal moves a coordinate by at most 0.05; the bound covers one rounded
      // axis plus floating-point error.
      EXPECT_LT(FVector::Dist(Points[0], Start), 0.051);
      EXPECT_EQ(Points[1], Goal);
    }
    ASSERT_TRUE(Arrived());
    EXPECT_EQ(Replica->SplineComponent->GetNumberOfSplinePoints(), Num(Points));
  }
}

TEST_F(SplineProxyNet, AClientsPointListIsCheckedWhole) {
  const TArray<FVector> Good = {FVector(1.04, 2, 3), FVector(4, 5.55, 6), FVector(7, 8, 9.99)};
  Replica->Server_SetPathPoints(Good);
  Replica->Server_SetPathPoints(Good);
  ASSERT_TRUE(Net->TickUntil([&] { return Proxy->PathVersion == 2; })) << "the same points twice count twice";
  ASSERT_TRUE(Arrived());
  const TArray<FVector> Rounded = {FVector(1.0, 2, 3), FVector(4, 5.6, 6), FVector(7, 8, 10.0)};
  EXPECT_EQ(Replica->GetPathPoints(), Rounded);

  TArray<FVector> WithNaN = Good;
  // The bad values sit in the second and the last point, so a check of the first point alone would
  // miss them.
  WithNaN[1].Y = std::numeric_limits<double>::quiet_NaN();
  TArray<FVector> Infinite = Good;
  Infinite[2].Z = std::numeric_limits<double>::infinity();
  const TArray<FVector> TooMany(1000000, FVector(1, 2, 3));
  Replica->Server_SetPathPoints(WithNaN);
  Replica->Server_SetPathPoints(Infinite);
  Replica->Server_SetPathPoints(TooMany);
  // This list is one point over the limit and goes straight to the server's object, so the limit
  // is tested at its edge without the network in between.
  Proxy->Server_SetPathPoints(TArray<FVector>(AQD_SplineActorProxy::MaxPathPoints + 1, FVector(1, 2, 3)));
  Net->Tick(10);
  EXPECT_EQ(Proxy->PathVersion, 2);
  // A bad list is refused as a whole: its good points are not kept, and a long one is not cut to
  // fit.
  EXPECT_EQ(Proxy->GetPathPoints(), Rounded);
}

}  // namespace
