/*
 * Registers the classes for verbs, actions, start conditions and the finished-quest trigger with
 * reflection, and implements their shared native parts. A verb finds its objective through the
 * objects that own it, then reads or writes its working state in the replication actor's entry.
 * Start conditions are queries against that actor, and can be nested through And and Or groups.
 * The finished-quest trigger compares the tag in an event's payload with its own.
 */
#include "KestruneGame/Quests/QD_QuestVerbs.h"

#include "KestruneGame/Quests/QD_QuestAsset.h"
#include "KestruneGame/Quests/QD_QuestReplicationActor.h"
#include "KestruneGame/Quests/QD_QuestStateSubsystem.h"
#include "Framework/PlayerState.h"
#include "Object/Reflection.h"
#include "World/World.h"

UE_DEFINE_GAMEPLAY_TAG(TAG_Triggers_FinishedQuest, "Triggers.FinishedQuest")

namespace {
// Shared by the K2_ functions that script classes override. FUNC_BlueprintEvent is what allows the
// override, FUNC_BlueprintCallable the call from script.
const EFunctionFlags ScriptEvent = FUNC_Native | FUNC_BlueprintEvent | FUNC_BlueprintCallable;
}

QD_IMPLEMENT_CLASS(UQD_QuestVerb, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  R.Interface<UQD_CallbackObjectInterface>();
}

QD_IMPLEMENT_CLASS(UQD_QuestVerbAngelscriptBase, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, K2_ProcessTrigger, ScriptEvent, {"WorldContext", "Payload"});
  QD_FUNCTION(R, K2_ShouldComplete, ScriptEvent, {"WorldContext"});
  QD_FUNCTION(R, K2_SetupWorldState, ScriptEvent, {"WorldContext", "QuestAsset"});
  QD_FUNCTION(R, K2_RemoveWorldState, ScriptEvent, {"WorldContext"});
  QD_FUNCTION(R, K2_GetVerbState, ScriptEvent | FUNC_Const, {"WorldContext", "RepresentationState"});
  QD_FUNCTION(R, K2_GetToReplicateVerbRepresentationState, ScriptEvent | FUNC_Const, {"WorldContext"});
  QD_FUNCTION(R, K2_GetVerbEditorTitle, ScriptEvent | FUNC_Const);
  QD_FUNCTION(R, K2_SetupAuxState, ScriptEvent, {"WorldContext"});
  QD_FUNCTION(R, K2_GetPayloadType, ScriptEvent | FUNC_Const);
  QD_FUNCTION(R, K2_GetPayloadCategory, ScriptEvent | FUNC_Const);
  QD_FUNCTION(R, K2_Validate, ScriptEvent | FUNC_Const, {"ValidationContext"});
  // The two aux state accessors lack the event flag and are final: scripts call them but cannot
  // replace them.
  QD_FUNCTION(R, K2_GetAuxState, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const | FUNC_Final,
              {"WorldContext"});
  QD_FUNCTION(R, K2_SetAuxState, FUNC_Native | FUNC_BlueprintCallable | FUNC_Final, {"WorldContext", "AuxData"});
}

QD_IMPLEMENT_CLASS(UQD_QuestAction, KestruneGame) { R.ClassFlags(CLASS_Abstract); }

QD_IMPLEMENT_CLASS(UQD_QuestActionAngelscriptBase, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, K2_CanExecute, ScriptEvent, {"WorldContext", "PlayerContext"});
  QD_FUNCTION(R, K2_ExecuteAction, ScriptEvent, {"WorldContext", "PlayerContext"});
  QD_FUNCTION(R, K2_Validate, ScriptEvent | FUNC_Const, {"ValidationContext"});
}

QD_IMPLEMENT_CLASS(UQD_QuestStartCondition, KestruneGame) { R.ClassFlags(CLASS_Abstract); }

