/*
 * Prepares a world in which level streaming runs without map files: a replacement loader fills
 * each requested level with one spawned actor, or fails for one chosen path. SetUp installs that
 * loader and fetches the subsystem through which the tests create locations. MakeAsset records
 * every asset it builds, and TearDown discards them and restores the shared loader and console
 * variables before the base fixture is torn down.
 */
#include "LocationsTestFixture.h"

#include "QD_LocationsConsoleVariables.h"
#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(ALocationSourceActor, QDLocationsTests) {}

ALocationSourceActor::ALocationSourceActor() {
  Root = CreateDefaultSubobject<USceneComponent>(FName("Root"));
  SetRootComponent(Root.Get());
  Source = CreateDefaultSubobject<UQD_LocationGenSource>(FName("Source"));
}

void FLocationsTest::SetUp() {
  FEngineTestFixture::SetUp();
  // Returning false is how the loader reports a failed load, which lets a test provoke one by
  // pointing an asset at the Broken map.
  ULevelStreaming::SetLevelLoader([](ULevelStreaming& Streaming, ULevel& Level) {
    if (Streaming.GetWorldAssetPackageName() == "/Game/Maps/Broken") return false;
    FActorSpawnParameters Params;
    // Places the actor in the level being loaded; without an override it would spawn into the
    // world's current level.
    Params.OverrideLevel = &Level;
    Params.bPlacedInLevel = true;
    Params.Name = "Resident";
    return Level.OwningWorld->SpawnActor<AActor>(Params) != nullptr;
  });
  Subsystem = UQD_LocationsWorldSubsystem::GetForWorld(World);
  ASSERT_NE(Subsystem, nullptr);
}

// The loader and the console variables outlive a single test, so values left behind would change
// the tests that run next.
void FLocationsTest::TearDown() {
  ULevelStreaming::SetLevelLoader(nullptr);
  QD_Locations::CVarEnableStreaming->Set(true);
  QD_Locations::CVarUseLegacyLevels->Set(false);
  QD_Locations::CVarLegacyLevelAssets->Set("");
  for (UQD_LocationPrimaryDataAsset* Asset : Assets) Asset->MarkAsGarbage();
  Assets.clear();
  FEngineTestFixture::TearDown();
}

UQD_LocationPrimaryDataAsset* FLocationsTest::MakeAsset(const char* ObjectName, bool bSplit, int32 StreamingDistance) {
  auto* Asset = NewObject<UQD_LocationPrimaryDataAsset>(GetTransientPackage(), UQD_LocationPrimaryDataAsset::StaticClass(),
                                                        FName(ObjectName));
  const FString Name(ObjectName);
  // The two forms exclude each other: a split asset leaves Level unset, and a legacy one leaves
  // GenLevel and ContentLevel unset.
  if (bSplit) {
    Asset->GenLevel = FSoftObjectPath(MapOf(Name + "_Gen"));
    Asset->ContentLevel = FSoftObjectPath(MapOf(Name + "_Content"));
  } else {
    Asset->Level = FSoftObjectPath(MapOf(Name));
  }
  Asset->StreamingDistance = StreamingDistance;
  Asset->LevelBounds = FBox(FVector(-100, -100, 0), FVector(100, 100, 200));
  Assets.push_back(Asset);
  return Asset;
}

ALocationSourceActor* FLocationsTest::SpawnSource(const FVector& At) {
  FActorSpawnParameters Params;
  const FTransform Transform(At);
  return Cast<ALocationSourceActor>(World->SpawnActor(ALocationSourceActor::StaticClass(), &Transform, Params));
}
