#pragma once
// UQD_MutatorSubsystem: the current mutators of a game instance. On the server (or a standalone
// game) it spawns an AQD_MutatorSyncActor in every world its game instance loads, so clients
// receive the same set; a client's subsystem takes the set from the replica it receives.

#include "KestruneGame/Game/QD_Mutators.h"
#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"
#include "World/GameInstanceSubsystem.h"

class AQD_MutatorSyncActor;
class UWorld;

class UQD_MutatorSubsystem : public UGameInstanceSubsystem {
  QD_CLASS(UQD_MutatorSubsystem, UGameInstanceSubsystem)

  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

  FQD_Mutators GetMutators() const { return Mutators; }
  // The authority's way to change the set; the sync actor carries it to clients.
  void SetMutators(const FQD_Mutators& NewMutators);

  AQD_MutatorSyncActor* GetSyncActor() const { return SyncActor.Get(); }
  // A client's replica of the host's sync actor reports here when it begins play.
  void ListenToSyncActor(AQD_MutatorSyncActor* Actor);

 private:
  void OnPostLoadMap(UWorld* World);
  void OnMutatorsChanged(const FQD_Mutators& Previous, const FQD_Mutators& Current);

  FQD_Mutators Mutators;
  TWeakObjectPtr<AQD_MutatorSyncActor> SyncActor;
  FDelegateHandle PostLoadMapHandle;
};
