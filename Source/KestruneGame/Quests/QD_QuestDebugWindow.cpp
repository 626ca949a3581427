// The "Quest System" debug window: every loaded quest with its state; on a machine that is not
// a network client, buttons that activate, deactivate, finish or un-complete quests and
// complete single objectives through the same operations the game uses.

#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "ImGui/ImGuiWidgets.h"
#include "KestruneGame/Quests/QD_QuestAsset.h"
#include "KestruneGame/Quests/QD_QuestReplicationActor.h"
#include "KestruneGame/Quests/QD_QuestStateSubsystem.h"
#include "KestruneGame/Quests/QD_QuestVerbs.h"
#include "Object/ModuleManager.h"
#include "QD_Utils.h"
#include "VexleyPhotonWindowsModule.h"
#include "World/ActorIterator.h"
#include "World/World.h"

namespace {
// Takes channels from 0 to 255 and scales them to 0 to 1, so 166 becomes about 0.65; alpha is
// fully opaque.
FLinearColor Rgb(int32 R, int32 G, int32 B) { return FLinearColor(R / 255.f, G / 255.f, B / 255.f, 1.f); }

// Labels a verb by the join it leads into. Only the first slot-0 successor is looked at, and the
// result is empty when that is missing or no flow node; callers then draw no label.
FString FlowLabel(const UQD_QuestVerbNode* Node) {
  const auto& Next = Node->GetOutgoingNodes(0);
  const auto* Flow = Next.empty() ? nullptr : Cast<UQD_QuestFlowNode>(Next[0].Get());
  if (!Flow) return FString();
  switch (Flow->QuestFlowType) {
    case EQD_QuestFlowType::And: return "[AND]";
    case EQD_QuestFlowType::Or: return "[OR]";
  }
  return FString();
}

// One filter per subsystem, kept beside it: the window's input buffer lives across frames.
TMap<const UQD_QuestStateSubsystem*, std::unique_ptr<QDImGui::FTextFilter>>& Filters() {
  // Keyed by raw pointer, so an entry must go when its subsystem does. Otherwise a later subsystem
  // at the same address would start with the old search text. UnregisterDebugWindow erases it.
  static TMap<const UQD_QuestStateSubsystem*, std::unique_ptr<QDImGui::FTextFilter>> Map;
  return Map;
}
}  // namespace

// Runs in one of two ways: if the window module is loaded, the window and its tab are registered
// now; if not, a subscription waits for the module and OnModulesChanged calls this again.
void UQD_QuestStateSubsystem::RegisterDebugWindow() {
  const FName WindowModule = FVexleyPhotonWindowsModule::GetModuleName();
  if (!FModuleManager::Get().IsModuleLoaded(WindowModule)) {
    // The handle is kept so that the subscription can be removed, either when the module arrives
    // or when the subsystem unregisters first.
    ModulesChangedHandle =
        FModuleManager::Get().OnModulesChanged().AddUObject(this, &UQD_QuestStateSubsystem::OnModulesChanged);
    return;
  }
  FVexleyPhotonWindowsModule* Windows = FVexleyPhotonWindowsModule::Get();
  if (!Windows) return;
  FVexleyPhotonWindowConfig Config;
  Config.WindowName = "Quest";
  Config.WindowLabel = FText::FromString("Quest System");
  Config.WindowDescription = FText::FromString("Window with Quest System debug information");
  Config.InitialWindowSize = FVector2D(500, 300);
  DebugWindowHandle = Windows->RegisterWindow(Config, FOnVexleyPhotonWindowInstanceCreatedDelegate());
  FVexleyPhotonWindowTabConfig Tab;
  Tab.WindowTabName = "State";
  // The tab is attached through the window's handle, so the window has to be registered before it.
  DebugTabHandle = Windows->RegisterWindowTab(
      DebugWindowHandle, Tab, FVexleyPhotonWindowDrawDelegate::CreateUObject(this, &UQD_QuestStateSubsystem::DrawStateTab));
}

void UQD_QuestStateSubsystem::OnModulesChanged(FName ModuleName, EModuleChangeReason Reason) {
  if (ModuleName != FVexleyPhotonWindowsModule::GetModuleName() || Reason != EModuleChangeReason::ModuleLoaded) return;
  // The subscription ends before registering, so another load of the module does not add a second
  // window through it.
  FModuleManager::Get().OnModulesChanged().Remove(ModulesChangedHandle);
  ModulesChangedHandle.Reset();
  RegisterDebugWindow();
}

