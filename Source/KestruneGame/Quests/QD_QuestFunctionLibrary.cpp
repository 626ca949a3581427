/*
 * Turns a quest's progress into bundles of objectives for display and gives scripts access to
 * start actions and structure types. Objectives that lead into the same flow node are grouped,
 * because they are finished together as one join; those without a flow node form a loose group.
 * The active query covers joins still in progress and the completed query joins whose verbs are
 * all done, so both rest on the same predecessor test. Each call reads the replication actor
 * afresh and keeps nothing between calls.
 */
#include "KestruneGame/Quests/QD_QuestFunctionLibrary.h"

#include <algorithm>

#include "KestruneGame/Quests/QD_QuestAsset.h"
#include "KestruneGame/Quests/QD_QuestReplicationActor.h"
#include "KestruneGame/Quests/QD_QuestStateSubsystem.h"
#include "KestruneGame/Quests/QD_QuestVerbs.h"
#include "Object/Reflection.h"
#include "Script/ScriptBindRegistry.h"

QD_IMPLEMENT_ENUM(EQD_QuestObjectiveEntryDisplayType, KestruneGame) {
  E.Value("Completed", 0);
  E.Value("Active", 1);
  E.Value("Locked", 2);
}

QD_IMPLEMENT_STRUCT(FQD_ActiveObjectiveBundleEntry, KestruneGame) {
  QD_PROPERTY(R, DisplayType, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, NodeID, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}

QD_IMPLEMENT_STRUCT(FQD_ActiveObjectiveBundle, KestruneGame) {
  QD_PROPERTY(R, bUsesFlow, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, FlowType, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, ObjectiveBundle, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}

QD_IMPLEMENT_CLASS(UQD_QuestFunctionLibrary, KestruneGame) {
  QD_FUNCTION(R, GetActiveObjectivesBundleFromQuest, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable,
              {"WorldContext", "QuestAsset"});
  QD_FUNCTION(R, GetCompletedObjectivesBundleFromQuest, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable,
              {"WorldContext", "QuestAsset"});
}

QD_IMPLEMENT_CLASS(UQD_QuestAssetScriptMixinLibrary, KestruneGame) {
  QD_FUNCTION(R, GetStartActions, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable, {"Quest"});
}

namespace {
// Compares the objective id alone; the lists passed in were already fetched for a single quest.
bool HasGuid(const TArray<FQD_QuestObjective>& Objectives, const FGuid& Guid) {
  return std::any_of(Objectives.begin(), Objectives.end(), [&](const FQD_QuestObjective& O) { return O.Objective == Guid; });
}

// bOutFound tells apart two cases that both return null: an id with no usable quest node, which
// callers skip, and a node that leads into no flow node, which counts as loose.
UQD_QuestFlowNode* FlowOf(const UQD_QuestAsset* Quest, const FGuid& Guid, bool& bOutFound) {
  auto* Node = Cast<UQD_QuestBaseNode>(Quest->FindNodeByGuid(Guid));
  bOutFound = IsValid(Node);
  return bOutFound ? Node->GetFirstOutgoingFlowNode() : nullptr;
}

// Every valid verb predecessor of the flow node has its objective completed.
bool AllVerbPredecessorsCompleted(const UQD_QuestFlowNode* Flow, const TArray<FQD_QuestObjective>& Completed) {
  for (const UQD_CommonGraphNode* Node : Flow->IngoingNodes) {
    // Predecessors that are not verbs, such as another flow node, have no say here.
    if (IsValid(Cast<UQD_QuestVerbNode>(Node)) && !HasGuid(Completed, Node->NodeID)) return false;
  }
  return true;
}
}  // namespace

// Collects the flow nodes to show in two passes, first from active objectives and then from
// completed ones, and builds one bundle per flow node with all its predecessors.
TArray<FQD_ActiveObjectiveBundle> UQD_QuestFunctionLibrary::GetActiveObjectivesBundleFromQuest(UObject* WorldContext,
                                                                                               UQD_QuestAsset* QuestAsset) {
  const AQD_QuestReplicationActor* Actor = IsValid(QuestAsset) ? UQD_QuestStateSubsystem::GetQuestReplicationActor(WorldContext) : nullptr;
  if (!Actor) return {};
  const FGameplayTag Tag = QuestAsset->GetQuestTag();
  const TArray<FQD_QuestObjective> Active = Actor->GetActiveObjectivesForQuest(Tag);
  const TArray<FQD_QuestObjective> Completed = Actor->GetCompletedObjectivesForQuest(Tag);

  TArray<FQD_ActiveObjectiveBundleEntry> Loose;
  TArray<UQD_QuestFlowNode*> Flows;
  TArray<UQD_QuestFlowNode*> Examined;
  for (const FQD_QuestObjective& Objective : Active) {
    bool bFound = false;
    UQD_QuestFlowNode* Flow = FlowOf(QuestAsset, Objective.Objective, bFound);
    if (!bFound) continue;
    if (!Flow) {
      Loose.push_back({EQD_QuestObjectiveEntryDisplayType::Active, Objective.Objective});
    } else {
      // Several active objectives can lead into one join, which must still give a single bundle.
      AddUnique(Flows, Flow);
    }
  }
  for (const FQD_QuestObjective& Objective : Completed) {
    bool bFound = false;
    UQD_QuestFlowNode* Flow = FlowOf(QuestAsset, Objective.Objective, bFound);
    // An unknown id also gives a null flow and is skipped here. Completed objectives without a
    // join are left to the completed query.
    if (!Flow || Contains(Examined, Flow)) continue;
    Examined.push_back(Flow);
    // Keeps a join visible when none of its verbs is active but some are still to come, for
    // example A completed and B locked.
    if (!AllVerbPredecessorsCompleted(Flow, Completed)) AddUnique(Flows, Flow);
  }

  TArray<FQD_ActiveObjectiveBundle> Result;
  // Loose objectives come first, in one bundle. Its And is only a filler, since bUsesFlow is
  // false.
  if (!Loose.empty()) Result.push_back({false, EQD_QuestFlowType::And, std::move(Loose)});
  for (const UQD_QuestFlowNode* Flow : Flows) {
    FQD_ActiveObjectiveBundle Bundle{true, Flow->QuestFlowType, {}};
    for (const UQD_CommonGraphNode* Node : Flow->IngoingNodes) {
      if (!Node) continue;
      // Active is tested first, so an objective found in both lists shows as Active; one in
      // neither is Locked.
      const auto Type = HasGuid(Active, Node->NodeID)      ? EQD_QuestObjectiveEntryDisplayType::Active
                        : HasGuid(Completed, Node->NodeID) ? EQD_QuestObjectiveEntryDisplayType::Completed
                                                           : EQD_QuestObjectiveEntryDisplayType::Locked;
      Bundle.ObjectiveBundle.push_back({Type, Node->NodeID});
    }
    // Moves locked entries to the end and keeps the order within both groups: A locked, B active,
    // C completed becomes B, C, A.
    std::stable_partition(Bundle.ObjectiveBundle.begin(), Bundle.ObjectiveBundle.end(),
                          [](const FQD_ActiveObjectiveBundleEntry& E) { return E.DisplayType != EQD_QuestObjectiveEntryDisplayType::Locked; });
    Result.push_back(std::move(Bundle));
  }
  return Result;
}

// Returns at most one bundle, holding loose completed objectives and the verbs of joins that are
// completely done. Objectives of a half-finished join are left out, as the active query shows
// them.
TArray<FQD_ActiveObjectiveBundle> UQD_QuestFunctionLibrary::GetCompletedObjectivesBundleFromQuest(UObject* WorldContext,
                                                                                                  UQD_QuestAsset* QuestAsset) {
  const AQD_QuestReplicationActor* Actor = IsValid(QuestAsset) ? UQD_QuestStateSubsystem::GetQuestReplicationActor(WorldContext) : nullptr;
  if (!Actor) return {};
  const TArray<FQD_QuestObjective> Completed = Actor->GetCompletedObjectivesForQuest(QuestAsset->GetQuestTag());
  TArray<FQD_ActiveObjectiveBundleEntry> Entries;
  TArray<UQD_QuestFlowNode*> Examined;
  for (const FQD_QuestObjective& Objective : Completed) {
    bool bFound = false;
    UQD_QuestFlowNode* Flow = FlowOf(QuestAsset, Objective.Objective, bFound);
    if (!bFound) continue;
    if (!Flow) {
      Entries.push_back({EQD_QuestObjectiveEntryDisplayType::Completed, Objective.Objective});
      continue;
    }
    if (Contains(Examined, Flow)) continue;
    // Marked before the test, so a join is judged once, whether it passes or not, and its verbs
    // are not added again for the next completed predecessor.
    Examined.push_back(Flow);
    if (!AllVerbPredecessorsCompleted(Flow, Completed)) continue;
    // Adds all verbs of the join at the place of its first completed one. If A, X and B were
    // completed in that order and A and B share a join, the result is A, B, X.
    for (const UQD_CommonGraphNode* Node : Flow->IngoingNodes) {
      if (IsValid(Cast<UQD_QuestVerbNode>(Node))) Entries.push_back({EQD_QuestObjectiveEntryDisplayType::Completed, Node->NodeID});
    }
  }
  // No entries means no bundle at all, so callers need not handle an empty one.
  if (Entries.empty()) return {};
  return {{false, EQD_QuestFlowType::And, std::move(Entries)}};
}

// Copies the actions into an array of plain pointers in authored order; changing that array leaves
// the quest alone. It is empty without a valid quest or start node.
TArray<UQD_QuestAction*> UQD_QuestAssetScriptMixinLibrary::GetStartActions(UQD_QuestAsset* Quest) {
  const auto* StartNode = IsValid(Quest) ? Cast<UQD_QuestStartNode>(Quest->StartNode.Get()) : nullptr;
  if (!IsValid(StartNode)) return {};
  TArray<UQD_QuestAction*> Actions;
  for (UQD_QuestAction* Action : StartNode->StartActions) Actions.push_back(Action);
  return Actions;
}

// "UScriptStruct GetScriptClass(const ?&in Struct)": the structure type of any script value.
static FScriptBind GBind_QuestScriptClass(FName("QuestScriptClass"), 100, [] {
  FScriptBindRegistry& Registry = FScriptBindRegistry::Get();
  Registry.BindGlobalFunction("", "UScriptStruct GetScriptClass(const ?&in Struct)", [](FScriptGeneric& Gen) {
    // Set first, so that each error exit below still returns a defined value, null.
    Gen.SetReturn<UScriptStruct*>(nullptr);
    const FScriptTypeInfo* Type = FScriptBindRegistry::Get().GetType(Gen.GetArgTypeId(0));
    FScriptContext* Context = FScriptContext::GetActive();
    // Types known to be neither a structure nor a class fail here; class types fail in the next
    // check with their own message. The exception is raised only if a script context is active.
    if (!Type || (!Type->Struct && !Type->Class)) {
      if (Context) Context->SetException("Not a valid USTRUCT");
      return;
    }
    if (!Type->Struct) {
      if (Context) Context->SetException("Not a valid UScriptStruct");
      return;
    }
    Gen.SetReturn<UScriptStruct*>(Type->Struct);
  });
});
