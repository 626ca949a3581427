#pragma once

// The change detector's first step, inline where the pass calls it.

#include "Core/CompilerAttributes.h"
#include "Net/NetDriverInternals.h"
#include "Net/RepLayout.h"
#include "World/Actor.h"
#include "World/ActorComponent.h"

// Inlined into the pass: for the usual quiet actor the call would cost a fifth of the look.
QD_FORCEINLINE bool FNetServerReplication::IsQuietActorUnchanged(AActor* Actor, FNetActorInfo& Info) const {
  // QuickDetectActorChanges' answer for the usual quiet actor (one object, no components, no
  // switches, its plain values as they were), without its loops.
  if (!Info.bQuickCheck || Info.Objects.size() != 1 || !bPlainPass) return false;
  const FNetObjectPassState& State = Info.Objects[0];
  if (State.Live != Actor || !State.bQuietFlat || Info.InlineSignature[1] != static_cast<uintptr_t>(Actor->GetRemoteRole())) {
    return false;
  }
  bool bAnyComponent = false;
  Actor->ForEachComponent(false, [&](UActorComponent* Component) {
    bAnyComponent |= Component->GetIsReplicated() && !Component->IsBeingDestroyed();
  });
  if (bAnyComponent || !RepFlatRunsMatch(*State.Layout, Actor, State.Flat.Data, Driver->Settings.bFastPaths)) return false;
  // An actor that had no owner at the last pass and whose owner reference is unchanged since
  // (an unset or dead reference stays so) still has none: its top owner is itself, unasked.
  const bool bStillUnowned = Info.InlineSignature[0] == reinterpret_cast<uintptr_t>(Actor) && State.Layout->bOwnerIsFlat;
  if (!bStillUnowned && Info.InlineSignature[0] != reinterpret_cast<uintptr_t>(QD::Net::TopOwner(Actor))) return false;
  Info.bShareable = true;
  return true;
}
