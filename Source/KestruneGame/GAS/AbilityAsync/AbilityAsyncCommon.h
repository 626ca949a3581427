#pragma once
// What the game's ability async actions share: one broadcast under a re-entrancy flag.

#include "Abilities/AbilityAsync.h"
#include "Abilities/AbilitySystemLog.h"
#include "Abilities/AngelscriptAbilitySystemComponent.h"

namespace KestruneAbilityAsync {

// A handler's broadcast. While the action's own broadcast runs, an event that arrives again (a
// listener that re-grants or re-activates) is refused with RecursionMessage, so it cannot loop.
// An action that may no longer broadcast ends instead.
template <typename FBroadcast>
void BroadcastOnce(UAbilityAsync& Action, bool& bBroadcasting, bool bTriggerOnce, const FString& RecursionMessage,
                   FBroadcast&& Broadcast) {
  if (bBroadcasting) {
    UE_LOG(LogAbilitySystem, Error, "%s", *RecursionMessage);
    return;
  }
  if (!Action.ShouldBroadcastDelegates()) {
    Action.EndAction();
    return;
  }
  bBroadcasting = true;
  Broadcast();
  if (bTriggerOnce) Action.EndAction();
  bBroadcasting = false;
}

inline UAngelscriptAbilitySystemComponent* ScriptComponentOf(const UAbilityAsync& Action) {
  return Cast<UAngelscriptAbilitySystemComponent>(Action.GetAbilitySystemComponent());
}

}  // namespace KestruneAbilityAsync
