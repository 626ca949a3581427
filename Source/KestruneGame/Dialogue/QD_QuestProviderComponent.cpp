/*
 * Finds the dialogue a character should offer by walking bundles, and the entries in each, until
 * one gives a valid dialogue. GetCurrentQuestDialogue asks each bundle's GetCurrentDialogue, which
 * checks the bundle's own conditions once and then lets GetDialogueFromEntry match each entry
 * against the quest state in the replication actor. Nothing is cached, so the answer follows the
 * quest state at the time of the call, and the order of bundles and entries is their priority.
 */
#include "KestruneGame/Dialogue/QD_QuestProviderComponent.h"

#include "KestruneGame/Dialogue/QD_DialogueAsset.h"
#include "KestruneGame/Quests/QD_QuestAsset.h"
#include "KestruneGame/Quests/QD_QuestReplicationActor.h"
#include "KestruneGame/Quests/QD_QuestStateSubsystem.h"
#include "KestruneGame/Quests/QD_QuestVerbs.h"
#include "Object/Reflection.h"
#include "World/Engine.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_CharacterQuestBundleEntry, KestruneGame) {
  QD_PROPERTY(R, QuestAsset, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, QuestStartDialogue, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, QuestActiveDialogue, CPF_Edit);
  QD_PROPERTY(R, QuestFinishDialogue, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UQD_CharacterQuestBundle, KestruneGame) {
  QD_PROPERTY(R, Entries, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Conditions, CPF_Edit | CPF_InstancedReference);
  QD_FUNCTION(R, AllQuestsOfTypeCompleted, FUNC_Native | FUNC_BlueprintCallable | FUNC_Const, {"WorldContextObject", "QuestType"});
  QD_FUNCTION(R, AreConditionsMet, FUNC_Native | FUNC_BlueprintCallable | FUNC_Const, {"WorldContextObject"});
  QD_FUNCTION(R, GetCurrentDialogue, FUNC_Native | FUNC_BlueprintEvent | FUNC_BlueprintCallable | FUNC_Const, {"WorldContextObject"});
}

QD_IMPLEMENT_CLASS(UQD_QuestProviderComponent, KestruneGame) {
  // Both properties are transient: bundles are handed over at run time and not saved with the
  // component.
  QD_PROPERTY(R, RumourBundle, CPF_Transient | CPF_BlueprintVisible);
  QD_PROPERTY(R, QuestBundles, CPF_Transient | CPF_BlueprintVisible);
  QD_FUNCTION(R, AddQuestBundle, FUNC_Native | FUNC_BlueprintCallable, {"QuestBundle"});
  QD_FUNCTION(R, RemoveQuestBundle, FUNC_Native | FUNC_BlueprintCallable, {"QuestBundle"});
  QD_FUNCTION(R, GetCurrentQuestDialogue, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const,
              {"WorldContextObject"});
}

namespace {
// Gives null for a bad context object, a missing engine or an invalid world, so callers need a
// single test.
UWorld* ValidWorldOf(const UObject* WorldContextObject) {
  if (!IsValid(WorldContextObject) || !GEngine) return nullptr;
  UWorld* World = GEngine->GetWorldFromContextObject(WorldContextObject, EGetWorldErrorMode::ReturnNull);
  return IsValid(World) ? World : nullptr;
}
}  // namespace

bool UQD_CharacterQuestBundle::AreConditionsMet(const UObject* WorldContextObject) const {
  UWorld* World = ValidWorldOf(WorldContextObject);
  if (!World) return false;
  for (const auto& Condition : Conditions) {
    // An empty slot in Conditions counts as unmet and closes the whole bundle.
    if (!IsValid(Condition.Get()) || !Condition->IsConditionMet(World)) return false;
  }
  return true;
}

