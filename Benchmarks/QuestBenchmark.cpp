// Quest progression: completing one objective that finishes its quest, with many active quests
// and many quests waiting on the finished-quest trigger, beside an anchor that asks the same
// number of plain listeners.
#include <benchmark/benchmark.h>

#include <functional>

#include "Framework/AssetManager.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Quests/QD_QuestEventVerbs.h"
#include "KestruneGame/Quests/QD_QuestGraphBuilder.h"
#include "KestruneGame/Quests/QD_QuestReplicationActor.h"
#include "KestruneGame/Quests/QD_QuestStateSubsystem.h"
#include "Object/UObjectGlobals.h"
#include "Tags/GameplayTagsManager.h"
#include "World/Engine.h"
#include "World/World.h"

namespace {

// Start -> Verb -> End, optionally started by the completion of another quest.
UQD_QuestAsset* MakeQuest(const FString& Name, FGameplayTag StartsAfter) {
  // The tag, the package path and the asset name all come from Name, so each quest needs a name of
  // its own.
  const FGameplayTag Tag = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("QuestBench." + Name));
  UPackage* Package = CreatePackage("/Game/QuestBench/" + Name);
  UQD_QuestAsset* Quest = FQD_QuestGraphBuilder::NewQuest(Tag, Package, FName(Name));
  // RF_Standalone keeps the quest through garbage collection although nothing else may refer to
  // it; the benchmark clears the flag when it is done.
  Quest->SetFlags(RF_Public | RF_Standalone);
  FQD_QuestGraphBuilder B(Quest);
  auto* Start = B.AddNode<UQD_QuestStartNode>(FName("Start"));
  auto* Node = B.AddNode<UQD_QuestVerbNode>(FName("Verb"));
  auto* Verb = NewObject<UQD_QuestVerb_CountEvents>(Node);
  Verb->Category = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("QuestBench.Event"));
  Node->Verb = Verb;
  auto* End = B.AddNode<UQD_QuestEndNode>(FName("End"));
  B.Chain({Start, Node, End});
  // Without a valid tag the start node gets no trigger, and the quest begins only when
  // ActivateQuest is called for it.
  if (StartsAfter.IsValid()) {
    auto* Trigger = NewObject<UQD_QuestStartTrigger_FinishedQuest>(Start);
    Trigger->QuestTag = StartsAfter;
    Start->Triggers.push_back(Trigger);
  }
  // Compiled last, once the nodes, their links and any trigger are in place.
  B.Compile();
  return Quest;
}

void BM_CompleteObjectiveWithPendingTriggers(benchmark::State& State) {
  const int32 Count = static_cast<int32>(State.range(0));
  TArray<UQD_QuestAsset*> Active;
  TArray<UQD_QuestAsset*> Pending;
  for (int32 I = 0; I < Count; ++I) {
    Active.push_back(MakeQuest(FString::Printf("Active%05d", I), FGameplayTag()));
    Pending.push_back(MakeQuest(FString::Printf("Pending%05d", I), Active.back()->GetQuestTag()));
  }
  UEngine* Engine = NewObject<UEngine>(GetTransientPackage());
  Engine->Init();
  // Quests are registered after the engine is initialised and before the world is created, so they
  // are known to the asset manager when the world starts.
  for (UQD_QuestAsset* Quest : Active) UAssetManager::Get().AddDynamicAsset(Quest->GetPrimaryAssetId(), Quest->GetPathName());
  for (UQD_QuestAsset* Quest : Pending) UAssetManager::Get().AddDynamicAsset(Quest->GetPrimaryAssetId(), Quest->GetPathName());
  UWorld* World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone);
  World->BeginPlay();
  // Three frames pass before any quest is activated, so start-up work done in them stays out of
  // the timing.
  for (int32 Frame = 0; Frame < 3; ++Frame) Engine->Tick(1.f / 60.f);
  UQD_QuestStateSubsystem* Quests = UQD_QuestStateSubsystem::Get(World);
  APlayerState* Player = World->SpawnActor<APlayerState>();
  for (UQD_QuestAsset* Quest : Active) Quests->ActivateQuest(Quest->GetQuestTag(), Player);

  const FGameplayTag First = Active[0]->GetQuestTag();
  // MakeQuest adds the nodes in the order Start, Verb, End, so index 1 is the verb node, the
  // quest's only objective. Adding a node before it would break this.
  const FGuid Objective = Active[0]->AllNodes[1]->NodeID;
  const FGameplayTag FollowUp = Pending[0]->GetQuestTag();
  for (auto _ : State) {
    Quests->CompleteObjective(First, Objective, Player, false);
    // Undoing the completion is not part of the measurement, but without it the next iteration
    // would complete an objective of a quest that is already finished.
    State.PauseTiming();
    // Back to the same state: the follow-up pending again, the quest active again.
    Quests->DebugDeactivateQuest(FollowUp);
    Quests->DebugDecompleteQuest(First);
    Quests->ActivateQuest(First, Player);
    State.ResumeTiming();
  }
  State.counters["ActiveQuests"] = Count;
  State.counters["PendingTriggers"] = Count;
  World->DestroyWorld();
  Engine->PreExit();
  Engine->MarkAsGarbage();
  // With the standalone flag gone, the final collection can reclaim the quests, so the run with
  // 1,000 does not carry those of the run with 100.
  for (UQD_QuestAsset* Quest : Active) Quest->ClearFlags(RF_Standalone);
  for (UQD_QuestAsset* Quest : Pending) Quest->ClearFlags(RF_Standalone);
  CollectGarbage();
}
BENCHMARK(BM_CompleteObjectiveWithPendingTriggers)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Anchor: one emission asking as many plain listeners, each comparing a tag, as there are
// pending triggers.
void BM_Anchor_ListenerLoop(benchmark::State& State) {
  const int32 Count = static_cast<int32>(State.range(0));
  TArray<std::function<bool(int32)>> Listeners;
  for (int32 I = 0; I < Count; ++I) Listeners.push_back([I](int32 Tag) { return Tag == I; });
  int32 Matches = 0;
  for (auto _ : State) {
    // There is no early exit: every listener is called once per pass. Only listener 0 matches, and
    // in reverse order it is asked last, so each pass adds exactly one match.
    for (auto It = Listeners.rbegin(); It != Listeners.rend(); ++It) Matches += (*It)(0) ? 1 : 0;
    benchmark::DoNotOptimize(Matches);
  }
}
BENCHMARK(BM_Anchor_ListenerLoop)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
