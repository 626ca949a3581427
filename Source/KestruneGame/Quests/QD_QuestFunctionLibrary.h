#pragma once
// The quest user interface's view of a quest: its objectives grouped the way the graph joins
// them, each completed, active or locked; and the script utilities of the quest runtime.

#include "Core/CoreMinimal.h"
#include "KestruneGame/Quests/QD_QuestTypes.h"
#include "Object/Object.h"

class UQD_QuestAction;
class UQD_QuestAsset;

enum class EQD_QuestObjectiveEntryDisplayType : uint8 {
  Completed = 0,
  Active = 1,
  Locked = 2,
};
QD_DECLARE_ENUM(EQD_QuestObjectiveEntryDisplayType)

struct FQD_ActiveObjectiveBundleEntry {
  QD_STRUCT(FQD_ActiveObjectiveBundleEntry)

  EQD_QuestObjectiveEntryDisplayType DisplayType = EQD_QuestObjectiveEntryDisplayType::Active;
  FGuid NodeID;

  bool operator==(const FQD_ActiveObjectiveBundleEntry& Other) const = default;
};

struct FQD_ActiveObjectiveBundle {
  QD_STRUCT(FQD_ActiveObjectiveBundle)

  bool bUsesFlow = false;
  EQD_QuestFlowType FlowType = EQD_QuestFlowType::And;
  TArray<FQD_ActiveObjectiveBundleEntry> ObjectiveBundle;
};

class UQD_QuestFunctionLibrary : public UObject {
  QD_CLASS(UQD_QuestFunctionLibrary, UObject)

  // Loose active objectives first (one bundle), then one bundle per open flow node with its
  // predecessors; locked entries last within a bundle.
  static TArray<FQD_ActiveObjectiveBundle> GetActiveObjectivesBundleFromQuest(UObject* WorldContext, UQD_QuestAsset* QuestAsset);
  // At most one bundle: completed objectives, without those that feed a flow node still open.
  static TArray<FQD_ActiveObjectiveBundle> GetCompletedObjectivesBundleFromQuest(UObject* WorldContext,
                                                                                UQD_QuestAsset* QuestAsset);
};

// Script mixins of quest assets.
class UQD_QuestAssetScriptMixinLibrary : public UObject {
  QD_CLASS(UQD_QuestAssetScriptMixinLibrary, UObject)

  static TArray<UQD_QuestAction*> GetStartActions(UQD_QuestAsset* Quest);
};
