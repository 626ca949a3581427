/*
 * Gives the spawning tests a networked world whose budget providers, spawn point resolver, spawn
 * handler and conditions are steered by, and counted in, one global struct. A test fills the
 * struct, makes a manager and updates it: budgets come from the providers, points from the
 * resolver and actors from the handler. The type asset, archetype defaults, save settings and
 * console variables outlive a test. SetUp and TearDown put back the shared state they manage, but
 * a test that edits an archetype's other defaults must undo that itself.
 */
#include "SpawningTestFixture.h"

#include "Core/Console.h"
#include "Core/Threading.h"
#include "World/Engine.h"
#include "Framework/AssetManager.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "Object/SoftObjectPath.h"
#include "Object/UObjectGlobals.h"
#include "QD_ActorSaveLoadObject.h"
#include "QD_SaveSettings.h"
#include "QD_SaveSubsystem.h"
#include "Tags/GameplayTagsManager.h"
#include "World/SceneComponent.h"
#include "World/World.h"

// Read at each call, so a test can change the answers between two updates.
FSpawningTestConfig GSpawningTest;
UQD_ActorTypeSettings* SpawningTest::Type = nullptr;
FGameplayTag SpawningTest::TypeTag;
FGameplayTag SpawningTest::MainProviderTag;

namespace {
// Asking again for a name must give an equal tag: the provider, the resolver and SetUp each
// request ActorBudgetSource.Test and are matched through it.
FGameplayTag Tag(const char* Name) { return UGameplayTagsManager::Get().AddNativeGameplayTag(FName(Name)); }

// Stable archetype handles, one per archetype class, as a population asset would keep them.
FQD_ArchetypeHandle HandleFor(UClass* Class) {
  FQD_ArchetypeHandle Handle;
  // Derived from the class name, so every budget round gives an archetype the same key. With a
  // random one, restored records could not find their entry in a newly resolved list.
  Handle.ArchetypeGuid = FGuid::NewDeterministicGuid(*Class->GetName());
  Handle.ArchetypeHash = GetTypeHash(Handle.ArchetypeGuid);
  return Handle;
}
}  // namespace

QD_IMPLEMENT_CLASS(ATestCreature, QDDynamicSpawningTests) {
  QD_PROPERTY(R, Root);
  // Health carries the save flag and Root does not.
  QD_PROPERTY(R, Health, CPF_SaveGame);
}
QD_IMPLEMENT_CLASS(ATestPawn, QDDynamicSpawningTests) { QD_PROPERTY(R, Root); }
ATestPawn::ATestPawn() {
  Root = CreateDefaultSubobject<USceneComponent>("Root");
  SetRootComponent(Root.Get());
}
QD_IMPLEMENT_CLASS(UTestBudgetProvider, QDDynamicSpawningTests) {}
QD_IMPLEMENT_CLASS(UTestSecondProvider, QDDynamicSpawningTests) {}
QD_IMPLEMENT_CLASS(UTestSpawnPointResolver, QDDynamicSpawningTests) {}
QD_IMPLEMENT_CLASS(UTestSpawnHandler, QDDynamicSpawningTests) {}
QD_IMPLEMENT_CLASS(UTestWolfArchetype, QDDynamicSpawningTests) {}
QD_IMPLEMENT_CLASS(UTestBearArchetype, QDDynamicSpawningTests) {}
QD_IMPLEMENT_CLASS(UTestHalfScaler, QDDynamicSpawningTests) {}
QD_IMPLEMENT_CLASS(UTestScriptTripleScaler, QDDynamicSpawningTests) {
  QD_FUNCTION(R, ReceiveOnGetScale, FUNC_Native | FUNC_Event);
}
QD_IMPLEMENT_CLASS(UTestPassCondition, QDDynamicSpawningTests) {}
QD_IMPLEMENT_CLASS(UTestFailCondition, QDDynamicSpawningTests) {}
QD_IMPLEMENT_CLASS(UTestConditionCollection, QDDynamicSpawningTests) {}

