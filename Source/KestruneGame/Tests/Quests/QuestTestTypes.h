#pragma once
// What the quest tests share: script-like verbs and actions that record their calls, a helper
// that makes quest assets known to the asset manager of the next engine, and a server with
// clients whose quest subsystems have loaded them.

#include <functional>
#include <memory>

#include "Core/CoreMinimal.h"
#include "KestruneGame/Quests/QD_QuestEventVerbs.h"
#include "KestruneGame/Quests/QD_QuestGraphBuilder.h"
#include "KestruneGame/Quests/QD_QuestReplicationActor.h"
#include "KestruneGame/Quests/QD_QuestStateSubsystem.h"
#include "Object/UObjectGlobals.h"
#include "Testing/NetTestFixture.h"

class APlayerState;

// Counts events and completes on the required count, like the content verb; records the world
// state calls and can complete at once.
class UQuestTestVerb : public UQD_QuestVerb_CountEvents {
  QD_CLASS(UQuestTestVerb, UQD_QuestVerb_CountEvents)

  bool K2_ShouldComplete(UWorld* WorldContext) override { return bCompleteAtOnce; }
  void K2_SetupWorldState(UWorld* WorldContext, UQD_QuestAsset* QuestAsset) override { ++SetupCalls; }
  void K2_RemoveWorldState(UWorld* WorldContext) override { ++RemoveCalls; }

  bool bCompleteAtOnce = false;
  int32 SetupCalls = 0;
  int32 RemoveCalls = 0;
};

class UQuestTestAction : public UQD_QuestActionAngelscriptBase {
  QD_CLASS(UQuestTestAction, UQD_QuestActionAngelscriptBase)

  bool K2_CanExecute(UWorld* WorldContext, APlayerState* PlayerContext) override { return bAllowed; }
  void K2_ExecuteAction(UWorld* WorldContext, APlayerState* PlayerContext) override {
    ++Executions;
    LastPlayer = PlayerContext;
  }

  bool bAllowed = true;
  int32 Executions = 0;
  APlayerState* LastPlayer = nullptr;
};

// Records the quest events it is bound to, in arrival order ("Activated Quest.A", ...).
class UQuestTestListener : public UObject {
  QD_CLASS(UQuestTestListener, UObject)

  void OnActivated(FGameplayTag QuestTag, APlayerState* EffectingPlayer) { Events.push_back("Activated " + QuestTag.ToString()); }
  void OnCompleted(FGameplayTag QuestTag, APlayerState* EffectingPlayer) { Events.push_back("Completed " + QuestTag.ToString()); }
  void OnTracked(FGameplayTag QuestTag) { Events.push_back("Tracked " + QuestTag.ToString()); }
  void OnObjectiveActivated(FQD_QuestObjective Objective) { Events.push_back("ObjectiveActivated"); }
  void OnObjectiveCompleted(FQD_QuestObjective Objective) { Events.push_back("ObjectiveCompleted"); }
  void OnRepresentation(FQD_QuestObjective Objective) { Events.push_back("Representation"); }
  void OnActorAvailable(AQD_QuestReplicationActor* ReplicationActor) { Events.push_back("ActorAvailable"); }

  // Binds every event of the actor and the subsystem.
  void BindTo(AQD_QuestReplicationActor* Actor, UQD_QuestStateSubsystem* Subsystem);

  TArray<FString> Events;
};

namespace QuestTest {
// "QuestTest.Event": the category of the test verbs; tags QuestTest.<Name> are added on demand.
FGameplayTag EventCategory();
FGameplayTag Tag(const FString& Name);

// A quest asset in its own content package, /Game/QuestTests/<Name>.
UQD_QuestAsset* NewQuestAsset(const FString& Name, FGameplayTag QuestTag);
UQuestTestVerb* AddVerb(FQD_QuestGraphBuilder& Builder, const FString& Name, int32 RequiredCount = 1);

// Makes the quests primary assets of every engine that starts while it lives (the quest
// subsystems of its worlds load them); destroys them when it ends.
class FScopedQuestAssets {
 public:
  explicit FScopedQuestAssets(TArray<UQD_QuestAsset*> InQuests);
  ~FScopedQuestAssets();

 private:
  TArray<UQD_QuestAsset*> Quests;
  FDelegateHandle Handle;
};

// Emits a progress event on the world's bus, for Player.
void Emit(UWorld* World, APlayerState* Player, FGameplayTag Category = FGameplayTag(), int32 Amount = 1);

UQD_QuestStateSubsystem* Quests(UWorld* World);
AQD_QuestReplicationActor* Actor(UWorld* World);
// Ticks until every world's quest subsystem has loaded its quests and the server's actor exists.
bool WaitForQuests(FNetTestFixture& Net);
}  // namespace QuestTest
