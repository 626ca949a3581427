// Search areas on a server with clients: handles, the hint marker the players see, and who may
// resolve an area (players only, once, also one already inside when the area opens).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "CharacterTestTypes.h"
#include "Components/QD_MapManager.h"
#include "Core/Logging.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Game/KestruneGameState.h"
#include "KestruneGame/Game/QD_GeneratedWorldMapManager.h"
#include "KestruneGame/LostDruvels/QD_SearchAreaSubsystem.h"
#include "KestruneGame/Map/Features/QD_GameMarkerFeatures.h"
#include "LostDruvels/LostDruvelsTestTypes.h"
#include "Object/UObjectGlobals.h"
#include "QD_WorldSeedBlueprintFunctionLibrary.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

namespace {

// Runs a server with two clients, so that two players can compete for an area, and a listener that
// records how each area ends.
class SearchAreaNet : public ::testing::Test {
 protected:
  void SetUp() override { StartNet(2); }
  void TearDown() override { Net.reset(); }
  // Also called in the middle of a test to get a new world. The old net is destroyed first, and a
  // new listener starts with empty lists.
  void StartNet(int32 NumClients) {
    Net.reset();
    FNetTestOptions Options;
    Options.NumClients = NumClients;
    Options.GameModeClass = ALostDruvelsTestGameMode::StaticClass();
    Net = std::make_unique<FNetTestFixture>(Options);
    ASSERT_TRUE(Net->Start());
    Areas = UQD_SearchAreaSubsystem::Get(Net->GetServerWorld());
    ASSERT_NE(Areas, nullptr);
    Listener = NewObject<ULostDruvelsTestListener>();
    // Listening starts before any request is made, so an area that resolves while it is being
    // opened is recorded too.
    Listener->Listen(Areas);
  }
  UWorld* Server() const { return Net->GetServerWorld(); }
  // A character of the server that the client's player controls.
  ATestCharacter* PlayerPawn(int32 Client, const FVector& At) {
    auto* Pawn = Server()->SpawnActor<ATestCharacter>(At, FRotator::ZeroRotator);
    Net->GetServerPlayerController(Client)->Possess(Pawn);
    return Pawn;
  }
  // Builds an area with a trigger radius of 500. With the default hint radius of 0 the hint sits
  // exactly on the spot. The marker tag is the one FindHint looks for.
  static FQD_SearchAreaRequest Request(const FVector& At, float Hint = 0.f) {
    FQD_SearchAreaRequest R;
    R.PreciseLocation = At;
    R.TriggerRadius = 500.f;
    R.HintRadius = Hint;
    R.HintPinRequest.MarkerArchetypeTag = KestruneGameplayTags::TAG_UI_Map_Pin_LostDruvelSearchArea;
    return R;
  }
  // Returns null while there is no map or no hint, so it can serve as a TickUntil condition. The
  // result points into the map's list and is not kept across ticks.
  static const FQD_MapMarker* FindHint(const UQD_MapManager* Map) {
    if (!Map) return nullptr;
    for (const FQD_MapMarker& Marker : Map->GetMarkers()) {
      if (Marker.CategoryTag == KestruneGameplayTags::TAG_UI_Map_Pin_LostDruvelSearchArea) return &Marker;
    }
    return nullptr;
  }

