/*
 * Drives proximity spawning on the server from one repeating timer. StartSpawning builds the
 * managers from the loaded actor type assets, and each Update then takes them in turn through
 * cells, streaming and culling, using the current pawn locations. Updates do nothing until the
 * restore barrier, where one exists, reports the world ready. Gameplay ends a spawned actor's
 * record through the function library, which reaches the owning manager by way of the actor's
 * record component.
 */
#include "QD_ProximitySpawningSubsystem.h"

#include "Framework/AssetManager.h"
#include "Framework/GameStateBase.h"
#include "Framework/HUD.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_DynamicSpawningLog.h"
#include "QD_ProximitySpawnManager.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SpawningExtensions.h"
#include "QD_SpawningSettings.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_ProximitySpawningSubsystem, QDDynamicSpawning) {
  // Managers are part of the save, so this list can already be filled when CreateManagers runs.
  QD_PROPERTY(R, ProximitySpawnManagers, CPF_SaveGame);
  QD_FUNCTION(R, StartSpawning, FUNC_Native | FUNC_BlueprintCallable);
}

QD_IMPLEMENT_CLASS(UQD_DynamicSpawningBlueprintFunctionLibrary, QDDynamicSpawning) {
  QD_FUNCTION(R, RequestActorTeardown,
             FUNC_Native | FUNC_Static | FUNC_BlueprintCallable);
}

bool UQD_ProximitySpawningSubsystem::ShouldCreateSubsystem(UObject* Outer) const {
  return QD_DynamicSpawning::IsServerGameWorld(Outer);
}

void UQD_ProximitySpawningSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  // The delegate is static and outlives this world, so Deinitialize has to remove the binding
  // again.
  AHUD::OnShowDebugInfo.AddUObject(this, &UQD_ProximitySpawningSubsystem::OnShowDebugInfo);
}

void UQD_ProximitySpawningSubsystem::Deinitialize() {
  if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(UpdateTimerHandle);
  AHUD::OnShowDebugInfo.RemoveAll(this);
  Super::Deinitialize();
}

void UQD_ProximitySpawningSubsystem::StartSpawning() {
  UWorld* World = GetWorld();
  if (!World) return;
  CreateManagers();
  // The interval is read only here: a changed console value takes effect at the next
  // StartSpawning, which re-arms the same handle.
  World->GetTimerManager().SetTimer(UpdateTimerHandle, this, &UQD_ProximitySpawningSubsystem::Update,
                                    QD_DynamicSpawning::CVarUpdateIntervalSeconds.GetValueOnGameThread(), true);
  // A looping timer first fires after one full interval; this call covers that gap.
  Update();
}

bool UQD_ProximitySpawningSubsystem::IsSpawningStarted() const {
  const UWorld* World = GetWorld();
  // True also while Update is still held back by the restore barrier, since only the timer is
  // looked at.
  return World && World->GetTimerManager().TimerExists(UpdateTimerHandle);
}

void UQD_ProximitySpawningSubsystem::CreateManagers() {
  // A list that already has managers is kept whole, so a repeated start does not put two managers
  // on one actor type.
  if (!ProximitySpawnManagers.empty()) return;
  UAssetManager* Assets = UAssetManager::GetIfInitialized();
  if (!Assets) return;
  // The class default object supplies the asset type to list, so the type name is not repeated
  // here.
  const FPrimaryAssetId TypeId = GetDefault<UQD_ActorTypeSettings>()->GetPrimaryAssetId();
  TArray<FPrimaryAssetId> Ids;
  Assets->GetPrimaryAssetIdList(TypeId.PrimaryAssetType, Ids);
  for (const FPrimaryAssetId& Id : Ids) {
    // Ids whose asset is not in memory, or is no actor type, are skipped.
    auto* Settings = Assets->GetPrimaryAssetObject<UQD_ActorTypeSettings>(Id);
    if (!IsValid(Settings) || !Settings->Enabled) continue;
    auto* Manager = NewObject<UQD_ProximitySpawnManager>(this);
    Manager->Initialize(Settings);
    ProximitySpawnManagers.push_back(Manager);
  }
}

