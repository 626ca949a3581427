// The loading pawn moves to the player's placement saved in the current level, on the
// authority only; the pawns carry their generation sources.

#include <gtest/gtest.h>

#include "KestruneTestHelpers.h"

#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Object/UObjectGlobals.h"
#include "KestruneGame/Player/KestruneSpectatorPawn.h"
#include "KestruneGame/Player/QD_LoadingPawn.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "QD_LocationGenSource.h"
#include "Testing/NetTestFixture.h"
#include "World/GameplayStatics.h"
#include "World/World.h"

namespace {

class LoadingPawnTest : public FNetTest {
 protected:
  // One client is enough: index 0 then names both the server's controller and the client world
  // that holds the pawn's replica.
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 1;
    return Options;
  }
  // Placements differ only in X, so the number alone tells which one a pawn took: 700 belongs to
  // the other level, 1000 to the current one.
  static FTransform At(double X) { return FTransform(FRotator::ZeroRotator, FVector(X, 0, 0)); }
};

TEST_F(LoadingPawnTest, ThePlayersPlacementInThisLevelIsTakenOnTheServerOnly) {
  UWorld* Server = Net->GetServerWorld();
  APlayerController* Controller = Net->GetServerPlayerController(0);
  ASSERT_NE(Controller->GetPlayerState(), nullptr);
  auto* Identities = UQD_GurrowIdentitySubsystem::Get(Server);
  ASSERT_NE(Identities, nullptr);

  // A placement saved in another level is ignored.
  UQD_GurrowIdentityRuntimeData* Identity =
      KestruneTest::SavePlayerLocation(Controller->GetPlayerState(), At(700), "SomeOtherLevel");
  ASSERT_NE(Identity, nullptr);
  // Spawned at the origin, so a location still at zero after Possess shows that the placement at
  // 700 was passed over.
  auto* Pawn = Server->SpawnActor<AQD_LoadingPawn>(FVector::ZeroVector, FRotator::ZeroRotator);
  EXPECT_NE(Pawn->GetComponentByName("SpatialStreamingSource"), nullptr);
  EXPECT_NE(Pawn->GetComponentByName("PCGGenerationSource"), nullptr);
  Controller->Possess(Pawn);
  EXPECT_EQ(Pawn->GetActorLocation(), FVector::ZeroVector);

  // One in the current level is applied when identities change.
  Identity->SavedWorldLocation.Value = FQD_IdentityWorldLocation{At(1000), FName(UGameplayStatics::GetCurrentLevelName(Server))};
  // The field was written directly, so the test sends the event itself. No tick runs before the
  // location is read, so the move has to happen inside the broadcast.
  Identities->OnPlayerIdentitiesChanged.Broadcast();
  EXPECT_EQ(Pawn->GetActorLocation(), FVector(1000, 0, 0));

  ASSERT_TRUE(Net->TickUntil([&] { return Net->FindReplica(0, Pawn) != nullptr; }));
  AQD_LoadingPawn* Replica = Net->FindReplica(0, Pawn);
  UWorld* Client = Net->GetClientWorld(0);
  auto* ClientIdentities = UQD_GurrowIdentitySubsystem::Get(Client);
  ASSERT_NE(ClientIdentities, nullptr);
  // Compared with the replica's own position instead of 1000, so the check is about what the
  // client's broadcast does.
  const FVector Before = Replica->GetActorLocation();
  ClientIdentities->OnPlayerIdentitiesChanged.Broadcast();
  Net->Tick(2);
  EXPECT_EQ(Replica->GetActorLocation(), Before) << "a client's loading pawn never moves itself";

  // Nothing is asserted after this: the test passes if the broadcast gets through with the pawn
  // destroyed.
  Pawn->Destroy();
  Identities->OnPlayerIdentitiesChanged.Broadcast();  // no longer heard by the destroyed pawn
  Net->Tick(2);
}

// Reads the class defaults, so no world or spawned pawn is needed.
TEST(SpectatorPawn, CarriesALocationGenerationSource) {
  auto* Defaults = GetDefault<AKestruneSpectatorPawn>();
  ASSERT_NE(Defaults, nullptr);
  EXPECT_NE(Defaults->GetLocationGenSource(), nullptr);
}

}  // namespace
