// How the server moves a quest through its graph: start, objectives, flow joins, completion.
// Every step writes the replication actor's lists first, then sends the matching multicast.

#include "Framework/PlayerState.h"
#include "KestruneGame/Quests/QD_QuestAsset.h"
#include "KestruneGame/Quests/QD_QuestReplicationActor.h"
#include "KestruneGame/Quests/QD_QuestStateSubsystem.h"
#include "KestruneGame/Quests/QD_QuestVerbs.h"
#include "QD_CallbackSubsystem.h"
#include "World/World.h"

namespace {
bool IsUsableActor(const AQD_QuestReplicationActor* Actor) { return IsValid(Actor) && !Actor->IsActorBeingDestroyed(); }
}  // namespace

void UQD_QuestStateSubsystem::ActivateQuest(FGameplayTag Quest, APlayerState* Player) {
  AQD_QuestReplicationActor* Actor = QuestReplicationActor.Get();
  // A completed quest cannot be started again, and starting an active one does nothing.
  if (!IsUsableActor(Actor) || Actor->IsQuestCompleted(Quest) || Actor->IsQuestActive(Quest) || !IsValid(Player)) return;
  UQD_QuestAsset* Asset = GetQuestAssetByTag(Quest);
  auto* StartNode = Asset ? Cast<UQD_QuestStartNode>(Asset->StartNode.Get()) : nullptr;
  if (!StartNode) return;
  UWorld* World = GetWorld();
  // All start actions are checked before any state changes, so a blocked one leaves the quest
  // inactive and its start triggers registered.
  if (!PreflightActions(World, Player, StartNode->StartActions)) return;
  // The quest is listed as active before its actions run, so an action that activates the same
  // quest again returns at the check above.
  Actor->ActiveQuests.push_back(Quest);
  UnregisterStartTriggers(Asset);
  for (UQD_QuestAction* Action : StartNode->StartActions) Action->ExecuteAction(World, Player);
  // A copy: nodes are read only, but an action may have destroyed what it points to.
  const TArray<TObjectPtr<UQD_CommonGraphNode>> Successors = StartNode->GetOutgoingNodes(0);
  for (UQD_CommonGraphNode* Next : Successors) {
    if (!Next) continue;
    ActivateObjective(Quest, Next->NodeID, Player);
    // A verb that is already satisfied completes inside ActivateObjective and can carry the quest
    // to its end. The remaining start branches then stay closed, and MC_ActivateQuest must not
    // run, as it would put the finished quest back into ActiveQuests.
    if (Actor->IsQuestCompleted(Quest)) return;
  }
  Actor->MC_ActivateQuest(Quest, Player);
  if (!CurrentlyTrackedQuest.IsValid() && Actor->IsQuestActive(Quest)) TrackQuest(Quest);
}

void UQD_QuestStateSubsystem::ActivateObjective(FGameplayTag Quest, FGuid Objective, APlayerState* Player) {
  AQD_QuestReplicationActor* Actor = QuestReplicationActor.Get();
  const FQD_QuestObjective Id{Quest, Objective};
  if (!IsUsableActor(Actor) || Actor->IsObjectiveCompleted(Id) || Actor->IsObjectiveActive(Id)) return;
  // Only verb nodes become objectives; for other nodes, or a node without a valid verb, the call
  // ends here with nothing written.
  auto* Node = Cast<UQD_QuestVerbNode>(FindObjectiveNode(Id));
  UQD_QuestVerb* Verb = IsValid(Node) ? Node->Verb.Get() : nullptr;
  if (!IsValid(Verb)) return;
  UWorld* World = GetWorld();
  FInstancedStruct Representation = Verb->GetToReplicateVerbRepresentationState(World);
  FInstancedStruct Aux = Verb->SetupAuxState(World);
  Verb->SetupWorldState(World, GetQuestAssetByTag(Quest));
  // The entry must exist before ShouldComplete is asked, since completion moves it from the active
  // to the completed list. The aux state stays in this entry; the multicast carries just the
  // representation.
  Actor->ActiveObjectives.push_back({Id, Representation, std::move(Aux)});
  Actor->MC_ActivateObjective(Id, Representation);
  if (Verb->ShouldComplete(World)) {
    CompleteObjective(Quest, Objective, Player, false);
  } else {
    RegisterObjectiveTriggers(Id);
  }
}