void UQD_ProximitySpawningSubsystem::Update() {
  UWorld* World = GetWorld();
  if (!World) return;
  const UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(World);
  // The whole tick is skipped, not queued: the timer simply tries again one interval later.
  if (Barrier && !Barrier->IsWorldReady()) return;
  // A copy: a manager's callbacks may run gameplay that reaches back into this list.
  const TArray<TObjectPtr<UQD_ProximitySpawnManager>> Managers = ProximitySpawnManagers;
  TArray<FVector> Locations;
  for (const TObjectPtr<UQD_ProximitySpawnManager>& Manager : Managers) {
    // Checked per turn, because gameplay run by an earlier manager may have destroyed this one.
    if (!IsValid(Manager.Get())) continue;
    // Read again for each manager, as spawning or culling by the previous one may have changed
    // which pawns exist.
    QD_DynamicSpawning::GetPlayerPawnLocations(World, Locations);
    Manager->UpdateCells(Locations);
    // The order matters: UpdateStreaming fills this manager's own KeepSet, and CullActors then
    // works from it. A set shared between managers would mix their record handles.
    TSet<FQD_ActorRecordHandle> KeepSet;
    Manager->UpdateStreaming(Locations, KeepSet);
    Manager->CullActors(KeepSet);
  }
}

void UQD_ProximitySpawningSubsystem::OnShowDebugInfo(AHUD* HUD, UCanvas* Canvas, const FDebugDisplayInfo& DisplayInfo) {
  if (!DisplayInfo.IsDisplayOn(FName("ProximitySpawning"))) return;
  for (const TObjectPtr<UQD_ProximitySpawnManager>& Manager : ProximitySpawnManagers) {
    if (!IsValid(Manager.Get())) continue;
    Manager->DisplayDebug(Canvas);
    Manager->DrawDebugRecords();
  }
}

void UQD_DynamicSpawningBlueprintFunctionLibrary::RequestActorTeardown(AActor* Actor) {
  if (!IsValid(Actor) || Actor->IsActorBeingDestroyed()) return;
  auto* Component = Actor->FindComponentByClass<UQD_ActorRecordComponent>();
  if (!IsValid(Component)) {
    UE_LOGFMT(LogQD_DynamicSpawningBlueprintFunctionLibrary, Warning,
              "RequestActorTeardown: Actor does not have an ActorRecordComponent. Actor: {0}", Actor->GetClass()->GetName());
    return;
  }
  // The manager may be gone with its world: nothing to end then.
  if (UQD_ProximitySpawnManager* Manager = Component->Manager.Get()) Manager->TeardownActorRecord(Component->RecordHandle);
}

namespace QD_DynamicSpawning {
void GetPlayerPawnLocations(const UWorld* World, TArray<FVector>& OutLocations) {
  const AGameStateBase* GameState = World ? World->GetGameState<AGameStateBase>() : nullptr;
  if (!IsValid(GameState)) return;
  OutLocations.clear();
  OutLocations.reserve(GameState->PlayerArray.size());
  for (const TObjectPtr<APlayerState>& State : GameState->PlayerArray) {
    // Players without a controller or a live pawn are left out, so an index into OutLocations is
    // not an index into PlayerArray: with three players of whom the second has no pawn, the third
    // one's location is at index 1.
    const APlayerController* Controller = IsValid(State.Get()) ? State->GetPlayerController() : nullptr;
    const APawn* Pawn = Controller ? Controller->GetPawn() : nullptr;
    if (!IsValid(Pawn) || Pawn->IsActorBeingDestroyed()) continue;
    const USceneComponent* Root = Pawn->GetRootComponent();
    OutLocations.push_back(Root ? Root->GetComponentLocation() : FVector::ZeroVector);
  }
}
}  // namespace QD_DynamicSpawning