// Undoes whichever stage RegisterDebugWindow reached: the pending subscription, or the window with
// its tab. Both handles are cleared at the end, so a repeated call finds nothing to undo.
void UQD_QuestStateSubsystem::UnregisterDebugWindow() {
  if (ModulesChangedHandle.IsValid()) FModuleManager::Get().OnModulesChanged().Remove(ModulesChangedHandle);
  ModulesChangedHandle.Reset();
  FVexleyPhotonWindowsModule* Windows = FVexleyPhotonWindowsModule::Get();
  if (Windows && DebugWindowHandle.IsValid() && DebugTabHandle.IsValid()) {
    // The tab goes first because it is addressed through the window's handle.
    Windows->UnregisterWindowTab(DebugWindowHandle, DebugTabHandle);
    Windows->UnregisterWindow(DebugWindowHandle);
  }
  DebugWindowHandle = FVexleyPhotonHandle();
  DebugTabHandle = FVexleyPhotonHandle();
  Filters().erase(this);
}

// ---- Buttons --------------------------------------------------------------------------------

APlayerState* UQD_QuestStateSubsystem::GetDebugPlayer() const {
  // Returns in the first pass, so this is the player state of the first controller found, or null
  // with no controller. With several players, button presses are credited to that one.
  for (TActorIterator<APlayerController> It(GetWorld()); It; ++It) return It->GetPlayerState<APlayerState>();
  return nullptr;
}

// Activates the quest through the normal path and then runs the start node's extra
// DebugStartActions, which are skipped while the quest is still pending activation.
void UQD_QuestStateSubsystem::DebugActivateQuest(FGameplayTag Quest) {
  APlayerState* Player = GetDebugPlayer();
  ActivateQuest(Quest, Player);
  const AQD_QuestReplicationActor* Actor = QuestReplicationActor.Get();
  const UQD_QuestAsset* Asset = GetQuestAssetByTag(Quest);
  const auto* StartNode = Asset ? Cast<UQD_QuestStartNode>(Asset->StartNode.Get()) : nullptr;
  if (!Actor || !StartNode || Actor->IsQuestPendingActivation(Quest)) return;
  // The whole list is checked before the first action runs, so a refusal leaves none of them
  // applied.
  if (!PreflightActions(GetWorld(), Player, StartNode->DebugStartActions)) return;
  for (UQD_QuestAction* Action : StartNode->DebugStartActions) Action->ExecuteAction(GetWorld(), Player);
}

// Clears the completed mark from the quest and its objectives, then registers its start triggers
// again. The objectives must go too, since the flow joins would still count them as done in the
// next run.
void UQD_QuestStateSubsystem::DebugDecompleteQuest(FGameplayTag Quest) {
  AQD_QuestReplicationActor* Actor = QuestReplicationActor.Get();
  UQD_QuestAsset* Asset = GetQuestAssetByTag(Quest);
  if (!Actor || !Asset) return;
  RemoveAll(Actor->CompletedQuests, Quest);
  for (UQD_CommonGraphNode* Node : Asset->AllNodes) {
    // Tries every node, not just verbs; an id that was not completed matches no entry and changes
    // nothing.
    if (Node) RemoveAll(Actor->CompletedObjectives, FQD_QuestObjective{Quest, Node->NodeID});
  }
  RegisterStartTriggers(Asset);
}

// Takes an active quest back to not started: the quest leaves the active list, its objectives are
// cleared, listeners are told and the start triggers are registered again.
void UQD_QuestStateSubsystem::DebugDeactivateQuest(FGameplayTag Quest) {
  AQD_QuestReplicationActor* Actor = QuestReplicationActor.Get();
  UQD_QuestAsset* Asset = GetQuestAssetByTag(Quest);
  if (!Actor || !Asset) return;
  RemoveAll(Actor->ActiveQuests, Quest);
  for (UQD_CommonGraphNode* Node : Asset->AllNodes) {
    if (!Node) continue;
    const FQD_QuestObjective Objective{Quest, Node->NodeID};
    if (Actor->IsObjectiveActive(Objective)) {
      // An active objective is ended through DeactivateObjective instead of being struck from a
      // list here; one that is not active can only have left a completed entry.
      DeactivateObjective(Objective);
    } else {
      RemoveAll(Actor->CompletedObjectives, Objective);
    }
  }
  // Sent after the lists are updated, so a listener that asks the actor no longer finds the quest
  // active.
  OnQuestDeactivated.Broadcast(Quest, GetDebugPlayer());
  RegisterStartTriggers(Asset);
}