// Returns true only if this call moved the objective to the completed list. With bForce the
// objective closes without the preflight and without advancing, which is how EnterFlowNode shuts
// branches that were not taken.
bool UQD_QuestStateSubsystem::CompleteObjective(FGameplayTag Quest, FGuid Objective, APlayerState* Player, bool bForce) {
  AQD_QuestReplicationActor* Actor = QuestReplicationActor.Get();
  if (!IsUsableActor(Actor) || !IsValid(Player)) return false;
  const FQD_QuestObjective Id{Quest, Objective};
  // ProcessedCompletionQuests holds the objectives whose completion is still running. Multicast
  // listeners, actions and triggers can call back into this method, and a nested call for the same
  // objective stops here.
  if (Contains(ProcessedCompletionQuests, Id)) return false;
  auto* Node = Cast<UQD_QuestVerbNode>(FindObjectiveNode(Id));
  if (!IsValid(Node)) return false;
  // Runs before anything is written: when a later action refuses, the objective stays active and a
  // later trigger can try again.
  if (!bForce && !PreflightDownstream(Node, Objective, Player)) return false;
  ProcessedCompletionQuests.push_back(Id);
  if (Actor->IsObjectiveCompleted(Id)) {
    RemoveAll(ProcessedCompletionQuests, Id);
    return false;
  }
  std::erase_if(Actor->ActiveObjectives, [&](const FQD_ActiveQuestObjective& Entry) { return Entry.QuestObjective == Id; });
  Actor->CompletedObjectives.push_back(Id);
  Actor->MC_CompleteObjective(Id);
  // The node is looked up afresh, as the multicast has just run listeners.
  if (auto* Again = Cast<UQD_QuestVerbNode>(FindObjectiveNode(Id)); IsValid(Again)) {
    // The old objective's world state and triggers go before AdvanceFrom sets up those of its
    // successors.
    DeactivateObjective(Id);
    if (!bForce) AdvanceFrom(Quest, Again, Player);
  }
  RemoveAll(ProcessedCompletionQuests, Id);
  return true;
}

// CompleteQuest calls this for every verb node, active or not, so a verb's RemoveWorldState has to
// cope with a verb that was never set up or is already torn down.
void UQD_QuestStateSubsystem::DeactivateObjective(const FQD_QuestObjective& Objective) {
  auto* Node = Cast<UQD_QuestVerbNode>(FindObjectiveNode(Objective));
  UQD_QuestVerb* Verb = IsValid(Node) ? Node->Verb.Get() : nullptr;
  if (!IsValid(Verb)) return;
  Verb->RemoveWorldState(GetWorld());
  UnregisterObjectiveTriggers(Objective);
  if (AQD_QuestReplicationActor* Actor = QuestReplicationActor.Get()) {
    std::erase_if(Actor->ActiveObjectives,
                  [&](const FQD_ActiveQuestObjective& Entry) { return Entry.QuestObjective == Objective; });
  }
}

void UQD_QuestStateSubsystem::AdvanceFrom(FGameplayTag Quest, UQD_QuestBaseNode* Node, APlayerState* Player) {
  // When the first successor is the end node the quest ends, and any other successors are not
  // activated.
  if (TryCompleteAtEndNode(Quest, Node, Player)) return;
  const TArray<TObjectPtr<UQD_CommonGraphNode>> Successors = Node->GetOutgoingNodes(0);
  for (UQD_CommonGraphNode* Next : Successors) {
    if (auto* Verb = Cast<UQD_QuestVerbNode>(Next); IsValid(Verb)) {
      ActivateObjective(Quest, Verb->NodeID, Player);
    } else if (auto* Flow = Cast<UQD_QuestFlowNode>(Next); IsValid(Flow)) {
      EnterFlowNode(Quest, Flow, Player);
    }
  }
}

