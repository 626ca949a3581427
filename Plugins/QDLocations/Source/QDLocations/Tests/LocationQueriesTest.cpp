// Registry queries, the placement checksum, and removal of a placement's locations.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LocationsTestFixture.h"
#include "Tags/NativeGameplayTag.h"

UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Test_Loc_A_B, "Test.Loc.A.B")
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Test_Loc_A_B_C, "Test.Loc.A.B.C")
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Test_Loc_Other, "Test.Loc.Other")

namespace {

using ::testing::ElementsAre;
using LocationQueries = FLocationsTest;

// Two assets are placed, P tagged A.B and C tagged A.B.C, so one query can match a parent and
// another an exact tag. The location arrays are compared in order, so P has to come before C
// wherever both are found.
TEST_F(LocationQueries, TagsMatchParentsOfTheQueryNamesIgnoreCaseAndBiomesAreListed) {
  UQD_LocationPrimaryDataAsset* Parent = MakeAsset("LA_Parent");
  Parent->Tags.AddTag(TAG_Test_Loc_A_B);
  Parent->Name = "Watchtower";
  UQD_LocationPrimaryDataAsset* Child = MakeAsset("LA_Child");
  Child->Tags.AddTag(TAG_Test_Loc_A_B_C);
  UQD_Location* P = Create(Parent, FVector(0, 0, 0));
  UQD_Location* C = Create(Child, FVector(5000, 0, 0));
  struct FCase {
    FGameplayTagContainer Query;
    TArray<UQD_Location*> Expected;
  };
  // Matching climbs from the query to its parents, not down to its children. Asking for A.B.C
  // finds P through the parent A.B as well as C itself, while asking for A.B finds P and leaves
  // out C, whose tag is more specific. An empty query filters nothing and returns both.
  const FCase Cases[] = {
      {FGameplayTagContainer(TAG_Test_Loc_A_B_C), {P, C}},
      {FGameplayTagContainer(TAG_Test_Loc_A_B), {P}},
      {FGameplayTagContainer(TAG_Test_Loc_Other), {}},
      {FGameplayTagContainer(), {P, C}},
  };
  for (const FCase& Case : Cases) {
    TArray<UQD_Location*> Found;
    Subsystem->GetLocationsWithTags(Case.Query, Found);
    EXPECT_EQ(Found, Case.Expected) << *Case.Query.ToStringSimple();
  }
  // The array starts with a null entry, which must survive in front of the match. A query that
  // cleared its output would lose it.
  TArray<UQD_Location*> Named = {nullptr};
  Subsystem->GetLocationsByName("WATCHTOWER", Named);
  EXPECT_THAT(Named, ElementsAre(nullptr, P)) << "appends";

  // The biome is assigned after C was placed, so the query has to see the asset's current list and
  // not one taken at creation.
  auto* Forest = NewObject<UVoxelFloatMetadata>();
  Child->Biomes = {Forest};
  TArray<UQD_Location*> InForest;
  Subsystem->GetLocationsInBiome(Forest, InForest);
  EXPECT_THAT(InForest, ElementsAre(C));
}

TEST_F(LocationQueries, DistanceAndOverlapQueriesUseTheWorldBounds) {
  UQD_LocationPrimaryDataAsset* Asset = MakeAsset("LA_Tower");  // bounds +-100 in X and Y, 0..200 in Z
  UQD_Location* Near = Create(Asset, FVector(1000, 0, 0));
  // A scale of 5 turns the local -100..100 into -500..500 around X 3000, and the local height of
  // 200 into 1000, which gives the box expected below.
  UQD_Location* Scaled = Subsystem->CreateLocation(Asset, FTransform(FRotator::ZeroRotator, FVector(3000, 0, 0), FVector(5)));
  EXPECT_TRUE(Scaled->GetLocationBounds().Equals(FBox(FVector(2500, -500, 0), FVector(3500, 500, 1000))));

  TArray<UQD_Location*> Within;
  // Near's box starts at X 900, so its gap from the origin in X and Y is exactly 900 and equals
  // the radius. Scaled starts at X 2500 and stays out of reach.
  Subsystem->GetLocationsWithinRadius(FVector(0, 0, -9999), 900.f, Within);
  EXPECT_THAT(Within, ElementsAre(Near)) << "touching counts, height does not";
  // Emptied so that the earlier hit cannot remain in the result; a radius one unit short of the
  // gap must find nothing.
  Within.clear();
  Subsystem->GetLocationsWithinRadius(FVector(0, 0, 0), 899.f, Within);
  EXPECT_TRUE(Within.empty());

  // Height does count for this query. The box meets Scaled at X 2500 and Z 1000, and touching is
  // an overlap; raising its floor to 1001 in the next check ends the contact.
  EXPECT_TRUE(Subsystem->IsIntersectingWithAnyLocation(FBox(FVector(2400, 400, 1000), FVector(2500, 600, 1100))));
  EXPECT_FALSE(Subsystem->IsIntersectingWithAnyLocation(FBox(FVector(2400, 400, 1001), FVector(2500, 600, 1100))));
  // The distance runs to the placement's position, not to its bounds. From Y 500 the box edge at Y
  // 100 is just 400 away, yet the next check expects false because the position is exactly 500
  // away.
  EXPECT_TRUE(Subsystem->IsCloseToLocationType(Asset, FVector(1000, 499, 0), 500.f));
  EXPECT_FALSE(Subsystem->IsCloseToLocationType(Asset, FVector(1000, 500, 0), 500.f)) << "strictly closer";
  // An asset without placements is close to nothing, however large the radius.
  EXPECT_FALSE(Subsystem->IsCloseToLocationType(MakeAsset("LA_None"), FVector::ZeroVector, 1e9f));
  // X 2000 lies 1000 from both Near and Scaled, so a later candidate must be strictly nearer to
  // replace an earlier one.
  EXPECT_EQ(Subsystem->GetFirstLocationOfTypeFromPosition(Asset->GetPrimaryAssetId(), FVector(2000, 0, 0)), Near)
      << "equally far: the first stays";
  EXPECT_EQ(Subsystem->GetFirstLocationFromAsset(Asset), Near);
}

TEST_F(LocationQueries, TheChecksumIgnoresRegistrationOrderAndFollowsIntegerPositionAndYaw) {
  UQD_LocationPrimaryDataAsset* A = MakeAsset("LA_A");
  UQD_LocationPrimaryDataAsset* B = MakeAsset("LA_B");
  auto Checksum = [this](int32& Count) { return Subsystem->ComputeLocationsChecksum(Count); };
  // Starting at -1 shows that the count is written even when the registry is empty.
  int32 Count = -1;
  EXPECT_EQ(Checksum(Count), 0u);
  EXPECT_EQ(Count, 0);

  struct FPlaced {
    UQD_LocationPrimaryDataAsset* Asset;
    FVector At;
    double Yaw;
  };
  // Replaces whatever is registered with the given placements, in the given order, and returns
  // their checksum, so that each call starts from an empty registry.
  auto Place = [&](const TArray<FPlaced>& Order) {
    // The loop walks a separate array filled by GetAllLocations, because RemoveLocation changes
    // the registry while the loop runs.
    for (UQD_Location* Location : [&] {
           TArray<UQD_Location*> All;
           Subsystem->GetAllLocations(All);
           return All;
         }()) {
      Subsystem->RemoveLocation(Location);
      Location->Release();
    }
    for (const FPlaced& P : Order) Create(P.Asset, P.At, FRotator(0, P.Yaw, 0));
    int32 N = 0;
    const uint32 Crc = Checksum(N);
    EXPECT_EQ(N, Num(Order));
    return Crc;
  };
  const FPlaced First{A, FVector(10.2, 20, 30), 90}, Second{B, FVector(-40, 50.4, 60), 0};
  const uint32 Base = Place({First, Second});
  EXPECT_EQ(Place({Second, First}), Base);
  // Positions are rounded to the nearest integer, not cut off: 10.2 and 10.4 both become 10, while
  // 10.5 in the next check becomes 11 and changes the result.
  EXPECT_EQ(Place({{A, FVector(10.4, 20, 30), 90}, Second}), Base) << "the same integers";
  EXPECT_NE(Place({{A, FVector(10.5, 20, 30), 90}, Second}), Base);
  EXPECT_NE(Place({{A, FVector(10.2, 20, 30), 91}, Second}), Base);
  // This has the position and yaw of Second but uses asset A, so the asset is the one difference
  // from the base set.
  EXPECT_NE(Place({First, {A, FVector(-40, 50.4, 60), 0}}), Base) << "the asset path counts";

  // An asset whose locations are all gone keeps its key and answers nothing.
  TArray<UQD_Location*> FromB;
  // The last Place call used A twice, so B's earlier placement was removed and none took its
  // place.
  Subsystem->GetLocationsFromAsset(B, FromB);
  EXPECT_TRUE(FromB.empty());
  EXPECT_TRUE(Subsystem->RegisteredLocations.contains(B));
}

TEST_F(LocationQueries, ScriptsReachTheRegistryAndQueriesButNotCreationOrStreaming) {
  const UClass* Class = UQD_LocationsWorldSubsystem::StaticClass();
  const std::pair<const char*, bool> Cases[] = {
      {"Get", true},
      {"PinLegacyLocations", true},
      {"UnpinAllLocations", true},
      {"GetPendingGenerationLoadCount", true},
      {"GetAllLocations", true},
      {"GetActiveLocations", true},
      {"GetLocationsByName", true},
      {"GetLocationsFromAsset", true},
      {"GetLocationsWithTags", true},
      {"GetLocationsInBiome", true},
      {"GetLocationsWithinRadius", true},
      {"GetFirstLocationFromAsset", true},
      {"GetFirstLocationOfTypeFromPosition", true},
      {"IsCloseToLocationType", true},
      {"IsIntersectingWithAnyLocation", true},
      {"CreateLocation", false},
      {"UpdateStreaming", false},
      {"RemoveLoadingLocation", false},
      {"ComputeLocationsChecksum", false},
  };
  for (const auto& [Name, bCallable] : Cases) {
    const UFunction* Function = Class->FindFunctionByName(FName(Name));
    // A name that reflection does not know also counts as not callable, so the false cases hold
    // both for an unregistered function and for one registered without the flag.
    EXPECT_EQ(Function && Function->HasAnyFunctionFlags(FUNC_BlueprintCallable), bCallable) << Name;
  }

  // Called through their script entries they answer as the native calls do.
  UQD_LocationPrimaryDataAsset* Asset = MakeAsset("LA_Script");
  Asset->Name = "Camp";
  UQD_Location* Placed = Create(Asset, FVector(100, 0, 0));
  // ProcessEvent reads and writes a raw block of memory, so the fields of these structs must
  // follow the function's parameters in type and order, with the return value last.
  struct FGetParms {
    const UObject* WorldContextObject;
    UQD_LocationsWorldSubsystem* ReturnValue;
  } GetParms{World, nullptr};
  Subsystem->ProcessEvent(Class->FindFunctionByName("Get"), &GetParms);
  EXPECT_EQ(GetParms.ReturnValue, Subsystem);
  struct FByNameParms {
    FString LocationName;
    TArray<UQD_Location*> OutLocations;
  } ByName{"camp", {}};
  Subsystem->ProcessEvent(Class->FindFunctionByName("GetLocationsByName"), &ByName);
  EXPECT_THAT(ByName.OutLocations, ElementsAre(Placed));
  struct FCloseParms {
    UQD_LocationPrimaryDataAsset* AssetId;
    FVector Position;
    float Radius;
    bool ReturnValue;
  } Close{Asset, FVector(150, 0, 0), 60.f, false};
  Subsystem->ProcessEvent(Class->FindFunctionByName("IsCloseToLocationType"), &Close);
  EXPECT_TRUE(Close.ReturnValue);
}

}  // namespace