ATestCreature::ATestCreature() {
  bReplicates = false;
  Root = CreateDefaultSubobject<USceneComponent>("Root");
  SetRootComponent(Root.Get());
}

UTestBudgetProvider::UTestBudgetProvider() { ProviderTag = Tag("ActorBudgetSource.Test"); }
UTestSecondProvider::UTestSecondProvider() { ProviderTag = Tag("ActorBudgetSource.Other"); }
// Shares its tag with UTestBudgetProvider, whose list it looks up when asked for points.
UTestSpawnPointResolver::UTestSpawnPointResolver() { ProviderTag = Tag("ActorBudgetSource.Test"); }

void UTestBudgetProvider::ResolveCellBudget(FIntPoint Cell, UQD_ActorTypeSettings*,
                                            FQD_OnProviderBudgetResolved OnResolved) {
  // Counted on request, not on answer, so deferred rounds show up at once.
  ++GSpawningTest.MainProviderCalls;
  FQD_CellBudgetList List;
  for (const auto& [Class, MaxBudget] : GSpawningTest.Entries) {
    List.Entries[HandleFor(Class)] =
        FQD_CellBudgetListEntry(Class->GetDefaultObject<UQD_ActorArchetypeSettings>(), FInstancedStruct(), MaxBudget);
  }
  // Everything is captured by value because a deferred answer runs after this call has returned
  // and its locals are gone. The tag is copied too, so the lambda does not need the provider
  // itself.
  auto Answer = [OnResolved, Cell, List, Tag = ProviderTag] { OnResolved(Cell, Tag, List); };
  if (GSpawningTest.bDeferMainProvider) {
    GSpawningTest.DeferredAnswers.push_back(Answer);
  } else {
    Answer();
  }
}

void UTestSecondProvider::ResolveCellBudget(FIntPoint Cell, UQD_ActorTypeSettings*,
                                            FQD_OnProviderBudgetResolved OnResolved) {
  // When silent, it never calls back, which leaves a request at one of two answers. Otherwise it
  // answers at once with an empty list.
  if (!GSpawningTest.bSilentSecondProvider) OnResolved(Cell, ProviderTag, FQD_CellBudgetList());
}

void UTestSpawnPointResolver::ResolveSpawnPoints(const FQD_SpawnPointRequest& Request) {
  ++GSpawningTest.ResolverCalls;
  GSpawningTest.ResolvedCells.push_back(Request.Cell);
  TArray<FQD_ArchetypeSpawnPoints> Result;
  // A provider dropped as stuck has no list. The result is then empty, but the request is still
  // answered below.
  if (const FQD_CellBudgetList* List = Request.Budget->FindList(Request.ProviderTag)) {
    for (const auto& [Handle, Entry] : List->Entries) {
      FQD_ArchetypeSpawnPoints Points;
      Points.ArchetypeHandle = Handle;
      // Each entry gets every configured point, whatever the cell or budget, so limiting the
      // number of records is left to the manager.
      for (const FVector& P : GSpawningTest.Points) Points.SpawnTransforms.push_back(FTransform(P));
      Result.push_back(Points);
    }
  }
  Request.OnResolved(Request.Cell, Request.ProviderTag, Result);
}

void UTestSpawnHandler::HandleSpawnRequest(const FQD_ActorSpawnRequest& Request) {
  if (!GSpawningTest.bHandlerSpawns) return;
  UWorld* World = GetWorld();
  // A deferred spawn returns the actor before its construction is finished, and it is passed on in
  // that state.
  auto* Actor = World->SpawnActorDeferred<ATestCreature>(ATestCreature::StaticClass(), FTransform(Request.SpawnLocation));
  NotifyActorSpawned(Request, Actor);
}

