#pragma once
// The identities every quest Part shares: a quest is its tag, an objective the pair of its
// quest's tag and the NodeID of its verb node.

#include "Core/CoreMinimal.h"
#include "Object/Class.h"
#include "Object/InstancedStruct.h"
#include "Tags/GameplayTag.h"

DECLARE_LOG_CATEGORY_EXTERN(LogQDQuestStateSubsystem, Log, All)

enum class EQD_QuestFlowType : uint8 {
  And = 0,
  Or = 1,
};
QD_DECLARE_ENUM(EQD_QuestFlowType)

struct FQD_QuestObjective {
  QD_STRUCT(FQD_QuestObjective)

  FGameplayTag Quest;
  FGuid Objective;

  bool operator==(const FQD_QuestObjective& Other) const {
    return Quest == Other.Quest && Objective == Other.Objective;
  }
};

inline uint32 GetTypeHash(const FQD_QuestObjective& Objective) {
  return HashCombine(GetTypeHash(Objective.Quest), GetTypeHash(Objective.Objective));
}

// One active objective: what its verb publishes to every machine, and its private working state,
// which stays on the server (saved, never replicated).
struct FQD_ActiveQuestObjective {
  QD_STRUCT(FQD_ActiveQuestObjective)

  FQD_QuestObjective QuestObjective;
  FInstancedStruct RepresentationState;
  FInstancedStruct AuxState;

  bool operator==(const FQD_ActiveQuestObjective& Other) const {
    return QuestObjective == Other.QuestObjective && RepresentationState == Other.RepresentationState &&
           AuxState == Other.AuxState;
  }
};
