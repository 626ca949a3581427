/*
 * Sends quest progress events over the callback bus. A caller takes a category, turns an item's
 * tags into a subject with FindSubject and gives both to Emit, which drops the event if an input
 * is unusable.
 */
#include "KestruneGame/Core/QD_ProgressEvents.h"

#include "Framework/PlayerState.h"
#include "Object/Reflection.h"
#include "QD_CallbackSubsystem.h"
#include "Tags/GameplayTagContainer.h"

QD_IMPLEMENT_STRUCT(FQD_QuestProgressPayload, KestruneGame) {
  QD_PROPERTY(R, Subject, CPF_BlueprintVisible);
  QD_PROPERTY(R, Amount, CPF_BlueprintVisible);
}

namespace QD_ProgressEvents {

// With false, an unregistered tag is no error but comes back invalid, and Emit then sends nothing.
FGameplayTag ItemGathered() { return FGameplayTag::RequestGameplayTag(FName("Quest.Event.ItemGathered"), false); }
FGameplayTag ItemCrafted() { return FGameplayTag::RequestGameplayTag(FName("Quest.Event.ItemCrafted"), false); }

FGameplayTag FindSubject(const FGameplayTagContainer& Tags) {
  const FGameplayTag Root = FGameplayTag::RequestGameplayTag(FName("Quest.Subject"), false);
  if (!Root.IsValid()) return FGameplayTag();
  for (const FGameplayTag& Tag : Tags.GetGameplayTagArray()) {
    // MatchesTag also accepts the root itself, so it is ruled out first: "Quest.Subject" alone
    // names no subject, a tag below it does.
    if (Tag != Root && Tag.MatchesTag(Root)) return Tag;
  }
  return FGameplayTag();
}

void Emit(const UObject* WorldContext, FGameplayTag Category, APlayerState* Player, FGameplayTag Subject, int32 Amount) {
  if (!Category.IsValid() || !IsValid(Player) || !Subject.IsValid() || Amount <= 0) return;
  UQD_CallbackSubsystem* Bus = UQD_CallbackSubsystem::Get(WorldContext);
  if (!Bus) return;
  FQD_QuestProgressPayload Payload;
  Payload.PlayerContext = Player;
  Payload.Subject = Subject;
  Payload.Amount = Amount;
  Bus->EmitCallback(Category, FInstancedStruct::Make(Payload));
}

}  // namespace QD_ProgressEvents
