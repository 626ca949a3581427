// The placement node: biome candidates, the placement tests and their order, priorities,
// forced placement, the output points, and the release of what one execution placed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Framework/AssetManager.h"
#include "LocationsTestFixture.h"
#include "Object/Reflection.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGData.h"
#include "QD_LocationsPlacer.h"
#include "Voxel/VoxelLayers.h"

namespace {

using ::testing::ElementsAre;

// Holds one generator actor with its component, the node's settings and the input points. A test
// makes its biomes first, then assets and points, calls Run and compares positions;
// Component->Cleanup takes the placed locations out again, so a test can run the node more than
// once.
class LocationPlacement : public FLocationsTest {
 protected:
  void SetUp() override {
    FLocationsTest::SetUp();
    Generator = World->SpawnActor<AActor>();
    Component = NewObject<UPCGComponent>(Generator);
    Component->RegisterComponent();
    Settings = NewObject<UQD_LocationsPlacer>();
    Settings->ManuallyAddLocations = true;
    Points = NewObject<UPCGPointData>();
  }
  void TearDown() override {
    // Biomes and assets live in packages of their own and not in the test world, so they are given
    // up here explicitly.
    for (UObject* Object : Owned) Object->MarkAsGarbage();
    FLocationsTest::TearDown();
  }

  // A biome channel listed by the asset manager, and its weight attribute on the points.
  UVoxelFloatMetadata* MakeBiome(const char* Name) {
    const FString Path = FString("/Game/LocationPlacementTest/") + Name;
    auto* Biome = NewObject<UVoxelFloatMetadata>(CreatePackage(Path), UVoxelFloatMetadata::StaticClass(), FName(Name));
    Owned.push_back(Biome);
    // The id's name and the object path must both fit the object just created, for example
    // B_Forest and "/Game/LocationPlacementTest/B_Forest.B_Forest".
    UAssetManager::Get().AddDynamicAsset(FPrimaryAssetId("VoxelFloatMetadata", FName(Name)), Path + "." + Name);
    // The attribute carries the biome's name, which is how a point's weight is matched to the
    // biome. A point that sets no value reads the default of 0.
    Points->Metadata->CreateAttribute<float>(FName(Name), 0.f, true, false);
    return Biome;
  }
  // A location asset in a package of its own (so that it has a path), listed for placement.
  UQD_LocationPrimaryDataAsset* MakePlaced(const char* Name, int32 MaxAmount = 1) {
    const FString Path = FString("/Game/LocationPlacementTest/") + Name;
    auto* Asset = NewObject<UQD_LocationPrimaryDataAsset>(CreatePackage(Path), UQD_LocationPrimaryDataAsset::StaticClass(),
                                                          FName(Name));
    Owned.push_back(Asset);
    Asset->Level = FSoftObjectPath(MapOf(Name));
    Asset->MaxAmount = MaxAmount;
    // The box is 200 units wide in X and Y, so two unrotated locations overlap when they are less
    // than 200 apart on both axes, as at X 1000 and 1150.
    Asset->LevelBounds = FBox(FVector(-100, -100, 0), FVector(100, 100, 200));
    const FPrimaryAssetId Id("LocationAsset", FName(Name));
    UAssetManager::Get().AddDynamicAsset(Id, Path + "." + Name);
    // Appends to the list the node places from; the calls' order is the list's order, which the
    // priority test relies on being overruled.
    Settings->LocationsToPlace.push_back(Id);
    return Asset;
  }
  // A point with weights per biome.
  void AddPoint(const FVector& At, std::initializer_list<std::pair<UVoxelFloatMetadata*, float>> Weights,
                const FRotator& Rotation = FRotator::ZeroRotator) {
    FPCGPoint Point;
    Point.Transform = FTransform(Rotation, At);
    // The entry has to exist before the weights are written, since the values are stored under its
    // key.
    Point.MetadataEntry = Points->Metadata->AddEntry();
    for (const auto& [Biome, Weight] : Weights) {
      // The attribute is there only if the biome came from MakeBiome, which has to run before the
      // point is added.
      Points->Metadata->GetMutableAttribute(Biome->GetFName())->SetValue(Point.MetadataEntry, Weight);
    }
    Points->Points.push_back(Point);
  }
  // Runs the node to the end, loading frame by frame; Calls counts the node's calls.
  const UPCGPointData* Run(std::function<double()> Clock = {}) {
    const FPCGElementPtr Element = Settings->GetElement();
    Context = Element->CreateContext();
    Context->Settings = Settings;
    Context->SourceComponent = Component;
    Context->Clock = std::move(Clock);
    Context->InputData.TaggedData.push_back(FPCGTaggedData{Points, {}, UQD_LocationsPlacer::PointsLabel});
    // Execute returns false while it has more to do, and the frame in between lets pending loads
    // proceed. Finishing on the third call leaves Calls at 3; giving up leaves it at 101, which is
    // why a test can check for at most 100.
    for (Calls = 1; Calls <= 100 && !Element->Execute(Context.get()); ++Calls) TickFrames(1);
    const auto Out = Context->OutputData.GetDataByPin<UPCGPointData>(UQD_LocationsPlacer::LocationsLabel);
    return Out.empty() ? nullptr : Out.front();
  }
  // Returns positions in creation order, so comparing the array also checks the order in which the
  // node placed them.
  TArray<FVector> PlacedAt(const UQD_LocationPrimaryDataAsset* Asset) const {
    TArray<UQD_Location*> Found;
    Subsystem->GetLocationsFromAsset(Asset, Found);
    TArray<FVector> Out;
    for (const UQD_Location* Location : Found) Out.push_back(Location->GetWorldPosition());
    return Out;
  }