UTestWolfArchetype::UTestWolfArchetype() {
  SpawnHandler = UTestSpawnHandler::StaticClass();
  RespawnTime = 0;
}
UTestBearArchetype::UTestBearArchetype() {
  SpawnHandler = UTestSpawnHandler::StaticClass();
  CanRespawn = false;
}

bool UTestPassCondition::EvaluateConditionNative(const FQD_SpawnConditionEvaluationContext&) const {
  ++GSpawningTest.PassConditionCalls;
  return true;
}
bool UTestFailCondition::EvaluateConditionNative(const FQD_SpawnConditionEvaluationContext&) const {
  ++GSpawningTest.FailConditionCalls;
  return false;
}

void SpawningTest::SetUp() {
  // Created first and released last, so the temporary directory is there for the whole life of the
  // world.
  SavedDir = std::make_unique<FScopedTemporarySavedDir>();
  // The fake clock and the fixed random seed are in place before the base class builds the world,
  // so nothing starts on real time.
  FPlatformTime::SetFakeTimeForTesting(1000.0);
  FMath::RandInit(1);
  GSpawningTest = FSpawningTestConfig();
  FNetTest::SetUp();
  // Made once per process, so the fields below are assigned again for each test in case an earlier
  // one changed them.
  if (!Type) {
    TypeTag = Tag("ActorType.Creature");
    MainProviderTag = Tag("ActorBudgetSource.Test");
    // Kept for the process: the asset manager lists it by id in every test.
    Type = NewObject<UQD_ActorTypeSettings>(GetTransientPackage(), FName("Creatures"), RF_Standalone | RF_Public);
    Type->AddToRoot();
    Type->StreamingSettings =
        NewObject<UQD_ActorStreamingSettings>(Type, FName("CreatureStreaming"), RF_Standalone);
  }
  // Each test's engine has an asset manager of its own.
  UAssetManager::CreateEngineAssetManager()->AddDynamicAsset(Type->GetPrimaryAssetId(), FSoftObjectPath(Type));
  Type->Enabled = true;
  Type->Tag = TypeTag;
  Type->StreamingSettings->CullDistance = 20000.f;
  Type->StreamingSettings->SetSpawnDistance(10000.f);
  // The archetype constructors cannot set this, because Type does not exist until the first SetUp.
  for (UClass* Class : {UTestWolfArchetype::StaticClass(), UTestBearArchetype::StaticClass()}) {
    Class->GetDefaultObject<UQD_ActorArchetypeSettings>()->ActorTypeSettings = Type;
  }
  UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
  Settings->ClassesToSave.clear();
  FSaveLoadHandlerInfo Info;
  Info.Class = TSoftClassPtr<UObject>(ATestCreature::StaticClass());
  Settings->ClassesToSave.insert(Info);
  // The handler cache is built from ClassesToSave and must be rebuilt after each change to it.
  Settings->RebuildHandlerCache();
  // The centre of cell (0, 0). With the second client's pawn removed, a test starts with one
  // player location, which the expected cell counts rely on.
  PlacePawn(0, FVector(15000, 15000, 0));
  RemovePawn(1);
}

void SpawningTest::TearDown() {
  // Saves still running need the world, the settings and the temporary directory, all of which are
  // taken down below.
  WaitForSaves();
  UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
  Settings->ClassesToSave.clear();
  Settings->RebuildHandlerCache();
  IConsoleManager::Get().ResetAllVariablesToDefaults();
  GSpawningTest = FSpawningTestConfig();
  FNetTest::TearDown();
  FPlatformTime::ClearFakeTimeForTesting();
  SavedDir.reset();
}

UQD_ProximitySpawningSubsystem* SpawningTest::Spawning() const {
  return Server()->GetSubsystem<UQD_ProximitySpawningSubsystem>();
}
UQD_SpatialBudgetSubsystem* SpawningTest::Budgets() const { return Server()->GetSubsystem<UQD_SpatialBudgetSubsystem>(); }

