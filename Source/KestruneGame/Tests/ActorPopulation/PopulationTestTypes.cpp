/*
 * Builds the objects the population tests share and the net fixture that uses them. The first call
 * to FPopulationAssets::Get creates the biome, its population settings and two actor types, then
 * writes the types into the archetypes' class defaults, so they outlive any single test. Each
 * SetUp starts the worlds and registers the shared objects with the asset manager. Tests then call
 * PlacePawn to put a player's pawn where a case needs it.
 */
#include "KestruneGame/Tests/ActorPopulation/PopulationTestTypes.h"

#include "Framework/AssetManager.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/ActorPopulation/QD_PopulationSpawnHandlers.h"
#include "KestruneGame/PCG/QD_MicroBiomeData.h"
#include "KestruneGame/Tests/CharacterTestTypes.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Tags/GameplayTagsManager.h"
#include "Voxel/VoxelLayers.h"
#include "World/SceneComponent.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UTestGurrowArchetype, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UTestOtherArchetype, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ATestPopulationPawn, KestruneGameTests) {}

UTestGurrowArchetype::UTestGurrowArchetype() {
  SpawnHandler = UQD_Character_ActorSpawnHandler::StaticClass();
  SpawnConditions = {UQD_SpawnCondition_MinDistanceFromPlayers::StaticClass(),
                     UQD_SpawnCondition_IsNotInBlockingVolume::StaticClass()};
}

ATestPopulationPawn::ATestPopulationPawn() {
  Root = CreateDefaultSubobject<USceneComponent>("Root");
  SetRootComponent(Root.Get());
}

namespace QD_PopulationTest {
namespace {
FGameplayTag Tag(const char* Name) {
  return UGameplayTagsManager::Get().AddNativeGameplayTag(FName(Name));
}
}  // namespace

// The lambda runs on the first call, and later calls return the same objects. Nothing here resets
// them, so a change a test makes to them carries over to the tests after it.
FPopulationAssets& FPopulationAssets::Get() {
  static FPopulationAssets Assets = [] {
    FPopulationAssets Made;
    UPackage* Package = GetTransientPackage();
    Made.Metadata = TStrongObjectPtr(NewObject<UVoxelFloatMetadata>(Package, FName("VM_TestMeadow")));
    Made.Type = TStrongObjectPtr(NewObject<UQD_ActorTypeSettings>(Package, FName("AT_TestGurrow"), RF_Public | RF_Standalone));
    Made.Type->Tag = Tag("Character.Gurrow");
    Made.Type->StreamingSettings = NewObject<UQD_ActorStreamingSettings>(Made.Type.Get());
    // Distances are in centimetres, so 10000 is 100 m.
    Made.Type->StreamingSettings->SetSpawnDistance(10000.f);
    Made.OtherType = TStrongObjectPtr(NewObject<UQD_ActorTypeSettings>(Package, FName("AT_TestOther")));
    Made.OtherType->Tag = Tag("Character.Druvel");
    Made.OtherType->Enabled = false;
    // Populator entries name an archetype by class, so the actor type has to be reachable through
    // that class's default object.
    GetMutableDefault<UTestGurrowArchetype>()->ActorTypeSettings = Made.Type.Get();
    GetMutableDefault<UTestOtherArchetype>()->ActorTypeSettings = Made.OtherType.Get();

    // No strong pointer holds the population settings directly; the biome's
    // ActorPopulationSettings is what refers to them.
    auto* Population = NewObject<UQD_MicrobiomeActorPopulationSettings>(Package, FName("PS_TestMeadow"));
    FQD_MicrobiomePopulatorEntry Gurrows;
    Gurrows.ArchetypeSettings = UTestGurrowArchetype::StaticClass();
    // A square kilometre is 1,000,000 m², so 100 actors come to one per 10,000 m², a square 100 m
    // on a side.
    Gurrows.ActorsPerKilometerSquared = 100.f;
    FQD_MicrobiomePopulatorEntry Others;
    Others.ArchetypeSettings = UTestOtherArchetype::StaticClass();
    Population->Populators = {Gurrows, Others};
    Made.Biome = TStrongObjectPtr(NewObject<UPCGMicroBiomeDataCollection>(Package, FName("MB_TestMeadow")));
    Made.Biome->MicroBiomeMetaData = Made.Metadata.Get();
    Made.Biome->ActorPopulationSettings = Population;
    Made.Biome->BiomeTags.AddTag(Tag("Biome.Meadow"));
    return Made;
  }();
  return Assets;
}

void FPopulationAssets::Register() const {
  UAssetManager& Manager = UAssetManager::Get();
  Manager.AddDynamicAsset(Biome->GetPrimaryAssetId(), FSoftObjectPath(Biome.Get()));
  Manager.AddDynamicAsset(Type->GetPrimaryAssetId(), FSoftObjectPath(Type.Get()));
  Manager.AddDynamicAsset(FPrimaryAssetId(FPrimaryAssetType("Character"), FName("Gurrow")),
                          FSoftObjectPath("/Game/Characters/Gurrow/Gurrow.Gurrow"));
}

FNetTestOptions FPopulationNetTest::GetNetOptions() const {
  FNetTestOptions Options;
  Options.NumClients = 2;
  Options.bCreateGameInstances = true;
  Options.SpawnLevelActors = [](UWorld& World) { World.SpawnActor<ATestFloor>(FVector::ZeroVector, FRotator::ZeroRotator); };
  return Options;
}

// The temporary saved directory exists before the worlds start, and registration waits until the
// base set-up is done. TearDown goes the other way, stopping the worlds before the directory goes.
void FPopulationNetTest::SetUp() {
  SavedDir = std::make_unique<FScopedTemporarySavedDir>();
  FNetTest::SetUp();
  Assets.Register();
}

void FPopulationNetTest::TearDown() {
  FNetTest::TearDown();
  SavedDir.reset();
}

// A failed ASSERT returns from this helper only, so the calling test runs on unless it checks for
// a fatal failure itself.
void FPopulationNetTest::PlacePawn(int32 ClientIndex, const FVector& Location) {
  APlayerController* Controller = Net->GetServerPlayerController(ClientIndex);
  ASSERT_NE(Controller, nullptr);
  // The cast gives null both for no pawn and for a pawn of another class; the latter is destroyed
  // below before the controller gets its replacement.
  APawn* Pawn = Cast<ATestPopulationPawn>(Controller->GetPawn());
  if (!Pawn) {
    if (APawn* Old = Controller->GetPawn()) Old->Destroy();
    Pawn = Server()->SpawnActor<ATestPopulationPawn>(FVector::ZeroVector, FRotator::ZeroRotator);
    ASSERT_NE(Pawn, nullptr);
    Controller->Possess(Pawn);
  }
  Pawn->SetActorLocation(Location);
}
}  // namespace QD_PopulationTest
