/*
 * Loads the quest assets, creates the actor that holds quest state on machines that are not net
 * clients, and keeps the callback registrations in step with that state. Initialize starts the
 * load, which ends in OnQuestAssetsLoaded; a loaded save may create the actor before that.
 * RebuildTriggerRegistrations therefore waits until both assets and actor are there. After that, a
 * fired start trigger checks its quest's conditions and leads to ActivateQuest, while an
 * objective's callback goes straight to its verb. The two handle maps record what is registered
 * and have to change together with the bus.
 */
#include "KestruneGame/Quests/QD_QuestStateSubsystem.h"

#include "Framework/AssetManager.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Quests/QD_QuestAsset.h"
#include "KestruneGame/Quests/QD_QuestReplicationActor.h"
#include "KestruneGame/Quests/QD_QuestSave.h"
#include "KestruneGame/Quests/QD_QuestVerbs.h"
#include "Object/Reflection.h"
#include "QD_CallbackSubsystem.h"
#include "QD_Utils.h"
#include "World/ActorIterator.h"
#include "World/Engine.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_QuestStateSubsystem, KestruneGame) {
  QD_PROPERTY(R, OnCurrentlyTrackedQuestChanged, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnQuestDeactivated, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnQuestReplicationActorBecameAvailable, CPF_BlueprintAssignable);
  QD_PROPERTY(R, bInitialized, CPF_Transient);
  QD_PROPERTY(R, bQuestsLoaded, CPF_Transient);
  QD_PROPERTY(R, bInitializedFromSave, CPF_Transient);
  QD_PROPERTY(R, QuestReplicationActor, CPF_Transient);
  // SaveObject is the one property here flagged for saving. CurrentlyTrackedQuest is transient and
  // outlives a session through its copy in the save object.
  QD_PROPERTY(R, SaveObject, CPF_SaveGame);
  QD_PROPERTY(R, LoadedQuests, CPF_Transient);
  QD_PROPERTY(R, CurrentlyTrackedQuest, CPF_Transient);
  QD_PROPERTY(R, ProcessedCompletionQuests, CPF_Transient);
  QD_FUNCTION(R, GetQuestReplicationActor, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable | FUNC_BlueprintPure,
              {"WorldContext"});
  QD_FUNCTION(R, GetQuestAssetByTag, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const,
              {"QuestTag"});
  QD_FUNCTION(R, TrackQuest, FUNC_Native | FUNC_BlueprintCallable, {"QuestTag"});
  QD_FUNCTION(R, GetCurrentlyTrackedQuest, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const);
}

UQD_QuestStateSubsystem* UQD_QuestStateSubsystem::Get(const UObject* WorldContextObject) {
  if (!WorldContextObject || !GEngine) return nullptr;
  UWorld* World = GEngine->GetWorldFromContextObject(WorldContextObject, EGetWorldErrorMode::ReturnNull);
  return IsValid(World) ? World->GetSubsystem<UQD_QuestStateSubsystem>() : nullptr;
}

AQD_QuestReplicationActor* UQD_QuestStateSubsystem::GetQuestReplicationActor(const UObject* WorldContext) {
  if (!WorldContext || !GEngine) return nullptr;
  UWorld* World = GEngine->GetWorldFromContextObject(WorldContext, EGetWorldErrorMode::ReturnNull);
  if (!IsValid(World)) return nullptr;
  UQD_QuestStateSubsystem* Subsystem = World->GetSubsystem<UQD_QuestStateSubsystem>();
  // Clients never spawn the actor, so their QuestReplicationActor stays null and they search the
  // world instead. The result can be null until the actor has arrived.
  if (Subsystem && World->GetNetMode() != NM_Client) return Subsystem->QuestReplicationActor.Get();
  for (TActorIterator<AQD_QuestReplicationActor> It(World); It; ++It) return *It;
  return nullptr;
}

// QuestsByTag holds raw pointers and is not a registered property; LoadedQuests is what references
// the assets. Fill and clear the two together.
UQD_QuestAsset* UQD_QuestStateSubsystem::GetQuestAssetByTag(FGameplayTag QuestTag) const {
  auto It = QuestsByTag.find(QuestTag);
  return It != QuestsByTag.end() && IsValid(It->second) ? It->second : nullptr;
}