UQD_ProximitySpawnManager* SpawningTest::MakeManager() {
  auto* Manager = NewObject<UQD_ProximitySpawnManager>(Spawning());
  // The caller must call RemoveFromRoot, or the manager is never collected.
  Manager->AddToRoot();  // held by the test across frames
  Manager->Initialize(Type);
  return Manager;
}

void SpawningTest::PlacePawn(int32 ClientIndex, const FVector& Location) {
  APlayerController* Controller = Net->GetServerPlayerController(ClientIndex);
  ASSERT_NE(Controller, nullptr);
  // A pawn of another class casts to null and is replaced, just like a missing one.
  APawn* Pawn = Cast<ATestPawn>(Controller->GetPawn());
  if (!Pawn) {
    RemovePawn(ClientIndex);
    Pawn = Server()->SpawnActor<ATestPawn>(FVector::ZeroVector, FRotator::ZeroRotator);
    ASSERT_NE(Pawn, nullptr);
    Controller->Possess(Pawn);
  }
  Pawn->SetActorLocation(Location);
}

void SpawningTest::RemovePawn(int32 ClientIndex) {
  APlayerController* Controller = Net->GetServerPlayerController(ClientIndex);
  // Does nothing when the client has no controller or no pawn.
  if (APawn* Pawn = Controller ? Controller->GetPawn() : nullptr) {
    Pawn->Destroy();
  }
}

TArray<FVector> SpawningTest::PawnLocations() const {
  TArray<FVector> Locations;
  QD_DynamicSpawning::GetPlayerPawnLocations(Server(), Locations);
  return Locations;
}

// One full pass with the same locations throughout. Cells go first because they create the records
// that streaming looks at, and streaming fills the set that culling takes.
void SpawningTest::UpdateManager(UQD_ProximitySpawnManager* Manager) {
  const TArray<FVector> Locations = PawnLocations();
  Manager->UpdateCells(Locations);
  TSet<FQD_ActorRecordHandle> Keep;
  Manager->UpdateStreaming(Locations, Keep);
  Manager->CullActors(Keep);
}

// Without a manager it waits only for the save subsystem; with one, also for the pending saves of
// its records.
void SpawningTest::WaitForSaves(UQD_ProximitySpawnManager* Manager) {
  UQD_SaveSubsystem* Saves = UQD_SaveSubsystem::Get();
  auto RecordSavePending = [Manager] {
    if (!Manager) return false;
    for (const auto& [Handle, Record] : Manager->GetAllActorRecords()) {
      if (Record.SaveLoadObject && Record.SaveLoadObject->IsSavePending()) return true;
    }
    return false;
  };
  // The limit keeps a save that never ends from hanging the run. Reaching it reports nothing, so
  // callers check the outcome themselves.
  for (int32 Spin = 0; Saves && Spin < 2000000 &&
                       (Saves->GetNumPendingSaves() > 0 || Saves->IsWriting() || RecordSavePending());
       ++Spin) {
    // A zero step lets the engine process finished work without advancing world time, so respawn
    // and stall timers do not move.
    Net->GetEngine()->Tick(0.f);
    FPlatformProcess::YieldThread();
  }
}

TArray<FQD_ActorRecordHandle> SpawningTest::Handles(UQD_ProximitySpawnManager* Manager) const {
  TArray<FQD_ActorRecordHandle> Out;
  // Follows the manager's own iteration order, which tests that index the result depend on.
  for (const auto& [Handle, Record] : Manager->GetAllActorRecords()) Out.push_back(Handle);
  return Out;
}

AActor* SpawningTest::ActorOf(UQD_ProximitySpawnManager* Manager, const FQD_ActorRecordHandle& Handle) const {
  FQD_ActorRecord Record;
  // Null means either an unknown handle or a record without a live actor; a caller that must tell
  // them apart has to ask the manager.
  return Manager->GetActorRecord(Handle, Record) ? Record.SpawnedActor.Get() : nullptr;
}
