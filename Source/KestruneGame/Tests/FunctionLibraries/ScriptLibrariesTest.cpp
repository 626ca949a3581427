// The script libraries: math, actors, players, static mesh settings, traces, collision
// validation, build information and the online invite dialog.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CharacterTestTypes.h"
#include "KestruneGame/Foliage/QD_FoliageStaticMeshActorSettings.h"
#include "KestruneGame/Foliage/QD_StaticMeshActorSettings.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/FunctionLibraries/KestruneActorFunctionLibrary.h"
#include "KestruneGame/Foliage/KestruneBlueprintValidationLibrary.h"
#include "KestruneGame/Core/KestruneEngineBlueprintFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/OnlineFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_ComponentFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_CounterFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_MathFunctionLibrary.h"
#include "KestruneGame/Foliage/QD_PhysTraceFunctionLibrary.h"
#include "KestruneGame/Foliage/QD_StaticMeshFunctionLibrary.h"
#include "Object/Reflection.h"
#include "KestruneGame/FunctionLibraries/QD_SaveFunctionLibrary.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "Object/UObjectGlobals.h"
#include "Online/CommonSessionSubsystem.h"
#include "Physics/BodySetup.h"
#include "Physics/ShapeComponent.h"
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "Framework/GameStateBase.h"
#include "KestruneGame/Inventory/QD_LootTablePrimaryDataAsset.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/FunctionLibraries/KestrunePawnFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/KestrunePlayerFunctionLibrary.h"
#include "KestruneGame/Data/QD_AnimationFunctionLibrary.h"
#include "KestruneGame/Character/QD_CharacterFunctionLibrary.h"
#include "KestruneGame/Data/KestrunePrimaryAssetFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_GameplayTags_LeafCacheLibrary.h"
#include "KestruneGame/Core/QD_WorldFunctionLibrary.h"
#include "KestruneGame/AISystem/KestruneNavigationDeveloperSettings.h"
#include "KestruneGame/Settings/QD_DeveloperLoreSettings.h"
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"
#include "KestruneGame/Settings/QD_RevelDeveloperSettings.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