void UQD_QuestStateSubsystem::DebugFinishQuest(FGameplayTag Quest) {
  APlayerState* Player = GetDebugPlayer();
  const UQD_QuestAsset* Asset = GetQuestAssetByTag(Quest);
  const UQD_QuestEndNode* EndNode = Asset ? Asset->GetEndNode() : nullptr;
  // Finishing needs a player as well as an end node, because the completion actions are checked
  // against that player before CompleteQuest is called.
  if (!QuestReplicationActor || !Player || !EndNode) return;
  if (PreflightActions(GetWorld(), Player, EndNode->CompletionActions)) CompleteQuest(Quest, Player);
}

// ---- Drawing --------------------------------------------------------------------------------

void UQD_QuestStateSubsystem::DrawStateTab(float DeltaTime, const FVexleyPhotonWindowDrawContext& Context) {
  // Draws nothing while there is no replication actor, as all quest states shown below are read
  // from it.
  AQD_QuestReplicationActor* Actor = GetQuestReplicationActor(this);
  if (!Actor) return;
  // Gates each button below. A network client sees the same states but gets no means to change
  // them.
  const bool bAuthority = QD_Utils::IsNotNetClient(this);
  UWorld* World = GetWorld();

  auto& Filter = Filters()[this];
  // The map lookup creates an empty pointer the first time this subsystem draws; the filter is
  // made then and reused in later frames.
  if (!Filter) Filter = std::make_unique<QDImGui::FTextFilter>();
  QDImGui::Text("Search");
  QDImGui::SameLine();
  // InputText returns true when the text was edited, so the filter is parsed again only then.
  if (QDImGui::InputText("##Search", Filter->GetInputBuffer(), QDImGui::FTextFilter::BufferSize)) Filter->Build();
  QDImGui::Separator();

  // Buttons act after the list is drawn: they change the lists being walked.
  std::function<void()> Pressed;
  // A copy, so the walk does not depend on LoadedQuests staying unchanged while triggers,
  // conditions and verbs are called for their texts.
  const TArray<TObjectPtr<UQD_QuestAsset>> Quests = LoadedQuests;
  for (UQD_QuestAsset* Quest : Quests) {
    if (!Quest) continue;
    const FGameplayTag Tag = Quest->GetQuestTag();
    const FString TagText = Tag.ToString();
    // A quest stays listed if either its tag or its display name passes the search.
    if (!Filter->PassFilter(TagText) && !Filter->PassFilter(Quest->GetQuestName().ToString())) continue;
    const bool bActive = Actor->IsQuestActive(Tag);
    const bool bCompleted = Actor->IsQuestCompleted(Tag);
    // Counts the style colours pushed below, 0 or 1, so that the pop matches. A quest that is both
    // active and completed gets the active colour.
    const int32 Colours = bActive || bCompleted ? 1 : 0;
    if (bActive) QDImGui::PushStyleColor(QDImGui::ImGuiCol_Header, Rgb(166, 119, 58));
    else if (bCompleted) QDImGui::PushStyleColor(QDImGui::ImGuiCol_Header, Rgb(38, 69, 8));
    const bool bOpen = QDImGui::CollapsingHeader(
        FString::Printf("%s (%s)", *Quest->GetQuestName().ToString(), *Quest->GetName()));
    // Popped before the early exit for a closed header; otherwise the colour would leak into the
    // following quests and leave the style stack unbalanced.
    if (Colours) QDImGui::PopStyleColor(Colours);

    if (!bOpen) continue;
    const auto* StartNode = Cast<UQD_QuestStartNode>(Quest->StartNode.Get());
    if (!bActive && !bCompleted) {
      // ImGui hides the text after "##" but uses it for the widget's id. Without the tag, the
      // Activate buttons of several open quests would share one id. The tag is captured by value
      // because the action runs after this loop.
      if (bAuthority && QDImGui::Button("Activate##" + TagText)) Pressed = [this, Tag] { DebugActivateQuest(Tag); };
      QDImGui::Text("Triggers:");
      QDImGui::Indent();
      // A quest without a start node yields an empty array here, so the loop simply does nothing.
      for (const UQD_CallbackObjectTriggerBase* Trigger : StartNode ? StartNode->Triggers : decltype(StartNode->Triggers){}) {
        if (IsValid(Trigger)) QDImGui::TextColored(Rgb(166, 119, 58), Trigger->DescribeCallback(World).ToString());
      }
      QDImGui::Unindent();
      if (StartNode && !StartNode->StartConditions.empty()) {
        QDImGui::Text("Conditions:");
        QDImGui::Indent();
        for (const UQD_QuestStartCondition* Condition : StartNode->StartConditions) {
          if (IsValid(Condition)) QDImGui::TextColored(Rgb(37, 135, 102), Condition->GetDebugConditionContext(World).ToString());
        }
        QDImGui::Unindent();
      }
      continue;
    }
    if (bCompleted && bAuthority && QDImGui::Button("Decomplete##" + TagText)) {
      Pressed = [this, Tag] { DebugDecompleteQuest(Tag); };
    }
    // A quest that is completed and not active ends here, with Decomplete as its only button. One
    // that is both goes on to show its objectives.
    if (!bActive) continue;
    if (bAuthority) {
      if (QDImGui::Button("Deactivate##" + TagText)) Pressed = [this, Tag] { DebugDeactivateQuest(Tag); };
      QDImGui::SameLine();
      if (QDImGui::Button("Finish##" + TagText)) Pressed = [this, Tag] { DebugFinishQuest(Tag); };
    }
    QDImGui::Text("Active Objectives:");
    QDImGui::Indent();
    for (UQD_CommonGraphNode* Node : Quest->AllNodes) {
      auto* VerbNode = Cast<UQD_QuestVerbNode>(Node);
      // Other node kinds get a zero id as a placeholder; the next line skips them before it is
      // used.
      const FQD_QuestObjective Objective{Tag, VerbNode ? VerbNode->NodeID : FGuid()};
      if (!VerbNode || !VerbNode->Verb || !Actor->IsObjectiveActive(Objective)) continue;
      if (bAuthority) {
        QDImGui::PushStyleColor(QDImGui::ImGuiCol_Button, Rgb(69, 129, 70));
        // The objective's id keeps the "[+]" buttons apart, as they all have the same visible
        // text.
        if (QDImGui::Button("[+]##" + Objective.Objective.ToString(), FVector2D(23, 23))) {
          Pressed = [this, Objective] { CompleteObjective(Objective.Quest, Objective.Objective, GetDebugPlayer(), false); };
        }
        QDImGui::PopStyleColor();
        QDImGui::SameLine();
      }
      QDImGui::TextColored(Rgb(37, 81, 135), VerbNode->Verb->GetVerbEditorTitle().ToString());
      if (const FString Flow = FlowLabel(VerbNode); !Flow.empty()) {
        QDImGui::SameLine();
        QDImGui::TextColored(Rgb(239, 189, 82), Flow);
      }
      QDImGui::Indent();
      QDImGui::Indent();
      // The verb turns the replicated state into text itself, for example "3/5" for an objective
      // that counts events.
      QDImGui::TextColored(Rgb(130, 170, 143),
                           VerbNode->Verb->GetVerbState(World, Actor->GetQuestObjectiveState(Objective)).ToString());
      QDImGui::Unindent();
      QDImGui::Unindent();
    }
    QDImGui::Unindent();
    QDImGui::Text("Completed Objectives:");
    QDImGui::Indent();
    for (UQD_CommonGraphNode* Node : Quest->AllNodes) {
      auto* VerbNode = Cast<UQD_QuestVerbNode>(Node);
      // Reached for active quests only, so this lists the steps already done in a running quest.
      if (!VerbNode || !VerbNode->Verb || !Actor->IsObjectiveCompleted({Tag, VerbNode->NodeID})) continue;
      QDImGui::TextColored(Rgb(63, 185, 72), VerbNode->Verb->GetVerbEditorTitle().ToString());
      if (const FString Flow = FlowLabel(VerbNode); !Flow.empty()) {
        QDImGui::SameLine();
        QDImGui::TextColored(Rgb(239, 189, 82), Flow);
      }
    }
    QDImGui::Unindent();
  }
  // At most one action runs per frame; a later press in the same pass would replace an earlier
  // one.
  if (Pressed) Pressed();
}
