#pragma once
// Carries the host's mutators to every client: one per loaded world on the authority, always
// relevant and dormant between changes.

#include "KestruneGame/Game/QD_Mutators.h"
#include "Object/Delegates.h"
#include "World/Actor.h"

DECLARE_MULTICAST_DELEGATE_TwoParams(FQD_OnMutatorsChanged, const FQD_Mutators& /*Previous*/,
                                     const FQD_Mutators& /*Current*/);

class AQD_MutatorSyncActor : public AActor {
  QD_CLASS(AQD_MutatorSyncActor, AActor)

  AQD_MutatorSyncActor();

  void BeginPlay() override;
  // Raises the change event with the previous and the current set.
  void OnRep_Mutators(const FQD_Mutators& PreviousMutators);

  FQD_Mutators Mutators;
  FQD_OnMutatorsChanged OnMutatorsChanged;
};
