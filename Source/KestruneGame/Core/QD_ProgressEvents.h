#pragma once
// Progress events: a player gathered, crafted or found something. Gameplay code emits them on
// the callback bus under a "Quest.Event" category; the quests' data-driven verbs and triggers
// count them.

#include "Core/CoreMinimal.h"
#include "QD_CallbackSubsystemTypes.h"
#include "Tags/GameplayTag.h"

class APlayerState;
class UObject;
struct FGameplayTagContainer;

// A player made progress on Subject (an item, a recipe, a Druvel), Amount times.
struct FQD_QuestProgressPayload : public FQD_CallbackSubsystemPayloadType {
  QD_STRUCT_DERIVED(FQD_QuestProgressPayload, FQD_CallbackSubsystemPayloadType)

  FGameplayTag Subject;
  int32 Amount = 1;
};

namespace QD_ProgressEvents {
// "Quest.Event.ItemGathered" and "Quest.Event.ItemCrafted".
FGameplayTag ItemGathered();
FGameplayTag ItemCrafted();
// The first tag below "Quest.Subject" among Tags (an item's tags); none when there is none.
FGameplayTag FindSubject(const FGameplayTagContainer& Tags);
// Emits the event on the world's callback bus; nothing without a player, subject or amount.
void Emit(const UObject* WorldContext, FGameplayTag Category, APlayerState* Player, FGameplayTag Subject, int32 Amount);
}  // namespace QD_ProgressEvents