// Returns true only when tracking changed: following the quest already tracked returns false and
// broadcasts nothing. The empty tag skips the active check, so clearing works even without an
// actor.
bool UQD_QuestStateSubsystem::TrackQuest(FGameplayTag QuestTag) {
  if (QuestTag == CurrentlyTrackedQuest) return false;
  if (QuestTag.IsValid()) {
    const AQD_QuestReplicationActor* Actor = GetQuestReplicationActor(this);
    if (!Actor || !Actor->IsQuestActive(QuestTag)) return false;
  }
  // Set before the broadcast, so that a listener calling GetCurrentlyTrackedQuest already sees the
  // new tag.
  CurrentlyTrackedQuest = QuestTag;
  OnCurrentlyTrackedQuestChanged.Broadcast(QuestTag);
  return true;
}

UQD_QuestSubsystemSaveObject* UQD_QuestStateSubsystem::GetSaveObject() const { return SaveObject.Get(); }

UQD_QuestBaseNode* UQD_QuestStateSubsystem::FindObjectiveNode(const FQD_QuestObjective& Objective) const {
  const UQD_QuestAsset* Quest = GetQuestAssetByTag(Objective.Quest);
  return Quest ? Cast<UQD_QuestBaseNode>(Quest->FindNodeByGuid(Objective.Objective)) : nullptr;
}

// The conditions are joined by "and", and null entries are skipped. A quest with no conditions
// passes; an unknown quest or one without a start node fails.
bool UQD_QuestStateSubsystem::AreStartConditionsMet(FGameplayTag QuestTag) const {
  const UQD_QuestAsset* Quest = GetQuestAssetByTag(QuestTag);
  const auto* StartNode = Quest ? Cast<UQD_QuestStartNode>(Quest->StartNode.Get()) : nullptr;
  if (!StartNode) return false;
  for (const UQD_QuestStartCondition* Condition : StartNode->StartConditions) {
    if (Condition && !Condition->IsConditionMet(GetWorld())) return false;
  }
  return true;
}

// ---- Start-up -------------------------------------------------------------------------------

void UQD_QuestStateSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  // The trigger registrations go through the callback bus, so it has to be initialized before this
  // subsystem.
  Collection.InitializeDependency<UQD_CallbackSubsystem>();
  if (UAssetManager* AssetManager = UAssetManager::GetIfInitialized()) {
    TArray<FPrimaryAssetId> Ids;
    AssetManager->GetPrimaryAssetIdList(QuestPrimaryAssetType, Ids);
    QuestAssetLoadHandle = AssetManager->LoadPrimaryAssets(
        Ids, {}, FStreamableDelegate::CreateUObject(this, &UQD_QuestStateSubsystem::OnQuestAssetsLoaded));
  }
  // No quest to load: the load is complete as well, once the world can take actors.
  if (!QuestAssetLoadHandle) {
    // Also reached when there is no asset manager. OnQuestAssetsLoaded then finds no quests but
    // still marks the load as done and lets the actor be created.
    GetWorldRef().GetTimerManager().SetTimerForNextTick(this, &UQD_QuestStateSubsystem::OnQuestAssetsLoaded);
  }
  RegisterDebugWindow();
}

void UQD_QuestStateSubsystem::Deinitialize() {
  // Cancelled first, so the load's delegate is not called while the subsystem is being taken down.
  if (QuestAssetLoadHandle) QuestAssetLoadHandle->CancelHandle();
  QuestAssetLoadHandle.reset();
  LoadedQuests.clear();
  QuestsByTag.clear();
  if (SaveObject) SaveObject->MarkAsGarbage();
  SaveObject = nullptr;
  UnregisterDebugWindow();
  Super::Deinitialize();
}

bool UQD_QuestStateSubsystem::IsWorldUsable() const {
  const UWorld* World = GetWorld();
  return IsValid(World) && !World->bIsTearingDown;
}

void UQD_QuestStateSubsystem::OnQuestAssetsLoaded() {
  if (!IsWorldUsable()) {
    QuestAssetLoadHandle.reset();
    return;
  }
  // The quest lists are filled once per subsystem; a second call would append every asset to
  // LoadedQuests again.
  if (bQuestsLoaded) return;
  bQuestsLoaded = true;
  QuestAssetLoadHandle.reset();
  if (UAssetManager* AssetManager = UAssetManager::GetIfInitialized()) {
    TArray<FPrimaryAssetId> Ids;
    AssetManager->GetPrimaryAssetIdList(QuestPrimaryAssetType, Ids);
    for (const FPrimaryAssetId& Id : Ids) {
      UObject* Object = AssetManager->GetPrimaryAssetObject(Id);
      if (!Object) continue;  // refused when it was read; the reader named it
      auto* Quest = Cast<UQD_QuestAsset>(Object);
      if (Quest && Quest->CompilationState == EQD_CompilationState::Compiled) {
        LoadedQuests.push_back(Quest);
        // try_emplace keeps the entry already there: of two quests sharing a tag, both are in
        // LoadedQuests but lookups by tag find the first.
        QuestsByTag.try_emplace(Quest->GetQuestTag(), Quest);
        continue;
      }
      UE_LOG(LogQDQuestStateSubsystem, Error, "Cannot initiate quest [%s] because its compile state is not valid",
             *GetNameSafe(Object));
    }
  }
  // Takes effect when a save has already created the actor; otherwise it returns at once, and
  // InitializeReplicationActor does the rebuild below.
  RebuildTriggerRegistrations();
  if (!bInitializedFromSave && QD_Utils::IsNotNetClient(this)) InitializeReplicationActor();
}

