#pragma once
// A quest as an authored graph: a start node (when and how the quest starts), verb nodes (its
// objectives), flow nodes (AND/OR joins) and an end node (actions run on completion).

#include "Core/CoreMinimal.h"
#include "Framework/PrimaryDataAsset.h"
#include "KestruneGame/Quests/QD_CommonGraph.h"
#include "KestruneGame/Quests/QD_QuestTypes.h"
#include "Tags/GameplayTag.h"

class UQD_CallbackObjectTriggerBase;
class UQD_QuestAction;
class UQD_QuestEndNode;
class UQD_QuestFlowNode;
class UQD_QuestStartCondition;
class UQD_QuestVerb;
class UWorld;

// The primary asset type the quest state subsystem loads.
inline const FPrimaryAssetType QuestPrimaryAssetType{"VexleyQuestAsset"};

class UQD_QuestAsset : public UQD_CommonGraphAsset {
  QD_CLASS(UQD_QuestAsset, UQD_CommonGraphAsset)

  // ("VexleyQuestAsset", the text of QuestTag).
  FPrimaryAssetId GetPrimaryAssetId() const;

  FGameplayTag GetQuestTag() const { return QuestTag; }
  FGameplayTag GetQuestType() const { return QuestType; }
  FText GetQuestName() const { return QuestName; }
  FText GetQuestDescription() const { return QuestDescription; }
  bool IsHiddenQuest() const { return HiddenQuest; }
  UQD_QuestEndNode* GetEndNode() const { return EndNode.Get(); }
  // The VerbTitle of the verb node with that NodeID; empty for any other node.
  FText GetObjectiveName(FGuid ObjectiveID) const;
  // The verb's progress text for the objective's replicated representation state (an empty
  // state when the objective is not active).
  FText GetObjectiveState(UWorld* WorldContext, FGuid ObjectiveID) const;

 private:
  friend struct FQD_QuestGraphBuilder;

  FGameplayTag QuestTag;
  FGameplayTag QuestType;
  FText QuestName;
  FText QuestDescription;
  TObjectPtr<UQD_QuestEndNode> EndNode;
  bool HiddenQuest = false;
};

class UQD_QuestBaseNode : public UQD_CommonGraphNode {
  QD_CLASS(UQD_QuestBaseNode, UQD_CommonGraphNode)

  // The first usable flow node among the slot-0 successors.
  UQD_QuestFlowNode* GetFirstOutgoingFlowNode() const;
  UQD_QuestAsset* GetQuestAsset() const { return GetTypedOuter<UQD_QuestAsset>(); }
};

class UQD_QuestStartNode : public UQD_QuestBaseNode {
  QD_CLASS(UQD_QuestStartNode, UQD_QuestBaseNode)

  TArray<TObjectPtr<UQD_QuestStartCondition>> StartConditions;
  TArray<TObjectPtr<UQD_CallbackObjectTriggerBase>> Triggers;
  TArray<TObjectPtr<UQD_QuestAction>> StartActions;
  TArray<TObjectPtr<UQD_QuestAction>> DebugStartActions;
};

class UQD_QuestVerbNode : public UQD_QuestBaseNode {
  QD_CLASS(UQD_QuestVerbNode, UQD_QuestBaseNode)

  TObjectPtr<UQD_QuestVerb> Verb;
  FText VerbTitle;
};

class UQD_QuestFlowNode : public UQD_QuestBaseNode {
  QD_CLASS(UQD_QuestFlowNode, UQD_QuestBaseNode)

  // Whether the join holds once objective Objective (zero for none) counts as completed. Flow
  // nodes feeding this one must hold too.
  bool IsSatisfied(UWorld* World, const FGuid& Objective) const;
  bool CanEnter(UWorld* World) const { return IsSatisfied(World, FGuid()); }

  EQD_QuestFlowType QuestFlowType = EQD_QuestFlowType::And;
};

class UQD_QuestEndNode : public UQD_QuestBaseNode {
  QD_CLASS(UQD_QuestEndNode, UQD_QuestBaseNode)

  TArray<TObjectPtr<UQD_QuestAction>> CompletionActions;
};