  AActor* Generator = nullptr;
  UPCGComponent* Component = nullptr;
  UQD_LocationsPlacer* Settings = nullptr;
  UPCGPointData* Points = nullptr;
  std::unique_ptr<FPCGContext> Context;
  int32 Calls = 0;
  TArray<UObject*> Owned;
};

TEST_F(LocationPlacement, AWeightOfOneTenthMakesACandidateAndCandidatesGoNearestTheOriginFirst) {
  UVoxelFloatMetadata* Forest = MakeBiome("B_Forest");
  UQD_LocationPrimaryDataAsset* Camp = MakePlaced("LA_Camp", /*MaxAmount=*/3);
  Camp->Biomes = {Forest};
  // Small enough that the points, 2000 units apart, never reject one another; only the weight
  // decides here.
  Camp->DistanceToSimilar = 10.f;
  // The points are added out of order, so the expected order 3000, 5000, 9000 can only come from
  // sorting by distance.
  AddPoint(FVector(9000, 0, 0), {{Forest, 1.f}});
  AddPoint(FVector(3000, 0, 0), {{Forest, 0.1f}});
  AddPoint(FVector(1000, 0, 0), {{Forest, 0.099f}});
  AddPoint(FVector(5000, 0, 0), {{Forest, 0.5f}});
  AddPoint(FVector(7000, 0, 0), {});  // the attribute's default, 0
  const UPCGPointData* Out = Run();
  // Weight 0.1 at X 3000 is accepted and 0.099 at X 1000 is not. Three candidates remain for an
  // amount of 3, so the warning checked next must be absent.
  EXPECT_THAT(PlacedAt(Camp), ElementsAre(FVector(3000, 0, 0), FVector(5000, 0, 0), FVector(9000, 0, 0)));
  EXPECT_FALSE(Log.Contains("Could not place all locations for LA_Camp"));

  ASSERT_NE(Out, nullptr);
  ASSERT_EQ(Num(Out->GetPoints()), 3);
  const FPCGPoint& First = Out->GetPoints()[0];
  EXPECT_EQ(First.BoundsMin, FVector(3100, 100, 0));
  EXPECT_EQ(First.BoundsMax, FVector(3100, 100, 200));
  const FPCGMetadataAttribute* AssetAttribute = Out->ConstMetadata()->GetConstAttribute("LocationAsset");
  ASSERT_NE(AssetAttribute, nullptr);
  EXPECT_EQ(std::get<FSoftObjectPath>(AssetAttribute->GetValueFromItemKey(First.MetadataEntry)),
            FSoftObjectPath("/Game/LocationPlacementTest/LA_Camp.LA_Camp"));
  EXPECT_EQ(Component->GetNumManagedResources(), 2);
}

// Every clock reading past the slice: each call tests one candidate, and the next goes on from
// there, with the result a single call gives.
TEST_F(LocationPlacement, PlacementGoesOnOverSeveralCallsWhenTheSliceRunsOut) {
  UVoxelFloatMetadata* Forest = MakeBiome("B_Forest");
  UQD_LocationPrimaryDataAsset* Camp = MakePlaced("LA_Camp", /*MaxAmount=*/2);
  UQD_LocationPrimaryDataAsset* Hut = MakePlaced("LA_Hut", /*MaxAmount=*/2);
  Camp->Biomes = {Forest};
  Hut->Biomes = {Forest};
  Hut->Priority = Camp->Priority + 1;
  // Camp has the lower priority number and goes first: it takes 1000, is refused at 1100 because
  // the boxes overlap, and takes 3000. Hut finds these places occupied and takes 5000 and 7000.
  for (const double X : {1000.0, 1100.0, 3000.0, 5000.0, 7000.0}) AddPoint(FVector(X, 0, 0), {{Forest, 1.f}});
  double Now = 0.0;
  // Every reading moves the clock on by 0.010, so the time slice is used up again and again and
  // the node has to resume from its saved state.
  const UPCGPointData* Out = Run([&Now] { return Now += 0.010; });
  EXPECT_GT(Calls, 4);
  EXPECT_LE(Calls, 100);
  EXPECT_THAT(PlacedAt(Camp), ElementsAre(FVector(1000, 0, 0), FVector(3000, 0, 0)));
  EXPECT_THAT(PlacedAt(Hut), ElementsAre(FVector(5000, 0, 0), FVector(7000, 0, 0)));
  ASSERT_NE(Out, nullptr);
  EXPECT_EQ(Num(Out->GetPoints()), 4);
  EXPECT_FALSE(Log.Contains("Could not place all locations"));
}

TEST_F(LocationPlacement, EachTestRejectsAtItsEdgeAndTheAmountDecidesTheWarning) {
  UVoxelFloatMetadata* Plain = MakeBiome("B_Plain");
  // bWarns tells whether the node must report that it could not place the full amount.
  struct FCase {
    const char* Name;
    int32 MaxAmount;
    std::function<void(UQD_LocationPrimaryDataAsset&)> Configure;
    TArray<FVector> Expected;
    bool bWarns;
  };
  // Points by distance from the origin: level (a slope of exactly 0) at Z exactly 50, one
  // overlapping it, one at Z 49, one rolled by 45 degrees.
  AddPoint(FVector(1000, 0, 50), {{Plain, 1.f}});
  AddPoint(FVector(1150, 0, 0), {{Plain, 1.f}});
  AddPoint(FVector(2000, 0, 49), {{Plain, 1.f}});
  AddPoint(FVector(3000, 0, 0), {{Plain, 1.f}}, FRotator(0, 0, 45));
  // LA_Edges accepts slope 0 at tolerance 0 and Z 50 at MinZ 50, but not Z 49; its amount of 0
  // still places one and ends with the warning. LA_Near refuses X 2000, only 1000 from the first,
  // and accepts X 3000. LA_Single shows that the distance rule does nothing without an earlier
  // location of the asset. LA_Negative places nothing and warns.
  const FCase Cases[] = {
      {"LA_Edges", 0, [](UQD_LocationPrimaryDataAsset& A) { A.SlopeTolerance = 0.f; A.UseMinZ = true; A.MinZ = 50.f; },
       {FVector(1000, 0, 50)}, true},
      {"LA_Near", 2, [](UQD_LocationPrimaryDataAsset& A) { A.DistanceToSimilar = 1500.f; },
       {FVector(1000, 0, 50), FVector(3000, 0, 0)}, false},
      {"LA_Single", 1, [](UQD_LocationPrimaryDataAsset& A) { A.DistanceToSimilar = 1e9f; }, {FVector(1000, 0, 50)}, false},
      {"LA_Negative", -1, [](UQD_LocationPrimaryDataAsset&) {}, {}, true},
  };
  for (const FCase& Case : Cases) {
    // MakePlaced appends, so without this the assets of earlier cases would be placed again and
    // occupy the points.
    Settings->LocationsToPlace.clear();
    UQD_LocationPrimaryDataAsset* Asset = MakePlaced(Case.Name, Case.MaxAmount);
    Case.Configure(*Asset);
    Log.Clear();
    Run();
    EXPECT_EQ(PlacedAt(Asset), Case.Expected) << Case.Name;
    EXPECT_EQ(Log.Contains(FString("Could not place all locations for ") + Case.Name), Case.bWarns) << Case.Name;
    Component->Cleanup();  // each case places into an empty registry
  }
}

TEST_F(LocationPlacement, PrioritiesGoFirstTiesByPathAndForcedPlacementSkipsEveryTest) {
  UVoxelFloatMetadata* Hills = MakeBiome("B_Hills");
  UVoxelFloatMetadata* Coast = MakeBiome("B_Coast");
  UQD_LocationPrimaryDataAsset* Late = MakePlaced("LA_Late");
  UQD_LocationPrimaryDataAsset* TieB = MakePlaced("LA_TieB");
  // The lower-case prefix matters: compared by case, "LA_TieB" would sort before "la_TieA". TieB
  // also comes first in the list, so neither list order nor a case-sensitive comparison gives the
  // expected result.
  UQD_LocationPrimaryDataAsset* TieA = MakePlaced("la_TieA");
  UQD_LocationPrimaryDataAsset* Anywhere = MakePlaced("LA_Anywhere");
  // Lower numbers go first: the two ties at 10, then Late at 200, then Anywhere at 300. With an
  // amount of 1 each, every asset takes the nearest point its predecessors left.
  Late->Priority = 200;
  TieA->Priority = TieB->Priority = 10;
  Anywhere->Priority = 300;
  for (auto* Asset : {Late, TieA, TieB}) Asset->Biomes = {Hills};
  AddPoint(FVector(100, 0, 0), {{Hills, 1.f}});
  AddPoint(FVector(5000, 0, 0), {{Hills, 1.f}});
  AddPoint(FVector(9000, 0, 0), {{Hills, 1.f}});
  // The only point without Hills weight: the three assets bound to Hills cannot take it, while
  // Anywhere can.
  AddPoint(FVector(20000, 0, 0), {{Coast, 1.f}});
  Run();
  EXPECT_THAT(PlacedAt(TieA), ElementsAre(FVector(100, 0, 0))) << "the path decides a tie, ignoring case";
  EXPECT_THAT(PlacedAt(TieB), ElementsAre(FVector(5000, 0, 0)));
  EXPECT_THAT(PlacedAt(Late), ElementsAre(FVector(9000, 0, 0)));
  EXPECT_THAT(PlacedAt(Anywhere), ElementsAre(FVector(20000, 0, 0))) << "no biomes: every biome's candidates";

  // Empties the registry, so that the second run finds X 100 and X 5000 free again.
  Component->Cleanup();
  Settings->ForcePlaceLocations = true;
  TieA->MaxAmount = 2;
  // No slope is below zero, so the slope test would refuse every point. Forced placement ignores
  // it but still keeps to the amount of 2 and the order by distance.
  TieA->SlopeTolerance = -1.f;
  Run();
  EXPECT_THAT(PlacedAt(TieA), ElementsAre(FVector(100, 0, 0), FVector(5000, 0, 0))) << "whatever the tests say";
}

TEST_F(LocationPlacement, ReleaseTakesThePlacedLocationsOutAndDestroysTheirActors) {
  UVoxelFloatMetadata* Forest = MakeBiome("B_Forest");
  UQD_LocationPrimaryDataAsset* Camp = MakePlaced("LA_Camp", 2);
  AddPoint(FVector(0, 0, 0), {{Forest, 1.f}});
  // Far outside the reach of the source at the origin, so of the two locations only the first
  // becomes active.
  AddPoint(FVector(50000, 0, 0), {{Forest, 1.f}});
  SpawnSource(FVector::ZeroVector);
  Run();
  TArray<UQD_Location*> Placed;
  Subsystem->GetLocationsFromAsset(Camp, Placed);
  ASSERT_EQ(Num(Placed), 2);
  EXPECT_EQ(Active(), TArray<UQD_Location*>{Placed[0]}) << "the streaming update ran at once";
  AActor* Prop = World->SpawnActor<AActor>();
  // The actor is hung on the inactive location on purpose: release has to destroy the actors of a
  // location that was never streamed in as well.
  Placed[1]->TempActors.push_back(Prop);

  Component->Cleanup();
  TArray<UQD_Location*> Left;
  Subsystem->GetAllLocations(Left);
  EXPECT_TRUE(Left.empty());
  EXPECT_EQ(Subsystem->GetLocationGrid().GetNumItems(), 0);
  EXPECT_FALSE(IsValid(Prop));
  EXPECT_EQ(Placed[0]->GetStreamingDynamic(), nullptr);
  // The location has let go of its streaming level already, but the world drops the level from its
  // own list only when a frame runs.
  TickFrames(1);
  EXPECT_TRUE(World->GetStreamingLevels().empty());
}

}  // namespace