// Called each time an upstream objective completes. Take A and B leading to an Or join that leads
// to C: when A completes, the join opens, C is activated, and B, still active, is forced complete.
// B lands in CompletedObjectives but does not advance, so it does not enter the join a second
// time.
void UQD_QuestStateSubsystem::EnterFlowNode(FGameplayTag Quest, UQD_QuestFlowNode* FlowNode, APlayerState* Player) {
  if (!FlowNode->CanEnter(GetWorld())) return;
  // A join that leads to the end returns here without closing its upstream objectives;
  // CompleteQuest deactivates every verb node instead.
  if (TryCompleteAtEndNode(Quest, FlowNode, Player)) return;
  const TArray<TObjectPtr<UQD_CommonGraphNode>> Successors = FlowNode->GetOutgoingNodes(0);
  for (UQD_CommonGraphNode* Next : Successors) {
    if (auto* Verb = Cast<UQD_QuestVerbNode>(Next); IsValid(Verb)) {
      ActivateObjective(Quest, Verb->NodeID, Player);
    } else if (auto* Flow = Cast<UQD_QuestFlowNode>(Next); IsValid(Flow)) {
      // Flow-node cycles are refused when a graph is built, so this recursion ends.
      EnterFlowNode(Quest, Flow, Player);
    }
  }
  // Branches not taken: objectives still active upstream close without advancing.
  FlowNode->WalkIngoingNodes([&](UQD_CommonGraphNode* Upstream) {
    auto* Verb = Cast<UQD_QuestVerbNode>(Upstream);
    // Fetched anew for each node, since completing the previous one ran listeners.
    AQD_QuestReplicationActor* Actor = QuestReplicationActor.Get();
    if (IsValid(Verb) && Actor && Actor->IsObjectiveActive({Quest, Verb->NodeID})) {
      CompleteObjective(Quest, Verb->NodeID, Player, true);
    }
    return true;
  });
}

// Looks only at the first successor in slot 0. True means the path ends here, even if
// CompleteQuest itself returned early, for instance because the quest was already completed.
bool UQD_QuestStateSubsystem::TryCompleteAtEndNode(FGameplayTag Quest, UQD_QuestBaseNode* Node, APlayerState* Player) {
  const TArray<TObjectPtr<UQD_CommonGraphNode>>& Successors = Node->GetOutgoingNodes(0);
  if (Successors.empty() || !IsValid(Cast<UQD_QuestEndNode>(Successors[0].Get()))) return false;
  CompleteQuest(Quest, Player);
  return true;
}

// A dry run of what completing Objective would set off. Objective is not yet in
// CompletedObjectives at this point, so it is handed to IsSatisfied separately. Joins that would
// open are followed up to an end node, whose completion actions are checked; a join that stays
// closed blocks nothing, and verb successors have no actions to check.
bool UQD_QuestStateSubsystem::PreflightDownstream(UQD_QuestBaseNode* Node, const FGuid& Objective,
                                                  APlayerState* Player) const {
  for (UQD_CommonGraphNode* Next : Node->GetOutgoingNodes(0)) {
    if (auto* End = Cast<UQD_QuestEndNode>(Next)) {
      if (!PreflightActions(GetWorld(), Player, End->CompletionActions)) return false;
    } else if (auto* Flow = Cast<UQD_QuestFlowNode>(Next); Flow && Flow->IsSatisfied(GetWorld(), Objective)) {
      if (!PreflightDownstream(Flow, Objective, Player)) return false;
    }
  }
  return true;
}

