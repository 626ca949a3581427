/*
 * Registers the quest graph's types with reflection and answers questions about a quest by
 * combining its authored graph with live progress. The asset and its nodes hold only what was
 * authored; which objectives are active or completed is read from the replication actor, found
 * through the quest state subsystem for a given world. Nodes and progress are matched by quest tag
 * plus NodeID. The flow nodes' join test walks backwards over IngoingNodes, so the links must be
 * in place before it is asked.
 */
#include "KestruneGame/Quests/QD_QuestAsset.h"

#include "KestruneGame/Quests/QD_QuestReplicationActor.h"
#include "KestruneGame/Quests/QD_QuestStateSubsystem.h"
#include "KestruneGame/Quests/QD_QuestVerbs.h"
#include "Object/Reflection.h"
#include "QD_CallbackObjectTriggerBase.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY(LogQDQuestStateSubsystem)

QD_IMPLEMENT_ENUM(EQD_QuestFlowType, KestruneGame) {
  E.Value("And", 0);
  E.Value("Or", 1);
}

QD_IMPLEMENT_STRUCT(FQD_QuestObjective, KestruneGame) {
  QD_PROPERTY(R, Quest, CPF_SaveGame | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Objective, CPF_SaveGame | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}

QD_IMPLEMENT_STRUCT(FQD_ActiveQuestObjective, KestruneGame) {
  QD_PROPERTY(R, QuestObjective, CPF_SaveGame | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, RepresentationState, CPF_SaveGame | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  // The verb's private state exists on the server only.
  QD_PROPERTY(R, AuxState, CPF_SaveGame | CPF_RepSkip);
}

QD_IMPLEMENT_CLASS(UQD_QuestAsset, KestruneGame) {
  QD_PROPERTY(R, QuestTag, CPF_Edit);
  QD_PROPERTY(R, QuestType, CPF_Edit);
  QD_PROPERTY(R, QuestName, CPF_Edit);
  QD_PROPERTY(R, QuestDescription, CPF_Edit);
  QD_PROPERTY(R, EndNode, CPF_Edit | CPF_EditConst);
  QD_PROPERTY(R, HiddenQuest, CPF_Edit);
  QD_FUNCTION(R, GetQuestTag, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const);
  QD_FUNCTION(R, GetQuestType, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const);
  QD_FUNCTION(R, GetQuestName, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const);
  QD_FUNCTION(R, GetQuestDescription, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const);
  QD_FUNCTION(R, IsHiddenQuest, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const);
  QD_FUNCTION(R, GetObjectiveName, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const,
              {"ObjectiveID"});
  QD_FUNCTION(R, GetObjectiveState, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const,
              {"WorldContext", "ObjectiveID"});
}

QD_IMPLEMENT_CLASS(UQD_QuestBaseNode, KestruneGame) { R.ClassFlags(CLASS_Abstract); }

QD_IMPLEMENT_CLASS(UQD_QuestStartNode, KestruneGame) {
  QD_PROPERTY(R, StartConditions, CPF_Edit | CPF_InstancedReference);
  QD_PROPERTY(R, Triggers, CPF_Edit | CPF_InstancedReference);
  QD_PROPERTY(R, StartActions, CPF_Edit | CPF_InstancedReference);
  QD_PROPERTY(R, DebugStartActions, CPF_Edit | CPF_InstancedReference);
}

QD_IMPLEMENT_CLASS(UQD_QuestVerbNode, KestruneGame) {
  QD_PROPERTY(R, Verb, CPF_Edit | CPF_InstancedReference);
  QD_PROPERTY(R, VerbTitle, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UQD_QuestFlowNode, KestruneGame) { QD_PROPERTY(R, QuestFlowType, CPF_Edit); }

QD_IMPLEMENT_CLASS(UQD_QuestEndNode, KestruneGame) {
  QD_PROPERTY(R, CompletionActions, CPF_Edit | CPF_InstancedReference);
}

// The id comes from the quest tag, not from the asset's own name, so renaming the tag changes the
// id and two quests with one tag would share it.
FPrimaryAssetId UQD_QuestAsset::GetPrimaryAssetId() const {
  return FPrimaryAssetId(QuestPrimaryAssetType, FName(QuestTag.ToString()));
}

FText UQD_QuestAsset::GetObjectiveName(FGuid ObjectiveID) const {
  const auto* VerbNode = Cast<UQD_QuestVerbNode>(FindNodeByGuid(ObjectiveID));
  return VerbNode ? VerbNode->VerbTitle : FText();
}

FText UQD_QuestAsset::GetObjectiveState(UWorld* WorldContext, FGuid ObjectiveID) const {
  const auto* VerbNode = Cast<UQD_QuestVerbNode>(FindNodeByGuid(ObjectiveID));
  // The verb is checked before the actor is looked up, since without a verb there is nothing that
  // could turn a state into text.
  if (!VerbNode || !IsValid(VerbNode->Verb.Get())) return FText();
  const AQD_QuestReplicationActor* Actor = UQD_QuestStateSubsystem::GetQuestReplicationActor(WorldContext);
  if (!Actor) return FText();
  const FInstancedStruct State = Actor->GetQuestObjectiveState({QuestTag, ObjectiveID});
  return VerbNode->Verb->GetVerbState(WorldContext, State);
}

// Null successors and successors of other kinds are passed over. If slot 0 holds several flow
// nodes, the first in link order is the one returned.
UQD_QuestFlowNode* UQD_QuestBaseNode::GetFirstOutgoingFlowNode() const {
  for (UQD_CommonGraphNode* Node : GetOutgoingNodes(0)) {
    if (auto* Flow = Cast<UQD_QuestFlowNode>(Node); IsValid(Flow)) return Flow;
  }
  return nullptr;
}

// Works in two steps: first each flow node feeding this one must hold, whatever the type of this
// join, then the type decides over the direct predecessors. Objective is treated as done although
// the actor may not list it yet. With And over A and B, and B completed, IsSatisfied(A) is true
// while CanEnter stays false until A is recorded.
bool UQD_QuestFlowNode::IsSatisfied(UWorld* World, const FGuid& Objective) const {
  // Graphs with a cycle of flow nodes are refused when they are built, so this recursion ends.
  for (UQD_CommonGraphNode* Node : IngoingNodes) {
    const auto* Flow = Cast<UQD_QuestFlowNode>(Node);
    if (IsValid(Flow) && !Flow->IsSatisfied(World, Objective)) return false;
  }
  const AQD_QuestReplicationActor* Actor = UQD_QuestStateSubsystem::GetQuestReplicationActor(World);
  const UQD_QuestAsset* Quest = GetQuestAsset();
  // Without progress data or an owning quest the join counts as not holding, so nothing behind it
  // opens by accident.
  if (!Actor || !Quest) return false;
  const FGameplayTag Tag = Quest->GetQuestTag();
  switch (QuestFlowType) {
    case EQD_QuestFlowType::Or:
      for (UQD_CommonGraphNode* Node : IngoingNodes) {
        if (!Node) continue;
        // The IsValid test keeps the zero Objective that CanEnter passes from matching a
        // predecessor whose NodeID is zero too.
        if ((Objective.IsValid() && Node->NodeID == Objective) || Actor->IsObjectiveCompleted({Tag, Node->NodeID})) {
          return true;
        }
      }
      return false;
    case EQD_QuestFlowType::And:
      for (UQD_CommonGraphNode* Node : IngoingNodes) {
        const auto* Verb = Cast<UQD_QuestVerbNode>(Node);
        // Flow predecessors are skipped here because the loop at the top has already tested them.
        // An And join with no verb predecessors left to check holds.
        if (!IsValid(Verb) || Verb->NodeID == Objective) continue;
        if (!Actor->IsObjectiveCompleted({Tag, Verb->NodeID})) return false;
      }
      return true;
  }
  // Reached only when QuestFlowType holds a value outside the enum; such a join does not hold.
  return false;
}
