// The streaming update: one distance in X and Y loads and unloads around the generation
// sources; pins, always-loaded assets and the enable switch.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LocationsTestFixture.h"
#include "QD_LocationsConsoleVariables.h"

namespace {

using LocationStreaming = FLocationsTest;

// The three placements bracket the limit of 1000: 600 and 800 give exactly 1000 and load, 900
// loads despite a height of -50000, and 1000.01 stays out.
TEST_F(LocationStreaming, ALocationAtItsDistanceInXAndYIsLoadedWhateverItsHeight) {
  UQD_LocationPrimaryDataAsset* Asset = MakeAsset("LA_Tower", /*bSplit=*/true, /*StreamingDistance=*/1000);
  UQD_Location* AtEdge = Create(Asset, FVector(600, 800, 0));          // exactly 1000 away
  UQD_Location* FarBelow = Create(Asset, FVector(-900, 0, -50000));     // height is ignored
  UQD_Location* JustOut = Create(Asset, FVector(0, 1000.01, 0));
  SpawnSource(FVector::ZeroVector);
  TickFrames(2);
  EXPECT_THAT(Active(), ::testing::UnorderedElementsAre(AtEdge, FarBelow)) << "in the grid's order";
  EXPECT_TRUE(AtEdge->IsLoaded() && FarBelow->IsLoaded());
  EXPECT_FALSE(JustOut->IsLoaded());
  EXPECT_TRUE(JustOut->IsGenLoaded()) << "the generation level loads at creation, whatever the distance";
  // The same distance serves for loading and unloading, so a placement exactly on the limit must
  // not drop out again on a later frame.
  TickFrames(1);
  EXPECT_TRUE(AtEdge->IsLoaded()) << "it stays";
}

TEST_F(LocationStreaming, WithoutSourcesTheUnpinnedActiveLocationsUnloadOnTheNextFrame) {
  UQD_LocationPrimaryDataAsset* Split = MakeAsset("LA_Tower");
  UQD_LocationPrimaryDataAsset* Legacy = MakeAsset("LA_Camp", /*bSplit=*/false);
  UQD_LocationPrimaryDataAsset* Always = MakeAsset("LA_Hub");
  Always->AlwaysLoaded = true;
  UQD_Location* Streamed = Create(Split, FVector(100, 0, 0));
  UQD_Location* Pinned = Create(Legacy, FVector(-100, 0, 0));
  // At 5000 from the source the hub is well beyond its distance of 1000, so it is its asset's flag
  // that keeps it loaded.
  UQD_Location* Hub = Create(Always, FVector(5000, 0, 0));
  ALocationSourceActor* Source = SpawnSource(FVector::ZeroVector);
  TickFrames(1);
  // The count covers the placement of the single-level asset; the split one and the hub are not
  // pinned.
  EXPECT_EQ(Subsystem->PinLegacyLocations(), 1) << "already active, still counted";
  EXPECT_THAT(Active(), ::testing::UnorderedElementsAre(Streamed, Pinned)) << "always-loaded ones never enter the list";

  Source->Destroy();
  TickFrames(1);
  EXPECT_FALSE(Streamed->IsLoaded());
  EXPECT_TRUE(Streamed->IsGenLoaded()) << "a game world keeps the generation level";
  EXPECT_TRUE(Pinned->IsLoaded() && Hub->IsLoaded());
  EXPECT_EQ(Active(), TArray<UQD_Location*>{Pinned});

  // Lifting the pin just removes the protection. With no source left, the next update is what
  // unloads the placement.
  Subsystem->UnpinAllLocations();
  EXPECT_TRUE(Pinned->IsLoaded()) << "unpinning unloads nothing itself";
  TickFrames(1);
  EXPECT_FALSE(Pinned->IsLoaded());
  EXPECT_TRUE(Hub->IsLoaded());
  EXPECT_TRUE(Active().empty());
}

TEST_F(LocationStreaming, WithStreamingOffNothingMovesByDistanceWhileExplicitLoadsWork) {
  // The switch is a console variable shared between tests; TearDown turns it back on.
  QD_Locations::CVarEnableStreaming->Set(false);
  UQD_LocationPrimaryDataAsset* Asset = MakeAsset("LA_Tower");
  UQD_Location* Near = Create(Asset, FVector(100, 0, 0));
  UQD_Location* Explicit = Create(Asset, FVector(9000, 0, 0));
  SpawnSource(FVector::ZeroVector);
  Explicit->Load();
  TickFrames(2);
  EXPECT_FALSE(Near->IsLoaded());
  EXPECT_TRUE(Explicit->IsLoaded());

  // Once streaming is on again, Near at 100 loads by distance. Explicit at 9000 is far outside its
  // range and still stays, so the update must not unload a placement merely because it is distant.
  QD_Locations::CVarEnableStreaming->Set(true);
  TickFrames(1);
  EXPECT_TRUE(Near->IsLoaded());
  EXPECT_TRUE(Explicit->IsLoaded()) << "a load outside the streaming update is not undone by it";
}

}  // namespace