void UQD_QuestStateSubsystem::InitializeReplicationActor() {
  if (!IsWorldUsable() || !QD_Utils::IsNotNetClient(this) || bInitialized) return;
  if (!StartTriggerHandles.empty() || !ObjectiveTriggerHandles.empty()) return;
  QuestReplicationActor = GetWorldRef().SpawnActor<AQD_QuestReplicationActor>();
  if (!QuestReplicationActor) return;
  SaveObject = NewObject<UQD_QuestSubsystemSaveObject>(this);
  // Has to be set before the rebuild, which returns early without it. If the spawn failed, the
  // flag is still false and a later call can try again.
  bInitialized = true;
  RebuildTriggerRegistrations();
}

// ---- Trigger registrations ------------------------------------------------------------------

void UQD_QuestStateSubsystem::RebuildTriggerRegistrations() {
  // Each start-up path ends in a call to this method, and whichever finishes last gets past this
  // check. The method then drops all registrations and derives them anew from the actor's lists,
  // so it can be called again after any bulk change to them.
  if (!bQuestsLoaded || !bInitialized || !IsWorldUsable()) return;
  AQD_QuestReplicationActor* Actor = QuestReplicationActor.Get();
  if (!IsValid(Actor) || Actor->IsActorBeingDestroyed()) return;
  // Unregistering removes entries of the maps: walk copies.
  const TMap<TWeakObjectPtr<UQD_CallbackObjectTriggerBase>, FDelegateHandle> StartHandles = StartTriggerHandles;
  // A trigger that is gone needs nothing: the bus skips and drops listeners of dead triggers.
  for (const auto& [Trigger, Handle] : StartHandles) {
    // This removes all triggers of the quest at once. With three triggers registered for one
    // quest, the first pass erases three entries and the next two find nothing left to do.
    if (UQD_CallbackObjectTriggerBase* Live = Trigger.Get()) UnregisterStartTriggers(Live->GetTypedOuter<UQD_QuestAsset>());
  }
  const TMap<FQD_QuestObjective, FDelegateHandle> ObjectiveHandles = ObjectiveTriggerHandles;
  for (const auto& [Objective, Handle] : ObjectiveHandles) UnregisterObjectiveTriggers(Objective);
  // Entries of dead triggers were skipped above and are still in the map; clearing removes them.
  StartTriggerHandles.clear();
  ObjectiveTriggerHandles.clear();
  for (UQD_QuestAsset* Quest : LoadedQuests) {
    // Quests that are active or completed get no start triggers, so their events cannot start them
    // again.
    if (Quest && Actor->IsQuestPendingActivation(Quest->GetQuestTag())) RegisterStartTriggers(Quest);
  }
  const TArray<FQD_ActiveQuestObjective> Active = Actor->ActiveObjectives;
  for (const FQD_ActiveQuestObjective& Entry : Active) RegisterObjectiveTriggers(Entry.QuestObjective);
}

void UQD_QuestStateSubsystem::RegisterStartTriggers(UQD_QuestAsset* Quest) {
  auto* StartNode = Quest ? Cast<UQD_QuestStartNode>(Quest->StartNode.Get()) : nullptr;
  if (!StartNode) return;
  for (UQD_CallbackObjectTriggerBase* Trigger : StartNode->Triggers) {
    // One handle per trigger: a trigger already in the map is passed over, so calling this twice
    // for a quest does not register it twice.
    if (!IsValid(Trigger) || StartTriggerHandles.contains(Trigger)) continue;
    // The node and trigger are bound as weak pointers, so the registration does not keep them
    // alive; OnStartTriggerFired checks both.
    FQD_OnCallbackTriggered Delegate = FQD_OnCallbackTriggered::CreateUObject(
        this, &UQD_QuestStateSubsystem::OnStartTriggerFired, TWeakObjectPtr<UQD_QuestStartNode>(StartNode),
        TWeakObjectPtr<UQD_CallbackObjectTriggerBase>(Trigger));
    // A trigger that returns no handle stays out of the map and is tried again at the next
    // rebuild.
    if (TOptional<FDelegateHandle> Handle = Trigger->RegisterTriggerCallback(GetWorld(), std::move(Delegate))) {
      StartTriggerHandles.insert_or_assign(Trigger, *Handle);
    }
  }
}