  FLogCapture Log;
  std::unique_ptr<FNetTestFixture> Net;
  UQD_SearchAreaSubsystem* Areas = nullptr;
  ULostDruvelsTestListener* Listener = nullptr;
};

// Ids are compared with each other and not with fixed numbers, because areas opened earlier in the
// same process have already moved the count.
TEST_F(SearchAreaNet, IdsRunOnAcrossWorldsAndACancelledAreaIsGoneOnce) {
  EXPECT_EQ(UQD_SearchAreaSubsystem::Get(Net->GetClientWorld(0)), nullptr) << "areas live where the rules run";
  FQD_SearchAreaRequest Far = Request(FVector(20000, 0, 0));
  const FQD_SearchAreaHandle First = Areas->RequestSearchArea(Far);
  const FQD_SearchAreaHandle Second = Areas->RequestSearchArea(Far);
  EXPECT_EQ(Second.Id, First.Id + 1);
  EXPECT_EQ(Areas->GetActiveSearchAreaCount(), 2);
  // Taken before the cancel, since the area can no longer be looked up afterwards.
  AQD_SearchAreaActor* Actor = Areas->ActiveAreas[First].Get();
  ASSERT_NE(Actor, nullptr);

  EXPECT_TRUE(Areas->CancelSearchArea(First));
  // A repeated cancel and an empty handle both return false and raise no event, so the listener
  // holds the first cancel alone.
  EXPECT_FALSE(Areas->CancelSearchArea(First));
  EXPECT_FALSE(Areas->CancelSearchArea(FQD_SearchAreaHandle{}));
  EXPECT_EQ(Listener->Canceled, TArray<FQD_SearchAreaHandle>{First});
  EXPECT_TRUE(Actor->IsActorBeingDestroyed());
  EXPECT_FALSE(Areas->IsSearchAreaActive(First));
  EXPECT_FALSE(Areas->IsSearchAreaActive(FQD_SearchAreaHandle{}));
  EXPECT_TRUE(Areas->IsSearchAreaActive(Second));
  EXPECT_EQ(Areas->GetActiveSearchAreaCount(), 1);

  // A new world of the same process continues the count.
  StartNet(0);
  // If the two areas above had ids 5 and 6, this one gets 7, although both the world and the
  // subsystem are new.
  EXPECT_EQ(Areas->RequestSearchArea(Far).Id, Second.Id + 1);
}

// Checks the centre's calculation by itself first, then that a real area uses it with the world's
// seed and shows it on the maps.
TEST_F(SearchAreaNet, TheHintCentreIsTheSpotsOwnWithinItsRadiusAndPlayersSeeItsCircle) {
  struct FCase {
    FVector Spot;
    float Radius;
    int32 Seed;
  };
  // The cases cover the origin, fractional and negative coordinates, a large seed, and radii of
  // zero and below, for which the centre must not move.
  const TArray<FCase> Cases = {
      {FVector(0, 0, 0), 5000.f, 0},         {FVector(1234.4, -987.6, 55.5), 5000.f, 7},
      {FVector(-40000, 30000, -20), 800.f, 32767}, {FVector(1234.4, -987.6, 55.5), 0.f, 7},
      {FVector(10, 20, 30), -1.f, 3},
  };
  for (const FCase& Case : Cases) {
    const FVector Centre = AQD_SearchAreaActor::ComputeHintCentre(Case.Spot, Case.Radius, Case.Seed);
    // Calling it twice with the same input must give the same centre, so a reopened area shows its
    // hint where it was.
    EXPECT_EQ(Centre, AQD_SearchAreaActor::ComputeHintCentre(Case.Spot, Case.Radius, Case.Seed)) << Case.Spot.ToString();
    EXPECT_EQ(Centre.Z, Case.Spot.Z);
    if (Case.Radius <= 0.f) {
      EXPECT_EQ(Centre, Case.Spot) << "no radius: the hint sits on the spot";
    } else {
      // The distance is measured in the plane, since the height is kept. The small margin allows
      // for rounding.
      EXPECT_LE(FVector::Dist2D(Centre, Case.Spot), Case.Radius + 1e-3);
      EXPECT_NE(Centre, Case.Spot);
    }
  }
  // The spot is rounded to whole units first; the seed moves the centre.
  EXPECT_NEAR(AQD_SearchAreaActor::ComputeHintCentre(FVector(1234.4, -987.6, 0), 5000.f, 7).X - 1234.4,
              AQD_SearchAreaActor::ComputeHintCentre(FVector(1234.2, -987.6, 0), 5000.f, 7).X - 1234.2, 1e-6);
  EXPECT_NE(AQD_SearchAreaActor::ComputeHintCentre(FVector(100, 0, 0), 5000.f, 1),
            AQD_SearchAreaActor::ComputeHintCentre(FVector(100, 0, 0), 5000.f, 2));

  // The area's hint marker: at the centre, with its circle, on the server's map and the clients'.
  const FVector Spot(3000, 4000, 50);
  FQD_SearchAreaRequest Hinted = Request(Spot, 2500.f);
  const FQD_SearchAreaHandle Handle = Areas->RequestSearchArea(Hinted);
  const FVector Expected =
      AQD_SearchAreaActor::ComputeHintCentre(Spot, 2500.f, UQD_WorldSeedBlueprintFunctionLibrary::GetWorldSeed());
  const FQD_MapMarker* Hint = FindHint(AKestruneGameState::GetGlobalMapManager(Server()));
  ASSERT_NE(Hint, nullptr);
  EXPECT_EQ(Hint->Location, Expected);
  ASSERT_NE(Hint->FindPayload<FQD_MarkerFeature_Area_Payload>(), nullptr);
  // The circle shows the hint radius of 2500, not the trigger radius of 500, which would give the
  // spot away more closely.
  EXPECT_EQ(Hint->FindPayload<FQD_MarkerFeature_Area_Payload>()->Radius, 2500.f);
  ASSERT_TRUE(Net->TickUntil([&] { return FindHint(AKestruneGameState::GetGlobalMapManager(Net->GetClientWorld(1))); }));
  EXPECT_EQ(FindHint(AKestruneGameState::GetGlobalMapManager(Net->GetClientWorld(1)))->Location, Expected);

  // Closing the area takes its hint off every map.
  ASSERT_TRUE(Areas->CancelSearchArea(Handle));
  // The server's map loses the hint at once. The client's map needs ticks to follow.
  EXPECT_EQ(FindHint(AKestruneGameState::GetGlobalMapManager(Server())), nullptr);
  EXPECT_TRUE(Net->TickUntil([&] { return !FindHint(AKestruneGameState::GetGlobalMapManager(Net->GetClientWorld(1))); }));
}

// Three characters enter one area in turn, and just the first one controlled by a player may end
// it. All start 8000 units away, so nothing resolves when the area opens.
TEST_F(SearchAreaNet, OnlyTheFirstPlayerCharacterResolvesAnArea) {
  ATestCharacter* Ann = PlayerPawn(0, FVector(0, 8000, 100));
  ATestCharacter* Bo = PlayerPawn(1, FVector(0, -8000, 100));
  auto* Creature = Server()->SpawnActor<ATestCharacter>(FVector(8000, 0, 100), FRotator::ZeroRotator);
  int32 Callbacks = 0;
  FQD_SearchAreaRequest Open = Request(FVector(0, 0, 100));
  Open.OnResolved = [&] { ++Callbacks; };
  const FQD_SearchAreaHandle Handle = Areas->RequestSearchArea(Open);
  AQD_SearchAreaActor* Actor = Areas->ActiveAreas[Handle].Get();

  // The creature stands 100 units from the centre, well inside the radius of 500. What it lacks is
  // a player controlling it.
  Creature->SetActorLocation(FVector(100, 0, 100));
  EXPECT_TRUE(Areas->IsSearchAreaActive(Handle)) << "a creature is no searcher";
  // Both players step in before the next frame: the first one resolves it.
  Ann->SetActorLocation(FVector(0, 100, 100));
  // No tick runs between the two moves, so the area must already be closed to Bo when Ann's move
  // returns.
  Bo->SetActorLocation(FVector(0, -100, 100));
  ASSERT_EQ(Listener->Resolved.size(), 1u);
  EXPECT_EQ(Listener->Resolved[0].first, Handle);
  EXPECT_EQ(Listener->Resolved[0].second, Ann);
  EXPECT_EQ(Callbacks, 1);
  EXPECT_FALSE(Areas->IsSearchAreaActive(Handle));
  EXPECT_EQ(Areas->GetActiveSearchAreaCount(), 0);
  EXPECT_TRUE(Actor->IsActorBeingDestroyed());
  // A few more frames show that no late second resolve arrives. A resolved area must not be
  // reported as cancelled either.
  Net->Tick(3);
  EXPECT_EQ(Listener->Resolved.size(), 1u);
  EXPECT_TRUE(Listener->Canceled.empty());
}

// The player stands 100 units from the centre before the area exists, so no later move can trigger
// it.
TEST_F(SearchAreaNet, APlayerAlreadyInsideResolvesTheAreaAsItOpens) {
  ATestCharacter* Ann = PlayerPawn(0, FVector(5000, 5000, 100));
  int32 Callbacks = 0;
  FQD_SearchAreaRequest Open = Request(FVector(5000, 5100, 100), 1000.f);
  Open.OnResolved = [&] { ++Callbacks; };
  // The area resolves inside this call. The listener and the callback have therefore run before
  // the caller receives the handle, yet the listener saw the same one.
  const FQD_SearchAreaHandle Handle = Areas->RequestSearchArea(Open);
  ASSERT_EQ(Listener->Resolved.size(), 1u);
  EXPECT_EQ(Listener->Resolved[0].first, Handle);
  EXPECT_EQ(Listener->Resolved[0].second, Ann);
  EXPECT_EQ(Callbacks, 1);
  EXPECT_FALSE(Areas->IsSearchAreaActive(Handle));
  EXPECT_EQ(Areas->GetActiveSearchAreaCount(), 0) << "no destroyed area is left in the list";
  EXPECT_FALSE(Log.Contains("called with invalid Id"));
  // The hint has to go as well, although the area was closed while it was still opening.
  EXPECT_EQ(FindHint(AKestruneGameState::GetGlobalMapManager(Server())), nullptr);
}

}  // namespace