bool UQD_CharacterQuestBundle::AllQuestsOfTypeCompleted(const UObject* WorldContextObject, FGameplayTag QuestType) const {
  if (!ValidWorldOf(WorldContextObject)) return false;
  // Answered before the replication actor is looked up, so a bundle without entries gives true
  // even when there is no such actor.
  if (Entries.empty()) return true;
  const AQD_QuestReplicationActor* Replication = UQD_QuestStateSubsystem::GetQuestReplicationActor(WorldContextObject);
  if (!Replication) return false;
  for (const FQD_CharacterQuestBundleEntry& Entry : Entries) {
    const UQD_QuestAsset* Quest = Entry.QuestAsset.Get();
    // Entries of other types and entries without a quest do not count, so a bundle with no quest
    // of this type also gives true.
    if (!Quest || !(Quest->GetQuestType() == QuestType)) continue;
    // A quest of this type without a valid tag cannot be looked up and counts as not completed.
    if (!Quest->GetQuestTag().IsValid() || !Replication->IsQuestCompleted(Quest->GetQuestTag())) return false;
  }
  return true;
}

// Maps one entry to the dialogue for its quest's state. Null means the entry has nothing to say,
// either because no state fits or because that state's dialogue is not set.
UQD_Dialogue* UQD_CharacterQuestBundle::GetDialogueFromEntry(const FQD_CharacterQuestBundleEntry& InEntry,
                                                             AQD_QuestReplicationActor* Replication) const {
  const UQD_QuestAsset* Quest = InEntry.QuestAsset.Get();
  if (!IsValid(Quest) || !Quest->GetQuestTag().IsValid() || !IsValid(Replication)) return nullptr;
  const FGameplayTag Tag = Quest->GetQuestTag();
  if (Replication->IsQuestCompleted(Tag)) return nullptr;
  const UQD_QuestStateSubsystem* Subsystem = UQD_QuestStateSubsystem::Get(Replication);
  if (!Subsystem) return nullptr;
  // A pending quest whose start conditions are not met gets no start dialogue and falls through to
  // the tests below.
  if (Replication->IsQuestPendingActivation(Tag) && Subsystem->AreStartConditionsMet(Tag)) return InEntry.QuestStartDialogue.Get();
  // Tested ahead of the active state: for a quest that reports both, the other order would keep
  // returning QuestActiveDialogue and the finish dialogue would not come up.
  if (Replication->IsQuestReadyForTurnIn(Tag)) return InEntry.QuestFinishDialogue.Get();
  if (Replication->IsQuestActive(Tag)) return InEntry.QuestActiveDialogue.Get();
  return nullptr;
}

UQD_Dialogue* UQD_CharacterQuestBundle::GetCurrentDialogue(const UObject* WorldContextObject) const {
  if (Entries.empty() || !ValidWorldOf(WorldContextObject)) return nullptr;
  if (!AreConditionsMet(WorldContextObject)) return nullptr;
  AQD_QuestReplicationActor* Replication = UQD_QuestStateSubsystem::GetQuestReplicationActor(WorldContextObject);
  if (!Replication) return nullptr;
  for (const FQD_CharacterQuestBundleEntry& Entry : Entries) {
    UQD_Dialogue* Dialogue = GetDialogueFromEntry(Entry, Replication);
    // An entry without a dialogue passes the turn on. With a completed quest first and a startable
    // one second, the first gives null and the second's QuestStartDialogue is returned.
    if (IsValid(Dialogue)) return Dialogue;
  }
  return nullptr;
}

void UQD_QuestProviderComponent::AddQuestBundle(UQD_CharacterQuestBundle* QuestBundle) {
  if (!IsValid(QuestBundle)) return;
  // Adding a bundle twice keeps one copy in its first place, so its priority does not change.
  AddUnique(QuestBundles, TObjectPtr<UQD_CharacterQuestBundle>(QuestBundle));
}

void UQD_QuestProviderComponent::RemoveQuestBundle(UQD_CharacterQuestBundle* QuestBundle) {
  std::erase(QuestBundles, TObjectPtr<UQD_CharacterQuestBundle>(QuestBundle));
}

UQD_Dialogue* UQD_QuestProviderComponent::GetCurrentQuestDialogue(const UObject* WorldContextObject) const {
  // A bundle earlier in the list hides later ones for as long as it has a dialogue to give.
  for (const auto& Bundle : QuestBundles) {
    if (!Bundle) continue;
    UQD_Dialogue* Dialogue = Bundle->GetCurrentDialogue(WorldContextObject);
    if (IsValid(Dialogue)) return Dialogue;
  }
  // Uses the component's owner as context, so this fallback does not depend on the caller's
  // WorldContextObject.
  if (IsValid(RumourBundle.Get())) return RumourBundle->GetCurrentDialogue(GetOwner());
  return nullptr;
}