void UQD_QuestStateSubsystem::UnregisterStartTriggers(UQD_QuestAsset* Quest) {
  auto* StartNode = Quest ? Cast<UQD_QuestStartNode>(Quest->StartNode.Get()) : nullptr;
  if (!StartNode) return;
  for (UQD_CallbackObjectTriggerBase* Trigger : StartNode->Triggers) {
    if (!Trigger) continue;
    auto It = StartTriggerHandles.find(Trigger);
    if (It == StartTriggerHandles.end()) continue;
    UQD_CallbackObjectTriggerBase::UnregisterTriggerCallback(this, Trigger->GetPayloadCategory(), It->second);
    // Erased after the unregister call, which still reads the handle through the iterator. The
    // loop walks the node's triggers, not the map, so erasing here is allowed.
    StartTriggerHandles.erase(It);
  }
}

void UQD_QuestStateSubsystem::OnStartTriggerFired(const FInstancedStruct& Payload,
                                                  TWeakObjectPtr<UQD_QuestStartNode> StartNode,
                                                  TWeakObjectPtr<UQD_CallbackObjectTriggerBase> Trigger) {
  UQD_QuestStartNode* Node = StartNode.Get();
  if (!Node || !Trigger.IsValid()) return;
  const UQD_QuestAsset* Quest = Node->GetQuestAsset();
  if (!Quest) return;
  for (const UQD_QuestStartCondition* Condition : Node->StartConditions) {
    // Conditions are judged when the event arrives, not at registration. If one fails, this event
    // is dropped but the trigger stays registered, so a later event can still start the quest.
    if (Condition && !Condition->IsConditionMet(GetWorld())) return;
  }
  // Base is null when the payload is not of this type or one derived from it. The quest is then
  // activated without a player.
  const auto* Base = Payload.GetPtr<FQD_CallbackSubsystemPayloadType>();
  ActivateQuest(Quest->GetQuestTag(), Base ? Base->PlayerContext.Get() : nullptr);
}

void UQD_QuestStateSubsystem::RegisterObjectiveTriggers(const FQD_QuestObjective& Objective) {
  // The tag finds the asset, the NodeID finds the node, and the cast lets only verb nodes through.
  // An objective that fails any of these steps gets no registration.
  auto* Node = Cast<UQD_QuestVerbNode>(FindObjectiveNode(Objective));
  UQD_QuestVerb* Verb = Node ? Node->Verb.Get() : nullptr;
  UQD_CallbackSubsystem* Bus = UQD_CallbackSubsystem::Get(this);
  if (!IsValid(Verb) || !Bus) return;
  FQD_NativeCallbackDelegate Delegate = FQD_NativeCallbackDelegate::CreateUObject(
      Verb, &UQD_QuestVerb::ProcessCallback, TWeakObjectPtr<UQD_QuestStateSubsystem>(this));
  if (TOptional<FDelegateHandle> Handle =
          Bus->RegisterNativeCallback(Verb->GetPayloadCategory(), Verb->GetPayloadType(), std::move(Delegate))) {
    // The map has room for one handle per objective. Registering again without unregistering first
    // would overwrite the old handle and leave its callback on the bus with no way to remove it.
    ObjectiveTriggerHandles.insert_or_assign(Objective, *Handle);
  }
}

void UQD_QuestStateSubsystem::UnregisterObjectiveTriggers(const FQD_QuestObjective& Objective) {
  auto It = ObjectiveTriggerHandles.find(Objective);
  if (It == ObjectiveTriggerHandles.end()) return;
  // Copied because the erase below invalidates the iterator. Erasing before the lookups means the
  // entry goes even if the verb or the bus can no longer be found.
  const FDelegateHandle Handle = It->second;
  ObjectiveTriggerHandles.erase(It);
  auto* Node = Cast<UQD_QuestVerbNode>(FindObjectiveNode(Objective));
  UQD_QuestVerb* Verb = Node ? Node->Verb.Get() : nullptr;
  UQD_CallbackSubsystem* Bus = UQD_CallbackSubsystem::Get(this);
  if (Verb && Bus) Bus->UnregisterNativeCallback(Verb->GetPayloadCategory(), Handle);
}
