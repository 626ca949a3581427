#pragma once
// Runs the world's quests. Every machine loads the quest assets and tracks a quest for its own
// user interface; the server also owns the replication actor and the save object, and keeps the
// graphs connected to the callback bus: start triggers of quests not yet started, verbs of
// active objectives. Quests advance on the server only.

#include <memory>

#include "Core/CoreMinimal.h"
#include "KestruneGame/Quests/QD_QuestTypes.h"
#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"
#include "VexleyPhotonHandle.h"
#include "World/WorldSubsystem.h"

class AQD_QuestReplicationActor;
class APlayerState;
struct FStreamableHandle;
class UQD_CallbackObjectTriggerBase;
class UQD_CommonGraphNode;
class UQD_QuestAction;
class UQD_QuestAsset;
class UQD_QuestBaseNode;
class UQD_QuestFlowNode;
class UQD_QuestStartNode;
class UQD_QuestSubsystemSaveObject;
struct FVexleyPhotonWindowDrawContext;
enum class EModuleChangeReason : uint8;

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FOnCurrentlyTrackedQuestChanged, FGameplayTag, QuestTag);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FOnQuestDeactivated, FGameplayTag, QuestTag, APlayerState*, EffectingPlayer);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FOnQuestReplicationActorBecameAvailable, AQD_QuestReplicationActor*,
                                            ReplicationActor);

class UQD_QuestStateSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_QuestStateSubsystem, UWorldSubsystem)

  static UQD_QuestStateSubsystem* Get(const UObject* WorldContextObject);
  // The server's own actor; on a client the replicated one found in the world, once it exists.
  static AQD_QuestReplicationActor* GetQuestReplicationActor(const UObject* WorldContext);

  UQD_QuestAsset* GetQuestAssetByTag(FGameplayTag QuestTag) const;
  // Follows an active quest in this machine's user interface; the empty tag clears tracking.
  bool TrackQuest(FGameplayTag QuestTag);
  FGameplayTag GetCurrentlyTrackedQuest() const { return CurrentlyTrackedQuest; }

  UQD_QuestBaseNode* FindObjectiveNode(const FQD_QuestObjective& Objective) const;
  bool AreStartConditionsMet(FGameplayTag QuestTag) const;
  const TArray<TObjectPtr<UQD_QuestAsset>>& GetLoadedQuests() const { return LoadedQuests; }
  UQD_QuestSubsystemSaveObject* GetSaveObject() const;
  bool IsInitialized() const { return bInitialized; }
  bool AreQuestsLoaded() const { return bQuestsLoaded; }
  bool IsInitializedFromSave() const { return bInitializedFromSave; }

  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

  // ---- Progression (server) -----------------------------------------------------------------
  void ActivateQuest(FGameplayTag Quest, APlayerState* Player);
  void ActivateObjective(FGameplayTag Quest, FGuid Objective, APlayerState* Player);
  bool CompleteObjective(FGameplayTag Quest, FGuid Objective, APlayerState* Player, bool bForce);
  void CompleteQuest(FGameplayTag Quest, APlayerState* Player);
  void DeactivateObjective(const FQD_QuestObjective& Objective);
  bool PreflightActions(UWorld* World, APlayerState* Player, const TArray<TObjectPtr<UQD_QuestAction>>& Actions) const;

  // ---- Debug window (server buttons) ---------------------------------------------------------
  void DebugActivateQuest(FGameplayTag Quest);
  void DebugDecompleteQuest(FGameplayTag Quest);
  void DebugDeactivateQuest(FGameplayTag Quest);
  void DebugFinishQuest(FGameplayTag Quest);

  FOnCurrentlyTrackedQuestChanged OnCurrentlyTrackedQuestChanged;
  FOnQuestDeactivated OnQuestDeactivated;
  FOnQuestReplicationActorBecameAvailable OnQuestReplicationActorBecameAvailable;

 private:
  friend class UQD_QuestStateSubsystemSaveHandler;
  friend class UQD_QuestVerb;
  friend class UQD_QuestVerbAngelscriptBase;

  void OnQuestAssetsLoaded();
  void InitializeReplicationActor();
  void RebuildTriggerRegistrations();
  void RegisterStartTriggers(UQD_QuestAsset* Quest);
  void UnregisterStartTriggers(UQD_QuestAsset* Quest);
  void OnStartTriggerFired(const FInstancedStruct& Payload, TWeakObjectPtr<UQD_QuestStartNode> StartNode,
                           TWeakObjectPtr<UQD_CallbackObjectTriggerBase> Trigger);
  void RegisterObjectiveTriggers(const FQD_QuestObjective& Objective);
  void UnregisterObjectiveTriggers(const FQD_QuestObjective& Objective);
  bool IsWorldUsable() const;

  void AdvanceFrom(FGameplayTag Quest, UQD_QuestBaseNode* Node, APlayerState* Player);
  void EnterFlowNode(FGameplayTag Quest, UQD_QuestFlowNode* FlowNode, APlayerState* Player);
  bool TryCompleteAtEndNode(FGameplayTag Quest, UQD_QuestBaseNode* Node, APlayerState* Player);
  bool PreflightDownstream(UQD_QuestBaseNode* Node, const FGuid& Objective, APlayerState* Player) const;
  APlayerState* GetDebugPlayer() const;

  void RegisterDebugWindow();
  void UnregisterDebugWindow();
  void OnModulesChanged(FName ModuleName, EModuleChangeReason Reason);
  void DrawStateTab(float DeltaTime, const FVexleyPhotonWindowDrawContext& Context);

  bool bInitialized = false;
  bool bQuestsLoaded = false;
  bool bInitializedFromSave = false;
  TObjectPtr<AQD_QuestReplicationActor> QuestReplicationActor;
  TObjectPtr<UQD_QuestSubsystemSaveObject> SaveObject;
  TArray<TObjectPtr<UQD_QuestAsset>> LoadedQuests;
  FGameplayTag CurrentlyTrackedQuest;
  TArray<FQD_QuestObjective> ProcessedCompletionQuests;
  // The first loaded quest of each tag: every step looks its quest up by tag.
  TMap<FGameplayTag, UQD_QuestAsset*> QuestsByTag;

  TMap<FQD_QuestObjective, FDelegateHandle> ObjectiveTriggerHandles;
  TMap<TWeakObjectPtr<UQD_CallbackObjectTriggerBase>, FDelegateHandle> StartTriggerHandles;
  std::shared_ptr<FStreamableHandle> QuestAssetLoadHandle;

  FVexleyPhotonHandle DebugWindowHandle;
  FVexleyPhotonHandle DebugTabHandle;
  FDelegateHandle ModulesChangedHandle;
  FString DebugSearchText;
};