namespace {
// Its component starts without a mesh, which lets the bounding box test check that case before
// setting one.
class AScriptLibraryMeshActor : public AActor {
  QD_CLASS(AScriptLibraryMeshActor, AActor)
  AScriptLibraryMeshActor() {
    Mesh = CreateDefaultSubobject<UStaticMeshComponent>("Mesh");
    SetRootComponent(Mesh);
  }
  UStaticMeshComponent* Mesh = nullptr;
};
class AScriptLibraryInstancedActor : public AActor {
  QD_CLASS(AScriptLibraryInstancedActor, AActor)
  AScriptLibraryInstancedActor() {
    Instances = CreateDefaultSubobject<UInstancedStaticMeshComponent>("Instances");
    SetRootComponent(Instances);
  }
  UInstancedStaticMeshComponent* Instances = nullptr;
};
// Keeps a record of the inventories from each call and then empties its argument. If the tables
// shared one array, the next table would record an empty list.
class UScriptLibraryLootTable : public UQD_LootTablePrimaryDataAsset {
  QD_CLASS(UScriptLibraryLootTable, UQD_LootTablePrimaryDataAsset)
  void InitializeStartEquipment(TArray<UActorComponent*> Inventories) override {
    Given.push_back(Inventories);
    Inventories.clear();  // each table has its own copy
  }
  TArray<TArray<UActorComponent*>> Given;
};
class AScriptLibrarySphereActor : public AActor {
  QD_CLASS(AScriptLibrarySphereActor, AActor)
  AScriptLibrarySphereActor() {
    Sphere = CreateDefaultSubobject<USphereComponent>("Sphere");
    // The pawn channel differs from the tracer's default, so the tracer test can tell that the
    // component's own channel was taken.
    Sphere->SetCollisionObjectType(ECC_Pawn);
    SetRootComponent(Sphere);
  }
  USphereComponent* Sphere = nullptr;
};
}  // namespace
QD_IMPLEMENT_CLASS(AScriptLibraryMeshActor, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(AScriptLibraryInstancedActor, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(AScriptLibrarySphereActor, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UScriptLibraryLootTable, KestruneGameTests) {}

namespace {

class ScriptLibrariesTest : public FEngineTestFixture {};

// ---- Math and counters ----

TEST(ScriptMathLibrary, LimitsPowersOfTwoAndAxes) {
  using L = UQD_MathFunctionLibrary;
  // One above the lowest int32, which is -2147483648.
  EXPECT_EQ(L::MinInt(), -2147483647);
  // The most negative finite float, not the smallest positive one.
  EXPECT_EQ(L::MinFloat(), -3.4028235e38f);
  EXPECT_EQ(L::Min3(3.f, -1.f, 2.f), -1.f);
  // Powers of two stay as they are and other values go up, such as 5 to 8. Zero gives 1. Above
  // 2^31 the next power is 2^32, which does not fit in 32 bits, so the result is 0.
  const struct {
    uint32 Value;
    uint32 Expected;
  } Powers[] = {{0, 1}, {1, 1}, {2, 2}, {5, 8}, {8, 8}, {9, 16}, {1u << 31, 1u << 31}, {(1u << 31) + 1, 0}};
  for (const auto& Case : Powers) EXPECT_EQ(L::RoundUpToPowerOfTwo(Case.Value), Case.Expected) << Case.Value;

  FVector Forward, Right, Up;
  // A yaw of 90 degrees turns forward from +X to +Y and right from +Y to -X, and leaves up alone.
  L::BuildCameraBasis(FRotator(0, 90, 0), Forward, Right, Up);
  EXPECT_TRUE(Forward.Equals(FVector(0, 1, 0), 1e-9));
  EXPECT_TRUE(Right.Equals(FVector(-1, 0, 0), 1e-9));
  EXPECT_TRUE(Up.Equals(FVector(0, 0, 1), 1e-9));
  // The same axis came out of BuildCameraBasis as (-1, 0, 0); here the sign is removed.
  EXPECT_TRUE(L::GetScaledAxis(FRotator(0, 90, 0), EQD_Axis::Y).Equals(FVector(1, 0, 0), 1e-9))
      << "the axis is made positive component by component";
  EXPECT_EQ(L::GetScaledAxis(FRotator(0, 90, 0), EQD_Axis::None), FVector::ZeroVector);

  // A new counter starts at 0 and is raised before it is read, so the first result is 1.
  FQD_Counter Counter;
  EXPECT_EQ(UQD_CounterFunctionLibrary::IncAndGet(Counter), 1);
  EXPECT_EQ(UQD_CounterFunctionLibrary::IncAndGet(Counter), 2);
}

TEST_F(ScriptLibrariesTest, MontageSectionsAndGravity) {
  using L = UQD_AnimationFunctionLibrary;
  auto* Montage = NewObject<UAnimMontage>(World);
  Montage->SequenceLength = 3.f;
  // A section ends where the next begins: Loop lasts 2.5 - 1.0 = 1.5. End has no successor, so it
  // uses SequenceLength: 3.0 - 2.5 = 0.5.
  Montage->CompositeSections = {{"Start", 0.f}, {"Loop", 1.f}, {"End", 2.5f}};
  EXPECT_EQ(L::GetMontageSectionLength(Montage, "Loop"), 1.5f);
  EXPECT_EQ(L::GetMontageSectionLength(Montage, "End"), 0.5f) << "the last section runs to the end";
  EXPECT_EQ(L::GetMontageSectionStartTime(Montage, "End"), 2.5f);
  // An absent value rather than 0, because 0 is a real start time, as the section named Start
  // shows.
  EXPECT_FALSE(L::GetMontageSectionLength(Montage, "Missing").has_value());
  EXPECT_FALSE(L::GetMontageSectionStartTime(nullptr, "Loop").has_value());

  EXPECT_EQ(UQD_WorldFunctionLibrary::GetGravityZ(World), -980.f);
  // Without a world the answer is 0 rather than the default gravity.
  EXPECT_EQ(UQD_WorldFunctionLibrary::GetGravityZ(nullptr), 0.f);
}

// ---- Actors and components ----

TEST_F(ScriptLibrariesTest, DelayedDestroyHidesAtOnceAndDestroysAfterTheDelay) {
  auto* Slow = World->SpawnActor<ATestBlock>(FVector::ZeroVector, FRotator::ZeroRotator);
  auto* Now = World->SpawnActor<ATestBlock>(FVector(500, 0, 0), FRotator::ZeroRotator);
  UKestruneActorFunctionLibrary::DelayedDestroyActor(Slow, 0.5f);
  UKestruneActorFunctionLibrary::DelayedDestroyActor(Now, 0.f);
  // These effects are checked before any tick, so both blocks must be out of play at once,
  // whatever their delay.
  for (ATestBlock* Block : {Slow, Now}) {
    EXPECT_TRUE(Block->IsHidden());
    EXPECT_FALSE(Block->GetActorEnableCollision());
    EXPECT_TRUE(UKestruneActorFunctionLibrary::IsBeingDelayedDestroyed(Block));
  }
  // The actors are destroyed while the world ticks, so weak pointers are used to ask about them
  // afterwards.
  TWeakObjectPtr<ATestBlock> WeakSlow = Slow;
  TWeakObjectPtr<ATestBlock> WeakNow = Now;
  TickFrames(2);
  EXPECT_FALSE(WeakNow.IsValid()) << "a delay of 0 destroys on the next tick rather than never";
  EXPECT_TRUE(WeakSlow.IsValid());
  // 0.6 seconds on top of the two frames passes Slow's delay of 0.5.
  AdvanceSeconds(0.6);
  EXPECT_FALSE(WeakSlow.IsValid());
  // A null actor counts as not being destroyed.
  EXPECT_FALSE(UKestruneActorFunctionLibrary::IsBeingDelayedDestroyed(nullptr));
}

TEST_F(ScriptLibrariesTest, BoundingBoxesAndExpectedComponents) {
  auto* Character = World->SpawnActor<ATestCharacter>(FVector(0, 0, 100), FRotator::ZeroRotator);
  const UCapsuleComponent* Capsule = Character->GetCapsuleComponent();
  const FBox CapsuleBox = UKestruneActorFunctionLibrary::GetCapsuleBoundingBox(Character);
  ASSERT_TRUE(CapsuleBox.IsValid);
  // The box spans the whole capsule, twice its scaled half height.
  EXPECT_DOUBLE_EQ(CapsuleBox.Max.Z - CapsuleBox.Min.Z, 2.0 * Capsule->GetScaledCapsuleHalfHeight());

  auto* MeshActor = World->SpawnActor<AScriptLibraryMeshActor>(FVector(1000, 0, 0), FRotator::ZeroRotator);
  // An actor without a character's capsule gives an invalid box, so callers have to check IsValid
  // before using the extents.
  EXPECT_FALSE(UKestruneActorFunctionLibrary::GetCapsuleBoundingBox(MeshActor).IsValid);
  EXPECT_FALSE(UKestruneActorFunctionLibrary::GetVisibleBoundingBox(MeshActor).IsValid) << "no mesh, nothing shown";
  auto* Mesh = NewObject<UStaticMesh>(MeshActor);
  Mesh->LocalBounds = FBox(FVector(-10.0), FVector(10.0));
  MeshActor->Mesh->SetStaticMesh(Mesh);
  // The mesh's local bounds of -10 to 10 are moved by the actor's X of 1000, giving 990 to 1010.
  EXPECT_EQ(UKestruneActorFunctionLibrary::GetVisibleBoundingBox(MeshActor), FBox(FVector(990, -10, -10), FVector(1010, 10, 10)));
  // Hiding the only mesh leaves nothing to measure, so the box is invalid again although the mesh
  // is still set.
  MeshActor->Mesh->SetVisibility(false);
  EXPECT_FALSE(UKestruneActorFunctionLibrary::GetVisibleBoundingBox(MeshActor).IsValid);

  // Cleared so that the counts by verbosity below start from zero.
  Log.Clear();
  EXPECT_EQ(UQD_ComponentFunctionLibrary::GetExpected(UCapsuleComponent::StaticClass(), Character, false), Capsule);
  // The last argument picks how a missing component is logged: true as an error, false as a
  // warning. The result is null both times.
  EXPECT_EQ(UQD_ComponentFunctionLibrary::GetExpected(UCapsuleComponent::StaticClass(), MeshActor, true), nullptr);
  // Built from the live names because the actor was spawned without one of its own choosing.
  const FString Expected = FString::Printf("Component of class '%s' was not found on actor '%s' (of class '%s')",
                                           UCapsuleComponent::StaticClass()->GetName().c_str(),
                                           MeshActor->GetName().c_str(), MeshActor->GetClass()->GetName().c_str());
  EXPECT_TRUE(Log.Contains(Expected));
  EXPECT_EQ(Log.CountAtVerbosity(ELogVerbosity::Error), 1);
  UQD_ComponentFunctionLibrary::GetExpected(UCapsuleComponent::StaticClass(), MeshActor, false);
  // The earlier call that found the capsule also passed false, so a count of 1 shows that a
  // successful lookup adds no warning.
  EXPECT_EQ(Log.CountAtVerbosity(ELogVerbosity::Warning), 1);
  Character->Destroy();
  MeshActor->Destroy();
}

// ---- Players ----

class ScriptLibrariesNetTest : public FNetTest {
 protected:
  // Two clients are needed so that the server has a second controller besides the one it treats as
  // local.
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 2;
    return Options;
  }
};

TEST_F(ScriptLibrariesNetTest, PlayersPawnsAndLocalControlOnServerAndClients) {
  UWorld* Server = Net->GetServerWorld();
  APlayerController* First = Net->GetServerPlayerController(0);
  APlayerController* Second = Net->GetServerPlayerController(1);
  auto* FirstPawn = Server->SpawnActor<ATestCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
  auto* SecondPawn = Server->SpawnActor<ATestCharacter>(FVector(500, 0, 0), FRotator::ZeroRotator);
  // Possession happens on the server, and the clients learn of it by replication.
  First->Possess(FirstPawn);
  Second->Possess(SecondPawn);
  // The first replica can exist before its client knows that it controls it, so the wait asks for
  // both. For the second client it asks for the replica alone.
  ASSERT_TRUE(Net->TickUntil([&] {
    const APawn* Replica = Net->FindReplica(0, FirstPawn);
    return Replica && Replica->IsLocallyControlled() && Net->FindReplica(1, SecondPawn);
  }));

  const TArray<APlayerState*> States = UKestrunePlayerFunctionLibrary::GetAllValidPlayerStates(Server);
  ASSERT_EQ(States.size(), 2u);
  // Compared as ordered arrays, so the controllers, and the pawns on the next line, must come in
  // the order of the server's players.
  EXPECT_EQ(UKestrunePlayerFunctionLibrary::GetAllPlayerControllers(Server), (TArray<APlayerController*>{First, Second}));
  EXPECT_EQ(UKestrunePawnFunctionLibrary::GetAllPlayerPawns(Server), (TArray<APawn*>{FirstPawn, SecondPawn}));
  // On the server the first player controller stands for the local one, even though its pawn is
  // the one client 0 controls.
  EXPECT_EQ(UKestrunePlayerFunctionLibrary::GetLocalPlayerController(Server), First);
  EXPECT_EQ(UKestrunePawnFunctionLibrary::GetLocalPlayerPawn(Server), FirstPawn);

  // The server compares with its first player controller; clients ask the pawn.
  EXPECT_TRUE(UQD_CharacterFunctionLibrary::IsLocallyControlled(FirstPawn));
  EXPECT_FALSE(UQD_CharacterFunctionLibrary::IsLocallyControlled(SecondPawn));
  EXPECT_TRUE(UQD_CharacterFunctionLibrary::IsLocallyControlled(Net->FindReplica(0, FirstPawn)));
  // The same pawn that client 0 controls answers false on client 1, so the result belongs to the
  // machine as well as the pawn.
  EXPECT_FALSE(UQD_CharacterFunctionLibrary::IsLocallyControlled(Net->FindReplica(1, FirstPawn)));
  EXPECT_TRUE(UQD_CharacterFunctionLibrary::IsLocallyControlled(Net->FindReplica(1, SecondPawn)));

  EXPECT_FALSE(UQD_CharacterFunctionLibrary::IsDead(FirstPawn));
  FirstPawn->SetIsDead(true);
  EXPECT_TRUE(UQD_CharacterFunctionLibrary::IsDead(FirstPawn));
  // A controller is not a character, so it answers false even though the pawn it possesses is
  // dead.
  EXPECT_FALSE(UQD_CharacterFunctionLibrary::IsDead(First));
  FirstPawn->Destroy();
  SecondPawn->Destroy();
}

TEST_F(ScriptLibrariesTest, GamePlayerControllersAreFoundFromPawnsAndAtRandom) {
  using L = UKestrunePlayerFunctionLibrary;
  EXPECT_EQ(L::GetRandomPlayer(World), nullptr) << "no players";
  auto* Pawn = World->SpawnActor<ATestCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
  // A controller of the engine's base class. It possesses the pawn and exists in the world, yet
  // neither lookup may return it because it is not of the game's controller class.
  auto* Plain = World->SpawnActor<APlayerController>(FVector::ZeroVector, FRotator::ZeroRotator);
  Plain->Possess(Pawn);
  EXPECT_EQ(L::GetRandomPlayer(World), nullptr) << "a controller of another class";
  EXPECT_EQ(L::GetKestrunePlayerController(Pawn), nullptr);
  // The pawn is released, and the plain controller destroyed and given a frame to go, before the
  // game's controller takes the pawn.
  Plain->UnPossess();
  Plain->Destroy();
  TickFrames(1);

  auto* Game = World->SpawnActor<AKestrunePlayerController>(FVector::ZeroVector, FRotator::ZeroRotator);
  Game->Possess(Pawn);
  EXPECT_EQ(L::GetKestrunePlayerController(Pawn), Game);
  EXPECT_EQ(L::GetKestrunePlayerController(nullptr), nullptr);
  // With one candidate each draw must return it. The draw is repeated because a bad range in the
  // random pick might not show in a single try.
  for (int32 I = 0; I < 8; ++I) EXPECT_EQ(L::GetRandomPlayer(World), Game);
  L::ToggleShowMouseCursor(Game, true);
  EXPECT_TRUE(Game->bShowMouseCursor);
  L::ToggleShowMouseCursor(Game, false);
  EXPECT_FALSE(Game->bShowMouseCursor);
  // There is nothing to check afterwards; the call just has to tolerate a null controller.
  L::ToggleShowMouseCursor(nullptr, true);

  // Without local save data (nothing has set it up in a world without a session) the save
  // library answers none and false and marks nothing.
  EXPECT_EQ(UQD_SaveFunctionLibrary::GetLocalPlayerData(Game), nullptr);
  EXPECT_FALSE(UQD_SaveFunctionLibrary::IsLocalPlayerInitialized(Game));
  EXPECT_EQ(UQD_SaveFunctionLibrary::MarkLocalPlayerInitialized(Game), nullptr);
  EXPECT_EQ(UQD_SaveFunctionLibrary::MarkLocalPlayerInitialized(nullptr), nullptr);
  Game->UnPossess();
  Game->Destroy();
  Pawn->Destroy();
}

TEST_F(ScriptLibrariesTest, TeleportSpotsStepClearOfBlockingGeometry) {
  auto* Block = World->SpawnActor<ATestBlock>(FVector::ZeroVector, FRotator::ZeroRotator);
  auto* Character = World->SpawnActor<ATestCharacter>(FVector(1000, 0, 0), FRotator::ZeroRotator);
  FVector Free(1000, 0, 0);
  // The character already stands at this spot, so its own body must not count as an obstacle.
  EXPECT_TRUE(UQD_WorldFunctionLibrary::FindTeleportSpot(Character, Free, FRotator::ZeroRotator, World));
  EXPECT_EQ(Free, FVector(1000, 0, 0)) << "a free spot stays where it is";
  // Starts at the block's centre. The location is passed in and out, so the call overwrites it
  // with the spot it finds.
  FVector Inside = FVector::ZeroVector;
  ASSERT_TRUE(UQD_WorldFunctionLibrary::FindTeleportSpot(Character, Inside, FRotator::ZeroRotator, World));
  // Straight up one capsule height still touches the block; one step aside is clear.
  EXPECT_EQ(Inside, FVector(88, 0, 0));
  // Feeding the result back in shows that the spot is stable: a second search does not move it
  // further.
  FVector Moved = Inside;
  EXPECT_TRUE(UQD_WorldFunctionLibrary::FindTeleportSpot(Character, Moved, FRotator::ZeroRotator, World));
  EXPECT_EQ(Moved, Inside) << "the spot found is free";
  EXPECT_FALSE(UQD_WorldFunctionLibrary::FindTeleportSpot(Character, Moved, FRotator::ZeroRotator, nullptr));
  Block->Destroy();
  Character->Destroy();
}

TEST_F(ScriptLibrariesTest, StartEquipmentIsGivenOncePerCharacterFromEveryTable) {
  auto* Character = World->SpawnActor<ATestCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
  auto* DataAsset = NewObject<UCharacterPrimaryDataAsset>(Character);
  auto* First = NewObject<UScriptLibraryLootTable>(DataAsset);
  auto* Second = NewObject<UScriptLibraryLootTable>(DataAsset);
  // The null entry in the middle must be skipped without keeping the last table from its turn.
  DataAsset->StartEquipment = {First, nullptr, Second};
  Character->CharacterDataAsset = DataAsset;
  const TArray<UActorComponent*> Inventories{Character->GetCapsuleComponent()};
  Character->InitializeStartEquipment(Inventories);
  // The second call finds HasInitializedStartEquipment set and gives nothing, so each table below
  // still has one record.
  Character->InitializeStartEquipment(Inventories);
  EXPECT_TRUE(Character->HasInitializedStartEquipment);
  for (const UScriptLibraryLootTable* Table : {First, Second}) {
    ASSERT_EQ(Table->Given.size(), 1u) << "once per character";
    // Second gets the full list although First emptied its own argument before it.
    EXPECT_EQ(Table->Given[0], Inventories);
  }
  Character->CharacterDataAsset = nullptr;
  Character->Destroy();
}

// ---- Static mesh settings ----

struct FMeshSettings {
  UStaticMesh* Mesh = nullptr;
  // Stays null unless MakeFoliageMesh is asked for mesh settings.
  UQD_StaticMeshActorSettings* Settings = nullptr;
  UQD_FoliageStaticMeshActorSettings* Foliage = nullptr;
};

// Builds a mesh that carries foliage settings and, on request, mesh settings as well. Many values
// repeat the number of the custom data slot where the tests expect them, such as 14 for the mesh's
// FrostTileX in slot 14 and 28 for EffectorPushMaxAngle in slot 28. The foliage's own FrostTileX
// is 114, so a check of slot 14 tells which settings supplied it.
FMeshSettings MakeFoliageMesh(UObject* Outer, FName Name, bool bWithMeshSettings) {
  FMeshSettings Out;
  Out.Mesh = NewObject<UStaticMesh>(Outer, Name);
  Out.Foliage = NewObject<UQD_FoliageStaticMeshActorSettings>(Out.Mesh);
  Out.Foliage->StemTint = FLinearColor(0.1f, 0.2f, 0.3f, 0.4f);
  Out.Foliage->StemGroundTint = FLinearColor(0.5f, 0.6f, 0.7f, 0.8f);
  Out.Foliage->StremGroundTintHeight = 9.f;
  Out.Foliage->FrostTileX = 114.f;
  Out.Foliage->EffectorPushMaxAngle = 28.f;
  Out.Mesh->AddAssetUserData(Out.Foliage);
  if (bWithMeshSettings) {
    Out.Settings = NewObject<UQD_StaticMeshActorSettings>(Out.Mesh);
    Out.Settings->FrostTileX = 14.f;
    Out.Settings->FrostTileY = 15.f;
    Out.Settings->FrostLocalValue = 19.f;
    Out.Settings->HighlightIntensity = 11.f;
    Out.Settings->DrawDistance = 5000.f;
    // The fractions show the conversion to whole units: the component ends up with 100 and 200,
    // cut down rather than rounded.
    Out.Settings->InstanceStartCullDistance = 100.7f;
    Out.Settings->InstanceEndCullDistance = 200.9f;
    Out.Settings->IsShadowCasting = false;
    // A number here becomes a plain switch on the component: 3 turns bSortTriangles on.
    Out.Settings->SortTriangles = 3;
    // Used in two forms: slot 34 keeps 34.5, while the component's whole-number property gets 34.
    Out.Settings->WorldPositionOffsetDisableDistance = 34.5f;
    Out.Settings->UseWorldPositionSettingsOnCPD = true;
    Out.Mesh->AddAssetUserData(Out.Settings);
  }
  return Out;
}

TEST_F(ScriptLibrariesTest, GameWorldsGetRunTimeCustomDataFromFoliageSettings) {
  auto* Actor = World->SpawnActor<AScriptLibraryMeshActor>(FVector::ZeroVector, FRotator::ZeroRotator);
  // The mesh has foliage settings alone, so slot 14 has to fall back to the foliage's value.
  const FMeshSettings Foliage = MakeFoliageMesh(Actor, "SM_Fern", false);
  UQD_StaticMeshFunctionLibrary::ApplyStaticMeshActorSettings(Foliage.Mesh, Actor->Mesh, false);
  const TArray<float>& Data = Actor->Mesh->GetCustomPrimitiveData().Data;
  // Slot 28 is the highest one read below, so at least 29 values must exist before indexing.
  ASSERT_GE(Data.size(), 29u);
  const float Senescence = UQD_StaticMeshFunctionLibrary::SenescenceFromName("SM_Fern");
  // Slots 1 to 4 hold the stem tint, 5 to 8 the ground tint, 9 the tint height and 10 the
  // senescence. The array starts at slot 1, hence Slot - 1 in the loop.
  const float Expected[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 9.f, Senescence};
  for (int32 Slot = 1; Slot <= 10; ++Slot) EXPECT_EQ(Data[size_t(Slot)], Expected[Slot - 1]) << "slot " << Slot;
  EXPECT_EQ(Data[14], 114.f) << "without mesh settings the foliage frost values apply";
  EXPECT_EQ(Data[28], 28.f);
  EXPECT_TRUE(Actor->Mesh->GetDefaultCustomPrimitiveData().Data.empty()) << "a game world leaves the stored defaults";

  // The value depends on the mesh name alone: the same name gives it again, another name gives a
  // different one, and it lies from 0 up to but not including 1.
  EXPECT_GE(Senescence, 0.f);
  EXPECT_LT(Senescence, 1.f);
  EXPECT_EQ(UQD_StaticMeshFunctionLibrary::SenescenceFromName("SM_Fern"), Senescence);
  EXPECT_NE(UQD_StaticMeshFunctionLibrary::SenescenceFromName("SM_Birch"), Senescence);
  Actor->Destroy();
}

TEST_F(ScriptLibrariesTest, MeshSettingsWinOverFoliageFrostAndSetTheComponent) {
  auto* Actor = World->SpawnActor<AScriptLibraryInstancedActor>(FVector::ZeroVector, FRotator::ZeroRotator);
  const FMeshSettings Both = MakeFoliageMesh(Actor, "SM_Bush", true);
  // Set on the mesh and not in its settings. It is what turns off the component's distance field
  // lighting below.
  Both.Mesh->bGenerateMeshDistanceField = false;
  UBodySetup* Body = Both.Mesh->CreateBodySetup();
  // The component takes its collision profile from the mesh's body setup.
  Body->DefaultInstance.SetCollisionProfileName("OverlapAll");
  UInstancedStaticMeshComponent* C = Actor->Instances;
  // Passing true for the last argument is what puts 1 in slot 20.
  UQD_StaticMeshFunctionLibrary::ApplyStaticMeshActorSettings(Both.Mesh, C, true);
  const TArray<float>& Data = C->GetCustomPrimitiveData().Data;
  // Slot 34 is the highest one read here, so 35 values are needed.
  ASSERT_GE(Data.size(), 35u);
  // Both sets of settings supply this slot: the mesh's 14 wins over the foliage's 114.
  EXPECT_EQ(Data[14], 14.f);
  EXPECT_EQ(Data[15], 15.f);
  EXPECT_EQ(Data[19], 19.f);
  EXPECT_EQ(Data[11], 11.f);
  EXPECT_EQ(Data[20], 1.f) << "dark tint, four slots";
  EXPECT_EQ(Data[34], 34.5f);
  EXPECT_EQ(C->GetCollisionProfileName(), FName("OverlapAll"));
  EXPECT_FALSE(C->CastShadow);
  EXPECT_TRUE(C->bSortTriangles);
  EXPECT_EQ(C->WorldPositionOffsetDisableDistance, 34);
  EXPECT_EQ(C->InstanceStartCullDistance, 100);
  EXPECT_EQ(C->InstanceEndCullDistance, 200);
  EXPECT_EQ(C->LDMaxDrawDistance, 5000.f);
  EXPECT_TRUE(C->bEvaluateWorldPositionOffset);
  EXPECT_FALSE(C->bAffectDistanceFieldLighting);

  EXPECT_TRUE(UQD_StaticMeshFunctionLibrary::HasStaticMeshActorSettings(Both.Mesh));
  Both.Settings->AllowInteractionFocus = false;
  EXPECT_FALSE(UQD_StaticMeshFunctionLibrary::GetAllowInteractionFocus(Both.Mesh));
  auto* Plain = NewObject<UStaticMesh>(Actor);
  // Interaction focus is allowed unless mesh settings turn it off, so a mesh without settings and
  // a null mesh both answer true.
  EXPECT_TRUE(UQD_StaticMeshFunctionLibrary::GetAllowInteractionFocus(Plain));
  EXPECT_TRUE(UQD_StaticMeshFunctionLibrary::GetAllowInteractionFocus(nullptr));
  EXPECT_FALSE(UQD_StaticMeshFunctionLibrary::HasStaticMeshActorSettings(Plain));

  Log.Clear();
  UQD_StaticMeshFunctionLibrary::ApplyStaticMeshActorSettings(nullptr, C, false);
  EXPECT_TRUE(Log.Contains(
      "Invalid Static Mesh or Static Mesh Component in UQD_StaticMeshFunctionLibrary::ApplyStaticMeshActorSettings"));
  // Plain is a valid mesh without a body setup. The name comes back as none, and the logged line
  // tells this apart from a profile that is really named so.
  EXPECT_EQ(UQD_StaticMeshFunctionLibrary::GetCollisionProfileName(Plain), NAME_None);
  EXPECT_TRUE(Log.Contains("Invalid Static Mesh or Body Setup in UQD_StaticMeshFunctionLibrary::GetBodyInstance"));
  // The custom profile is recognised by a reserved name, so setting that name is enough to make
  // the mesh count as using one.
  Body->DefaultInstance.SetCollisionProfileName(GetCustomCollisionProfileName());
  EXPECT_TRUE(UQD_StaticMeshFunctionLibrary::IsUsingCustomCollisionProfile(Both.Mesh));
  Actor->Destroy();
}

// The world type alone differs from the fixture above, so a different result comes from the
// library's choice between stored and run-time data.
class ScriptLibrariesEditorTest : public FEngineTestFixture {
  EWorldType::Type GetWorldType() const override { return EWorldType::Editor; }
};

TEST_F(ScriptLibrariesEditorTest, EditorWorldsEditTheStoredDefaults) {
  auto* Actor = World->SpawnActor<AScriptLibraryMeshActor>(FVector::ZeroVector, FRotator::ZeroRotator);
  ASSERT_NE(Actor, nullptr);
  const FMeshSettings Foliage = MakeFoliageMesh(Actor, "SM_Fern", false);
  UQD_StaticMeshFunctionLibrary::ApplyStaticMeshActorSettings(Foliage.Mesh, Actor->Mesh, false);
  // The reverse of the game world: the values go into the stored defaults, and the run-time data
  // stays empty.
  ASSERT_GE(Actor->Mesh->GetDefaultCustomPrimitiveData().Data.size(), 29u);
  EXPECT_EQ(Actor->Mesh->GetDefaultCustomPrimitiveData().Data[28], 28.f);
  EXPECT_TRUE(Actor->Mesh->GetCustomPrimitiveData().Data.empty());
  Actor->Destroy();
}

// ---- Traces ----

TEST_F(ScriptLibrariesTest, TracersSweepAndOverlapTheShapesTheyDescribe) {
  using L = UQD_PhysTraceFunctionLibrary;
  auto* Block = World->SpawnActor<ATestBlock>(FVector::ZeroVector, FRotator::ZeroRotator);
  FQD_PhysTracer Tracer = L::CreateTracerForCollisionChannel(World, ECC_Visibility);
  // A half extent of 10, so the box is 20 wide.
  L::SetToBox(Tracer, FVector(10.0));
  const FQD_HitResult Hit = L::Trace(Tracer, FVector(-200, 0, 0), FVector(200, 0, 0));
  ASSERT_TRUE(Hit.Hit.bBlockingHit);
  EXPECT_EQ(Hit.Hit.GetActor(), Block);
  // The reported location is the box's centre at contact: the block's face at -32 less the half
  // extent of 10 gives -42.
  EXPECT_NEAR(Hit.Hit.Location.X, -42.0, 0.1) << "the box's face meets the block's face";
  // The second vector is an offset, not an end point: -200 + 400 = 200, the same path as the trace
  // above.
  EXPECT_NEAR(L::TraceDelta(Tracer, FVector(-200, 0, 0), FVector(400, 0, 0)).Hit.Location.X, -42.0, 0.1);

  const FQD_OverlapResult Overlaps = L::Overlap(Tracer, FVector::ZeroVector);
  ASSERT_EQ(Overlaps.Overlaps.size(), 1u);
  EXPECT_TRUE(UFO_OverlapResultFunctionLibrary::HasBlocks(Overlaps.Overlaps));
  // Changes the shape in place and keeps the tracer's world and channel. With no extent, the trace
  // now stops at the block's face, -32, instead of -42.
  L::SetToLine(Tracer);
  EXPECT_TRUE(L::Overlap(Tracer, FVector::ZeroVector).Overlaps.empty()) << "a line has no volume";
  EXPECT_NEAR(L::Trace(Tracer, FVector(-200, 0, 0), FVector(200, 0, 0)).Hit.Location.X, -32.0, 0.1);

  // The ignore is stored in the tracer, so it applies to the traces that follow until it is given
  // up with the tracer.
  L::IgnoreActor(Tracer, Block);
  EXPECT_FALSE(L::Trace(Tracer, FVector(-200, 0, 0), FVector(200, 0, 0)).Hit.bBlockingHit);
  EXPECT_FALSE(L::Trace(FQD_PhysTracer(), FVector(-200, 0, 0), FVector(200, 0, 0)).Hit.bBlockingHit)
      << "a tracer without a world traces nothing";
  Block->Destroy();
}

TEST_F(ScriptLibrariesTest, TracerCreatorsSetChannelsShapesAndIgnores) {
  using L = UQD_PhysTraceFunctionLibrary;
  // 33 is the value of a tracer that has not been given a channel.
  EXPECT_EQ(FQD_PhysTracer().Channel, 33);
  EXPECT_EQ(L::CreateTracerForCollisionChannel(nullptr, ECC_Pawn).Channel, 33) << "no world, no channel";
  EXPECT_EQ(L::CreateTracerForTraceType(World, TraceTypeQuery2).Channel, ECC_Camera);
  // A profile supplies both the channel and the responses, so the tracer overlaps pawns as the
  // named profile does.
  const FQD_PhysTracer Profiled = L::CreateTraceForCollisionProfile(World, "OverlapAll");
  EXPECT_EQ(Profiled.Channel, ECC_WorldStatic);
  EXPECT_EQ(Profiled.ResponseParams.CollisionResponse.GetResponse(ECC_Pawn), ECR_Overlap);

  auto* Block = World->SpawnActor<ATestBlock>(FVector::ZeroVector, FRotator::ZeroRotator);
  // Turned by 45 degrees so that the rotation copied from the component can be told from the
  // default one.
  auto* Mover = World->SpawnActor<AScriptLibrarySphereActor>(FVector(-200, 0, 0), FRotator(0, 45, 0));
  FQD_PhysTracer Tracer = L::CreateTracerForPrimitive(Mover->Sphere);
  EXPECT_EQ(Tracer.Shape.ShapeType, FCollisionShape::EShape::Sphere);
  EXPECT_EQ(Tracer.Channel, ECC_Pawn) << "the component's own channel, so the tracer hits something";
  EXPECT_TRUE(Tracer.Rotation.Equals(FRotator(0, 45, 0).Quaternion(), 1e-6));
  EXPECT_FALSE(Tracer.QueryParams.bTraceComplex);
  // The trace below starts at the mover's own position, so without this ignore it would begin
  // inside the sphere that it was made from.
  EXPECT_TRUE(Tracer.QueryParams.IsIgnored(static_cast<const UPrimitiveComponent*>(Mover->Sphere)));
  const FQD_HitResult Hit = L::Trace(Tracer, FVector(-200, 0, 0), FVector(200, 0, 0));
  ASSERT_TRUE(Hit.Hit.bBlockingHit);
  EXPECT_EQ(Hit.Hit.GetActor(), Block);

  // Ignoring the block's box component is enough, without ignoring the whole actor, because
  // nothing else of it is in the way.
  L::IgnoreComponent(Tracer, Block->Box);
  EXPECT_FALSE(L::Trace(Tracer, FVector(-200, 0, 0), FVector(200, 0, 0)).Hit.bBlockingHit);
  // The half height comes before the radius. Both are floats, so swapping them would still
  // compile.
  L::SetToCapsule(Tracer, 50.f, 10.f);
  EXPECT_EQ(Tracer.Shape.GetCapsuleHalfHeight(), 50.f);
  EXPECT_EQ(Tracer.Shape.GetCapsuleRadius(), 10.f);
  // The facing direction need not have unit length: (0, 2, 0) gives the same yaw of 90 degrees as
  // (0, 1, 0).
  L::SetRotationFromFacingDirection(Tracer, FVector(0, 2, 0), FVector(0, 0, 1));
  EXPECT_TRUE(Tracer.Rotation.Equals(FRotator(0, 90, 0).Quaternion(), 1e-6));
  Block->Destroy();
  Mover->Destroy();
}

// ---- Collision validation ----

TEST_F(ScriptLibrariesTest, CollisionBoundsFailDegenerateElements) {
  using L = UKestruneBlueprintValidationLibrary;
  Log.Clear();
  EXPECT_FALSE(L::CheckCollisionBounds(nullptr));
  EXPECT_TRUE(Log.Contains("Invalid mesh supplied to UKestruneBlueprintValidationLibrary::CheckCollisionBounds"));
  auto* Mesh = NewObject<UStaticMesh>(World, "SM_Rock");
  // A mesh without a body setup fails, while one whose body setup has no elements passes further
  // down.
  EXPECT_FALSE(L::CheckCollisionBounds(Mesh));
  EXPECT_TRUE(Log.Contains("SM_Rock  BodySetup is invalid"));
  UBodySetup* Body = Mesh->CreateBodySetup();
  EXPECT_TRUE(L::CheckCollisionBounds(Mesh)) << "no elements, nothing to fail";

  // These helpers each return geometry with a single element, so the size passed in decides
  // whether the mesh passes.
  auto Sphere = [](float Radius) { FKAggregateGeom G; G.SphereElems.push_back({FVector::ZeroVector, Radius}); return G; };
  auto Box = [](float Z) { FKAggregateGeom G; FKBoxElem B; B.Z = Z; G.BoxElems.push_back(B); return G; };
  auto Capsule = [](float Radius, float Length) {
    FKAggregateGeom G;
    FKSphylElem C;
    C.Radius = Radius;
    C.Length = Length;
    G.SphylElems.push_back(C);
    return G;
  };
  auto Tapered = [](float Radius1) { FKAggregateGeom G; FKTaperedCapsuleElem C; C.Radius1 = Radius1; G.TaperedCapsuleElems.push_back(C); return G; };
  // Two corners span a box of 1 by 1 by Height, so a height of 0 makes the element flat.
  auto Convex = [](double Height) {
    FKAggregateGeom G;
    G.ConvexElems.push_back({{FVector(0, 0, 0), FVector(1, 1, Height)}});
    return G;
  };
  // The limit lies between 1e-4, which fails, and 2e-4, which passes. A capsule is judged by its
  // radius: with length 0 it is still a sphere and passes, but with radius 0 it fails at any
  // length. A tapered capsule already fails when one end has no radius.
  const struct {
    const char* What;
    FKAggregateGeom Geometry;
    bool bPasses;
  } Cases[] = {
      {"sphere of radius 1e-4", Sphere(1e-4f), false},  {"sphere of radius 2e-4", Sphere(2e-4f), true},
      {"flat box", Box(1e-4f), false},                 {"capsule without length", Capsule(1.f, 0.f), true},
      {"thin capsule", Capsule(0.f, 10.f), false},     {"tapered capsule with a point end", Tapered(0.f), false},
      {"flat convex", Convex(0.0), false},             {"convex", Convex(1.0), true},
  };
  for (const auto& Case : Cases) {
    // The whole geometry is replaced, so an element from an earlier case cannot affect this one.
    Body->AggGeom = Case.Geometry;
    EXPECT_EQ(L::CheckCollisionBounds(Mesh), Case.bPasses) << Case.What;
  }
}

// ---- Build information and online ----

TEST(ScriptEngineLibrary, BranchNamesAndBuildConfigurations) {
  using L = UKestruneEngineBlueprintFunctionLibrary;
  // Each plus sign stands for a slash, so "++Proj+Main" is "//Proj/Main" and the short name is
  // what follows the last slash. In "++Proj+" nothing follows it, so the full converted path is
  // returned even when the short name was asked for. A name without plus signs stays as it is.
  const struct {
    const char* Raw;
    bool WithStreamRoot;
    const char* Expected;
  } Branches[] = {{"++Proj+Main", false, "Main"},
                  {"++Proj+Main", true, "//Proj/Main"},
                  {"Main", false, "Main"},
                  {"++Proj+", false, "//Proj/"}};
  for (const auto& Case : Branches) EXPECT_EQ(L::BranchNameFrom(Case.Raw, Case.WithStreamRoot), Case.Expected) << Case.Raw;
  EXPECT_EQ(L::ToString(EKestruneBuildConfiguration::Development), "Development");
  EXPECT_EQ(L::ToString(EKestruneBuildConfiguration::Shipping), "Shipping");
  // The configuration depends on how the tests are built, so the check is just that it was
  // recognised.
  EXPECT_NE(L::GetBuildConfiguration(), EKestruneBuildConfiguration::Unknown);
  EXPECT_FALSE(L::IsShippingOrTest()) << "tests run in development builds";
  EXPECT_NE(L::GetBuildDateAndTime().find(" - "), FString::npos);
  EXPECT_EQ(L::FindFirstClass(UStaticMesh::StaticClass()->GetName()), UStaticMesh::StaticClass());
  EXPECT_EQ(L::FindFirstClass("NoSuchClassAnywhere"), nullptr);
  // A null argument gives the empty asset type.
  EXPECT_EQ(L::GetPrimaryAssetType(nullptr), FPrimaryAssetType());
}

TEST(ScriptTagLibraries, ClassNamesFindLeavesAndTheLeafCacheFollowsTheCount) {
  UGameplayTagsManager& Tags = UGameplayTagsManager::Get();
  const FGameplayTag Category = Tags.AddNativeGameplayTag("ClassNameTest");
  const FGameplayTag Vuzare = Tags.AddNativeGameplayTag("ClassNameTest.Kin.Vuzare");
  Tags.AddNativeGameplayTag("ClassNameTest.Kin.Druvel.Young");
  using L = UKestrunePrimaryAssetFunctionLibrary;
  // The part after the underscore, "Vuzare", is the key. It is matched against leaf tags below the
  // category at any depth, here one level further down under Kin.
  EXPECT_EQ(L::GetGameplayTagFromClassName("BP_Vuzare", Category), Vuzare);
  EXPECT_FALSE(L::GetGameplayTagFromClassName("Vuzare", Category).IsValid()) << "no \"_\", no key";
  // Druvel has a child tag, Young, so it is not a leaf.
  EXPECT_FALSE(L::GetGameplayTagFromClassName("BP_Druvel", Category).IsValid()) << "only leaves are found";
  EXPECT_FALSE(L::GetGameplayTagFromClassName("BP_Vuzare", FGameplayTag()).IsValid());

  FQD_GameplayTags_LeafCache Cache;
  const FGameplayTag Kin = Tags.RequestGameplayTag("ClassNameTest.Kin");
  FGameplayTagContainer From;
  From.AddTag(Vuzare);
  // Outside Kin, so it is filtered out, but it still counts toward the size of the input: two
  // tags.
  From.AddTag(Tags.AddNativeGameplayTag("Gameplay.AbilityInputBlocked"));
  FGameplayTagContainer Leaves;
  UQD_GameplayTags_LeafCacheLibrary::GetAllLeafTagsFrom(Cache, Kin, From, Leaves);
  EXPECT_EQ(Leaves.Num(), 1);
  EXPECT_TRUE(Leaves.HasTagExact(Vuzare));
  // Same count, different tags: the cached answer is reused.
  FGameplayTagContainer Changed;
  Changed.AddTag(Tags.RequestGameplayTag("ClassNameTest.Kin.Druvel.Young"));
  // This container also has two tags, both leaves under Kin, so a fresh filter would find 2.
  // Because the count equals that of From, the cache returns its earlier answer of 1. Swapping
  // tags without changing their number therefore goes unnoticed.
  Changed.AddTag(Vuzare);
  UQD_GameplayTags_LeafCacheLibrary::GetAllLeafTagsFrom(Cache, Kin, Changed, Leaves);
  EXPECT_EQ(Leaves.Num(), 1);
  // The third tag changes the count and forces a new filter. Category itself is not under Kin, so
  // the result is Young and Vuzare.
  Changed.AddTag(Category);
  UQD_GameplayTags_LeafCacheLibrary::GetAllLeafTagsFrom(Cache, Kin, Changed, Leaves);
  EXPECT_EQ(Leaves.Num(), 2) << "a new count filters again";
}

TEST(ScriptSettingsSections, SettingsAreListedUnderTheirSectionNames) {
  EXPECT_EQ(UQD_LocalizationDeveloperSettings::Get()->GetSectionName(), FName("Kestrune Localization Settings"));
  EXPECT_EQ(UQD_RevelDeveloperSettings::Get()->GetSectionName(), FName("Kestrune Ruvir Settings"));
  EXPECT_EQ(UKestruneNavigationDeveloperSettings::Get()->GetSectionName(), FName("Ruzav Navigation"));
}

TEST(ScriptSettingsSections, LoreSettingsAreTheClassDefaultObject) {
  const UQD_DeveloperLoreSettings* Settings = UQD_DeveloperLoreSettings::GetDefaultSettings();
  ASSERT_NE(Settings, nullptr);
  // Settings are read from the class default object, so each caller shares the same instance and
  // no new one is made.
  EXPECT_EQ(Settings, UQD_DeveloperLoreSettings::StaticClass()->GetDefaultObject());
  EXPECT_EQ(UQD_DeveloperLoreSettings::GetDefaultSettings(), Settings);
}

TEST_F(ScriptLibrariesTest, StringTablesAreFoundOnlyWhenAlreadyLoaded) {
  // A separate settings object, so the entries added below do not reach the shared default one.
  auto* Settings = NewObject<UQD_LocalizationDeveloperSettings>(World);
  auto* Table = NewObject<UStringTable>(World, "ST_Menus");
  Table->StringTableId = "Menus";
  Settings->StringTableReferences["Loaded"] = {FSoftObjectPath(Table)};
  // Nothing is loaded at this path. The lookup must answer with nothing instead of loading it.
  Settings->StringTableReferences["NotLoaded"] = {FSoftObjectPath("/Game/Localization/ST_Later.ST_Later")};
  // Points to an object that is loaded but is not a string table, so the lookup has to check the
  // type too.
  Settings->StringTableReferences["NotATable"] = {FSoftObjectPath(Settings)};
  EXPECT_EQ(Settings->GetReferencedStringTable("Loaded").Get(), Table);
  // The id comes from the table's StringTableId, "Menus", and not from its object name,
  // "ST_Menus".
  EXPECT_EQ(Settings->GetStringTableIdFromReferencedData("Loaded"), FName("Menus"));
  for (const char* Name : {"NotLoaded", "NotATable", "Unknown"}) {
    EXPECT_TRUE(Settings->GetReferencedStringTable(Name).IsNull()) << Name;
    EXPECT_EQ(Settings->GetStringTableIdFromReferencedData(Name), NAME_None) << Name;
  }
}

// Records each call as one string, so a test can check the user number and session name together,
// and reports success.
class FFakeExternalUI : public IQD_OnlineExternalUI {
 public:
  bool ShowInviteUI(int32 LocalUserNum, FName SessionName) override {
    Calls.push_back(FString::Printf("%d %s", LocalUserNum, SessionName.ToString().c_str()));
    return true;
  }
  TArray<FString> Calls;
};
class FFakeOnlineSubsystem : public IQD_OnlineSubsystem {
 public:
  IQD_OnlineExternalUI* GetExternalUIInterface() override { return ExternalUI; }
  // Null at first, which serves the case of a subsystem without an external UI. The pointer is
  // borrowed, not owned.
  IQD_OnlineExternalUI* ExternalUI = nullptr;
};

TEST_F(ScriptLibrariesTest, InviteDialogNeedsAnOnlineSubsystemAndItsExternalUI) {
  Log.Clear();
  // No lookup has been set yet, so there is no subsystem to ask.
  EXPECT_FALSE(UOnlineFunctionLibrary::ShowInviteUI(World, 0));
  EXPECT_TRUE(Log.Contains("OSS: ShowInviteUI failed because online subsystem was null."));

  FFakeOnlineSubsystem Subsystem;
  // The lookup keeps a reference to a local object and is stored outside this test, so it has to
  // be cleared before that object goes out of scope.
  UOnlineFunctionLibrary::SetSubsystemLookup([&Subsystem](const UWorld*) { return &Subsystem; });
  EXPECT_FALSE(UOnlineFunctionLibrary::ShowInviteUI(World, 0));
  EXPECT_TRUE(Log.Contains("OSS: ShowInviteUI failed because external ui interface was null."));
  FFakeExternalUI ExternalUI;
  Subsystem.ExternalUI = &ExternalUI;
  EXPECT_TRUE(UOnlineFunctionLibrary::ShowInviteUI(World, 2));
  // The user number is passed through as given, while the session name is supplied by the library.
  EXPECT_EQ(ExternalUI.Calls, TArray<FString>{"2 GameSession"});
  // Puts the library back to its state without a test lookup, so later tests do not reach the
  // destroyed subsystem.
  UOnlineFunctionLibrary::SetSubsystemLookup(nullptr);
}

TEST_F(ScriptLibrariesTest, AFoundSessionIsDumpedToTheOnlineLog) {
  Log.Clear();
  UOnlineFunctionLibrary::DumpSearchResult(nullptr);
  auto* Result = NewObject<UCommonSession_SearchResult>(World);
  UOnlineFunctionLibrary::DumpSearchResult(Result);  // holds no session
  // Covers both calls above: a null result and one without a session print nothing.
  EXPECT_FALSE(Log.ContainsSubstring("dumping Session"));

  // The values differ from one another, so a line that printed the wrong field would not match.
  Result->SessionId = 4;
  Result->MapName = "/Game/Maps/Skarnvik";
  Result->ModeName = "Sandbox";
  Result->Address = "127.0.0.1:7777";
  Result->MaxPlayerCount = 16;
  Result->NumOpenPublicConnections = 15;
  UOnlineFunctionLibrary::DumpSearchResult(Result);
  // The lines are looked up one by one, so their order is not checked. The tab is part of the
  // expected text for the lines under the heading.
  for (const char* Line : {"dumping Session: 4", "\tMapName: /Game/Maps/Skarnvik", "\tModeName: Sandbox",
                           "\tAddress: 127.0.0.1:7777", "\tNumOpenPublicConnections: 15", "\tMaxPlayerCount: 16"}) {
    EXPECT_TRUE(Log.Contains(Line)) << Line;
  }
}

}  // namespace