QD_IMPLEMENT_CLASS(UQD_QuestStartConditionAngelscriptBase, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, K2_IsConditionMet, ScriptEvent | FUNC_Const, {"WorldContext"});
  QD_FUNCTION(R, K2_GetDebugConditionContext, ScriptEvent | FUNC_Const, {"WorldContextObject"});
  QD_FUNCTION(R, K2_Validate, ScriptEvent | FUNC_Const, {"ValidationContext"});
}

QD_IMPLEMENT_CLASS(UQD_QuestStartCondition_Logic, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  // Instanced references make each condition a subobject of its group. DescribeConditions relies
  // on this when it counts nesting through the outers.
  QD_PROPERTY(R, Conditions, CPF_Edit | CPF_InstancedReference);
}
QD_IMPLEMENT_CLASS(UQD_QuestStartCondition_And, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_QuestStartCondition_Or, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_QuestStartCondition_CompletedQuest, KestruneGame) { QD_PROPERTY(R, QuestTag, CPF_Edit); }

QD_IMPLEMENT_STRUCT(FQD_QuestTrigger_FinishedQuest, KestruneGame) {
  QD_PROPERTY(R, QuestTag, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}

QD_IMPLEMENT_CLASS(UQD_QuestStartTrigger_FinishedQuest, KestruneGame) {
  QD_PROPERTY(R, QuestTag, CPF_Edit);
}

// ---- Verbs ----------------------------------------------------------------------------------

UQD_QuestVerbNode* UQD_QuestVerb::GetVerbNode() const { return GetTypedOuter<UQD_QuestVerbNode>(); }

UQD_QuestAsset* UQD_QuestVerb::GetQuestAsset() const { return GetTypedOuter<UQD_QuestAsset>(); }

namespace {
// The active objective this verb stands for, through the owning node and asset.
bool FindOwnObjective(const UQD_QuestVerb* Verb, FQD_QuestObjective& OutObjective) {
  const UQD_QuestVerbNode* Node = Verb->GetVerbNode();
  const UQD_QuestAsset* Quest = Verb->GetQuestAsset();
  if (!Node || !Quest) return false;
  // Only the identity is built here; nothing checks that the objective is active. Callers find
  // that out when they look up its entry in the actor.
  OutObjective = {Quest->GetQuestTag(), Node->NodeID};
  return true;
}
}  // namespace

// The result is an empty struct when the subsystem, the owning node or asset, or the actor is
// missing, so scripts should check it before reading a type from it.
FInstancedStruct UQD_QuestVerbAngelscriptBase::K2_GetAuxState(UObject* WorldContext) const {
  FQD_QuestObjective Objective;
  if (!UQD_QuestStateSubsystem::Get(WorldContext) || !FindOwnObjective(this, Objective)) return {};
  const AQD_QuestReplicationActor* Actor = UQD_QuestStateSubsystem::GetQuestReplicationActor(WorldContext);
  return Actor ? Actor->GetQuestObjectiveAuxState(Objective) : FInstancedStruct();
}

void UQD_QuestVerbAngelscriptBase::K2_SetAuxState(UObject* WorldContext, const FInstancedStruct& AuxData) {
  UQD_QuestStateSubsystem* Subsystem = UQD_QuestStateSubsystem::Get(WorldContext);
  FQD_QuestObjective Objective;
  // Uses the subsystem's own pointer rather than GetQuestReplicationActor, which would also find a
  // replicated actor. That pointer is set only where the actor was spawned, so on a client this
  // call changes nothing.
  if (!Subsystem || !IsValid(Subsystem->QuestReplicationActor.Get()) || !FindOwnObjective(this, Objective)) return;
  if (FQD_ActiveQuestObjective* Entry = Subsystem->QuestReplicationActor->FindActiveObjective(Objective)) {
    // Replaces the whole state in place. Without an active entry the data is discarded; no entry
    // is created for it.
    Entry->AuxState = AuxData;
  }
}

// ---- Start conditions -----------------------------------------------------------------------

FText UQD_QuestStartConditionAngelscriptBase::GetDebugConditionContext(UWorld* World) const {
  return K2_GetDebugConditionContext(World);
}

bool UQD_QuestStartCondition_And::IsConditionMet(UWorld* World) const {
  for (const UQD_QuestStartCondition* Condition : Conditions) {
    if (IsValid(Condition) && !Condition->IsConditionMet(World)) return false;
  }
  // Invalid entries are skipped, so an empty group, or one with nothing but invalid entries,
  // counts as met.
  return true;
}

bool UQD_QuestStartCondition_Or::IsConditionMet(UWorld* World) const {
  for (const UQD_QuestStartCondition* Condition : Conditions) {
    if (IsValid(Condition) && Condition->IsConditionMet(World)) return true;
  }
  // Reached when no valid condition is met, so an empty Or group is never met, unlike an empty And
  // group.
  return false;
}

// Returns the head line followed by one indented line for each valid condition. The indent comes
// from the group's depth in the asset, so nested groups need no depth passed in.
FText UQD_QuestStartCondition_Logic::DescribeConditions(UWorld* World, const FString& Head) const {
  int32 Depth = 0;
  // The count starts at this group itself and stops at the asset. A group directly under the start
  // node has depth 1 and the prefix "----"; an Or inside that group has depth 2 and the prefix
  // "--------".
  for (const UObject* Outer = this; Outer && !Outer->IsA<UQD_QuestAsset>(); Outer = Outer->GetOuter()) {
    if (Outer->IsA<UQD_QuestStartCondition_Logic>()) ++Depth;
  }
  FText Prefix;
  for (int32 I = 0; I < Depth; ++I) Prefix = FText::Format(FText::FromString("{0}{1}"), {Prefix, FText::FromString("----")});
  FText Text = FText::FromString(Head);
  for (const UQD_QuestStartCondition* Condition : Conditions) {
    if (!IsValid(Condition)) continue;
    // The text so far goes back in as {0}, so the lines build up in the order of Conditions. With
    // head H and conditions A and B at depth 1, the result is H, then "----A", then "----B", each
    // on its own line.
    Text = FText::Format(FText::FromString("{0}\n{1}{2}"), {Text, Prefix, Condition->GetDebugConditionContext(World)});
  }
  return Text;
}

bool UQD_QuestStartCondition_CompletedQuest::IsConditionMet(UWorld* World) const {
  if (!UQD_QuestStateSubsystem::Get(World)) return false;
  const AQD_QuestReplicationActor* Actor = UQD_QuestStateSubsystem::GetQuestReplicationActor(World);
  // A missing actor counts as not completed, which is also the answer on a client that has not yet
  // received it.
  return Actor && Actor->IsQuestCompleted(QuestTag);
}

FText UQD_QuestStartCondition_CompletedQuest::GetDebugConditionContext(UWorld* World) const {
  return FText::Format(FText::FromString("Requires completed quest: {0}"), {FText::FromString(QuestTag.ToString())});
}

// ---- Finished-quest trigger -----------------------------------------------------------------

bool UQD_QuestStartTrigger_FinishedQuest::ProcessTrigger(UWorld* World, const FInstancedStruct& Payload) {
  // GetPtr gives null for a payload of another type, so such an event is simply no match.
  const auto* Finished = Payload.GetPtr<FQD_QuestTrigger_FinishedQuest>();
  return Finished && Finished->QuestTag == QuestTag;
}

FText UQD_QuestStartTrigger_FinishedQuest::DescribeCallback(UWorld* World) const {
  return FText::Format(FText::FromString("Finish quest: {0}"), {FText::FromString(QuestTag.ToString())});
}

const UScriptStruct* UQD_QuestStartTrigger_FinishedQuest::GetPayloadType() const {
  // Has to stay the struct that ProcessTrigger reads. With an unrelated type here, the payloads
  // asked for would never pass its GetPtr check.
  return FQD_QuestTrigger_FinishedQuest::StaticStruct();
}
