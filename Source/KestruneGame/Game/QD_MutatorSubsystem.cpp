/*
 * Keeps one set of game options per game instance and mirrors it through a replicated actor. On
 * the authority, each loaded map makes OnPostLoadMap replace that actor and copy the stored set
 * onto it, and SetMutators later writes both copies. On a client, the replica's BeginPlay hands
 * itself to ListenToSyncActor, and later updates arrive through OnRep_Mutators and the change
 * delegate. The stored set outlives any one world's actor, so options chosen before travel reach
 * the next map.
 */
#include "KestruneGame/Game/QD_MutatorSubsystem.h"

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Game/QD_MutatorSyncActor.h"
#include "Net/NetDriver.h"
#include "Object/Reflection.h"
#include "World/GameInstance.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_Mutators, KestruneGame) {
  constexpr EPropertyFlags Visible = CPF_Edit | CPF_BlueprintVisible;
  QD_PROPERTY(R, Seed, Visible);
  QD_PROPERTY(R, SpawnCharactersModifier, Visible);
  QD_PROPERTY(R, SkipTutorial, Visible);
  QD_PROPERTY(R, UsePOICameras, Visible);
}

QD_IMPLEMENT_CLASS(AQD_MutatorSyncActor, KestruneGame) {
  QD_PROPERTY(R, Mutators).RepNotify(&AQD_MutatorSyncActor::OnRep_Mutators);
  QD_FUNCTION(R, OnRep_Mutators, FUNC_Native, {"PreviousMutators"});
}

QD_IMPLEMENT_CLASS(UQD_MutatorSubsystem, KestruneGame) {
  QD_PROPERTY(R, Mutators, CPF_Transient | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_FUNCTION(R, GetMutators,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
}

AQD_MutatorSyncActor::AQD_MutatorSyncActor() {
  bReplicates = true;
  bAlwaysRelevant = true;
  NetDormancy = DORM_DormantAll;
  PrimaryActorTick.bCanEverTick = false;
  // A default FQD_Mutators has Seed 0, so a new actor's set differs from a default one until the
  // authority's set is copied in.
  Mutators.Seed = -1;
}

void AQD_MutatorSyncActor::BeginPlay() {
  Super::BeginPlay();
  // The authority binds its own actor in OnPostLoadMap, so only replicas report from here.
  if (HasAuthority()) return;
  if (auto* Subsystem = UGameInstance::GetSubsystem<UQD_MutatorSubsystem>(GetGameInstance())) {
    Subsystem->ListenToSyncActor(this);
  }
}

void AQD_MutatorSyncActor::OnRep_Mutators(const FQD_Mutators& PreviousMutators) {
  OnMutatorsChanged.Broadcast(PreviousMutators, Mutators);
}

void UQD_MutatorSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  PostLoadMapHandle = FWorldDelegates::PostLoadMapWithWorld.AddUObject(this, &UQD_MutatorSubsystem::OnPostLoadMap);
}

void UQD_MutatorSubsystem::Deinitialize() {
  FWorldDelegates::PostLoadMapWithWorld.Remove(PostLoadMapHandle);
  PostLoadMapHandle.Reset();
  if (AQD_MutatorSyncActor* Actor = SyncActor.Get()) Actor->Destroy();
  SyncActor.Reset();
  Super::Deinitialize();
}

void UQD_MutatorSubsystem::OnPostLoadMap(UWorld* World) {
  // Every game instance of the process hears of every world; this one looks after its own.
  if (!IsValid(World) || World->bIsTearingDown || World->GetGameInstance() != GetGameInstance()) return;
  if (World->GetNetMode() == NM_Client) {
    UE_LOG(LogMutatorSubsystem, Verbose, "Skipping post load due to being a client");
    return;
  }
  // Only one actor is tracked, so an earlier one that is still alive is destroyed before its
  // pointer is dropped.
  if (AQD_MutatorSyncActor* Previous = SyncActor.Get()) Previous->Destroy();
  SyncActor.Reset();
  FActorSpawnParameters Params;
  Params.Name = "MutatorSyncActor";
  Params.NameMode = ESpawnActorNameMode::Requested;
  Params.ObjectFlags = RF_Transient;
  AQD_MutatorSyncActor* Actor = World->SpawnActor<AQD_MutatorSyncActor>(Params);
  if (!Actor) return;
  SyncActor = Actor;
  Actor->Mutators = Mutators;
  // The actor is dormant: the new value must be in place before this flush, or clients are not
  // sent it.
  QD::Net::FlushNetDormancy(Actor);
  Actor->OnRep_Mutators(Mutators);
  Actor->OnMutatorsChanged.AddUObject(this, &UQD_MutatorSubsystem::OnMutatorsChanged);
}

void UQD_MutatorSubsystem::SetMutators(const FQD_Mutators& NewMutators) {
  // Stored before the actor check: with no actor yet, the set waits here until OnPostLoadMap
  // copies it.
  Mutators = NewMutators;
  AQD_MutatorSyncActor* Actor = SyncActor.Get();
  if (!IsValid(Actor)) return;
  Actor->Mutators = NewMutators;
  QD::Net::FlushNetDormancy(Actor);
  Actor->OnRep_Mutators(NewMutators);
}

void UQD_MutatorSubsystem::ListenToSyncActor(AQD_MutatorSyncActor* Actor) {
  if (!IsValid(Actor)) return;
  SyncActor = Actor;
  // The replica may have received its set before this binding existed, so the current value is
  // copied as well as later changes being listened for.
  Mutators = Actor->Mutators;
  Actor->OnMutatorsChanged.AddUObject(this, &UQD_MutatorSubsystem::OnMutatorsChanged);
}

void UQD_MutatorSubsystem::OnMutatorsChanged(const FQD_Mutators& Previous, const FQD_Mutators& Current) {
  Mutators = Current;
}