bool UQD_QuestStateSubsystem::PreflightActions(UWorld* World, APlayerState* Player,
                                               const TArray<TObjectPtr<UQD_QuestAction>>& Actions) const {
  for (UQD_QuestAction* Action : Actions) {
    // A null entry blocks the step like a refusing action, which is why ActivateQuest can call its
    // start actions without a null check. An empty list passes.
    if (!IsValid(Action) || !Action->CanExecute(World, Player)) {
      UE_LOG(LogQDQuestStateSubsystem, Warning, "Quest step blocked by action preflight: %s", *GetPathNameSafe(Action));
      return false;
    }
  }
  return true;
}

void UQD_QuestStateSubsystem::CompleteQuest(FGameplayTag Quest, APlayerState* Player) {
  AQD_QuestReplicationActor* Actor = QuestReplicationActor.Get();
  if (!IsUsableActor(Actor) || !IsValid(Player)) return;
  UQD_QuestAsset* Asset = GetQuestAssetByTag(Quest);
  UQD_QuestEndNode* EndNode = Asset ? Asset->GetEndNode() : nullptr;
  if (!EndNode || Actor->IsQuestCompleted(Quest)) return;
  // Listed as completed before any action runs, so a nested call for this quest returns at the
  // check above.
  Actor->CompletedQuests.push_back(Quest);
  RemoveAll(Actor->ActiveQuests, Quest);
  TrackQuest(FGameplayTag());
  for (UQD_CommonGraphNode* Node : Asset->AllNodes) {
    // Objectives still active are dropped from ActiveObjectives without being added to
    // CompletedObjectives. This precedes the completion actions, which thus run with the quest's
    // triggers already unregistered.
    if (IsValid(Cast<UQD_QuestVerbNode>(Node))) DeactivateObjective({Quest, Node->NodeID});
  }
  UWorld* World = GetWorld();
  for (UQD_QuestAction* Action : EndNode->CompletionActions) {
    if (Action) Action->ExecuteAction(World, Player);
  }
  // Sent after the lists are updated, so a handler that asks about this quest, perhaps to start
  // the next one, finds it completed.
  if (UQD_CallbackSubsystem* Bus = UQD_CallbackSubsystem::Get(this)) {
    FQD_QuestTrigger_FinishedQuest Payload;
    Payload.PlayerContext = Player;
    Payload.QuestTag = Quest;
    Bus->EmitCallback(TAG_Triggers_FinishedQuest, FInstancedStruct::Make(Payload));
  }
  Actor->MC_CompleteQuest(Quest, Player);
}

void UQD_QuestVerb::ProcessCallback(UWorld* World, const FInstancedStruct& Payload,
                                    TWeakObjectPtr<UQD_QuestStateSubsystem> Subsystem) {
  UQD_QuestStateSubsystem* Quests = Subsystem.Get();
  const UQD_QuestVerbNode* Node = GetVerbNode();
  const UQD_QuestAsset* Quest = GetQuestAsset();
  if (!Quests || !Node || !Quest) return;
  const FQD_QuestObjective Objective{Quest->GetQuestTag(), Node->NodeID};
  if (ProcessTrigger(World, Payload)) {
    // A payload not based on this type gives a null player, and CompleteObjective refuses a null
    // player.
    const auto* Base = Payload.GetPtr<FQD_CallbackSubsystemPayloadType>();
    Quests->CompleteObjective(Objective.Quest, Objective.Objective, Base ? Base->PlayerContext.Get() : nullptr, false);
    return;
  }
  FInstancedStruct Representation = GetToReplicateVerbRepresentationState(World);
  AQD_QuestReplicationActor* Actor = Quests->QuestReplicationActor.Get();
  FQD_ActiveQuestObjective* Entry = Actor ? Actor->FindActiveObjective(Objective) : nullptr;
  // Without an active entry nothing is sent: MC_OnRepresentationChanged adds an entry when it
  // finds none, which would bring a closed objective back.
  if (!Entry) return;
  Entry->RepresentationState = Representation;
  Actor->MC_OnRepresentationChanged(Objective, Representation);
}
