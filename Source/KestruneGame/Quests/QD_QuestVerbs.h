#pragma once
// The behaviour of a quest lives in small objects placed on its graph's nodes: verbs (how an
// objective progresses), actions (run when a quest starts or completes), start conditions, and
// the finished-quest trigger. Each native base has a script base whose events replace the
// native defaults when a script class overrides them.

#include "Core/CoreMinimal.h"
#include "Object/InstancedStruct.h"
#include "Object/Object.h"
#include "QD_CallbackObjectInterface.h"
#include "QD_CallbackObjectTriggerBase.h"
#include "QD_CallbackSubsystemTypes.h"
#include "QD_ValidationFunctionLibrary.h"
#include "Tags/GameplayTag.h"
#include "Tags/NativeGameplayTag.h"

class APlayerState;
class UQD_QuestAsset;
class UQD_QuestStateSubsystem;
class UQD_QuestVerbNode;
class UWorld;

// "Triggers.FinishedQuest": emitted each time a quest completes.
UE_DECLARE_GAMEPLAY_TAG_EXTERN(TAG_Triggers_FinishedQuest)

class UQD_QuestVerb : public UObject, public IQD_CallbackObjectInterface {
  QD_CLASS(UQD_QuestVerb, UObject)

  virtual bool ProcessTrigger(UWorld* World, const FInstancedStruct& Payload) { return false; }
  virtual bool ShouldComplete(UWorld* World) { return false; }
  virtual void SetupWorldState(UWorld* World, UQD_QuestAsset* QuestAsset) {}
  virtual void RemoveWorldState(UWorld* World) {}
  virtual FText GetVerbState(UWorld* World, const FInstancedStruct& RepresentationState) const { return FText(); }
  virtual FInstancedStruct GetToReplicateVerbRepresentationState(UWorld* World) const { return {}; }
  virtual FText GetVerbEditorTitle() const { return FText(); }
  virtual FInstancedStruct SetupAuxState(UWorld* World) { return {}; }
  // The receiver the quest runtime binds to the callback bus while the objective is active.
  void ProcessCallback(UWorld* World, const FInstancedStruct& Payload, TWeakObjectPtr<UQD_QuestStateSubsystem> Subsystem);

  const UScriptStruct* GetPayloadType() const override { return nullptr; }
  FGameplayTag GetPayloadCategory() const override { return FGameplayTag(); }

  // The verb node and quest asset that own this verb (through the outer chain).
  UQD_QuestVerbNode* GetVerbNode() const;
  UQD_QuestAsset* GetQuestAsset() const;
};

class UQD_QuestVerbAngelscriptBase : public UQD_QuestVerb {
  QD_CLASS(UQD_QuestVerbAngelscriptBase, UQD_QuestVerb)

  bool ProcessTrigger(UWorld* World, const FInstancedStruct& Payload) override { return K2_ProcessTrigger(World, Payload); }
  bool ShouldComplete(UWorld* World) override { return K2_ShouldComplete(World); }
  void SetupWorldState(UWorld* World, UQD_QuestAsset* QuestAsset) override { K2_SetupWorldState(World, QuestAsset); }
  void RemoveWorldState(UWorld* World) override { K2_RemoveWorldState(World); }
  FText GetVerbState(UWorld* World, const FInstancedStruct& RepresentationState) const override {
    return K2_GetVerbState(World, RepresentationState);
  }
  FInstancedStruct GetToReplicateVerbRepresentationState(UWorld* World) const override {
    return K2_GetToReplicateVerbRepresentationState(World);
  }
  FText GetVerbEditorTitle() const override { return K2_GetVerbEditorTitle(); }
  FInstancedStruct SetupAuxState(UWorld* World) override { return K2_SetupAuxState(World); }
  const UScriptStruct* GetPayloadType() const override { return K2_GetPayloadType(); }
  FGameplayTag GetPayloadCategory() const override { return K2_GetPayloadCategory(); }

  // Script events with their defaults.
  virtual bool K2_ProcessTrigger(UWorld* WorldContext, const FInstancedStruct& Payload) { return true; }
  virtual bool K2_ShouldComplete(UWorld* WorldContext) { return false; }
  virtual void K2_SetupWorldState(UWorld* WorldContext, UQD_QuestAsset* QuestAsset) {}
  virtual void K2_RemoveWorldState(UWorld* WorldContext) {}
  virtual FText K2_GetVerbState(UWorld* WorldContext, const FInstancedStruct& RepresentationState) const { return FText(); }
  virtual FInstancedStruct K2_GetToReplicateVerbRepresentationState(UWorld* WorldContext) const { return {}; }
  virtual FText K2_GetVerbEditorTitle() const { return FText(); }
  virtual FInstancedStruct K2_SetupAuxState(UWorld* WorldContext) { return {}; }
  virtual const UScriptStruct* K2_GetPayloadType() const { return nullptr; }
  virtual FGameplayTag K2_GetPayloadCategory() const { return FGameplayTag(); }
  virtual void K2_Validate(FQD_ValidationContext& ValidationContext) const {}

  // The objective's private state: read from the replication actor (empty on clients, where
  // it is not replicated); written only where the subsystem holds the actor (the server).
  FInstancedStruct K2_GetAuxState(UObject* WorldContext) const;
  void K2_SetAuxState(UObject* WorldContext, const FInstancedStruct& AuxData);
};

class UQD_QuestAction : public UObject {
  QD_CLASS(UQD_QuestAction, UObject)

  virtual bool CanExecute(UWorld* World, APlayerState* PlayerContext) { return true; }
  virtual void ExecuteAction(UWorld* World, APlayerState* PlayerContext) {}
};

class UQD_QuestActionAngelscriptBase : public UQD_QuestAction {
  QD_CLASS(UQD_QuestActionAngelscriptBase, UQD_QuestAction)

  bool CanExecute(UWorld* World, APlayerState* PlayerContext) override { return K2_CanExecute(World, PlayerContext); }
  void ExecuteAction(UWorld* World, APlayerState* PlayerContext) override { K2_ExecuteAction(World, PlayerContext); }

  virtual bool K2_CanExecute(UWorld* WorldContext, APlayerState* PlayerContext) { return true; }
  virtual void K2_ExecuteAction(UWorld* WorldContext, APlayerState* PlayerContext) {}
  virtual void K2_Validate(FQD_ValidationContext& ValidationContext) const {}
};

class UQD_QuestStartCondition : public UObject {
  QD_CLASS(UQD_QuestStartCondition, UObject)

  virtual bool IsConditionMet(UWorld* World) const { return false; }
  virtual FText GetDebugConditionContext(UWorld* World) const { return FText(); }
};

class UQD_QuestStartConditionAngelscriptBase : public UQD_QuestStartCondition {
  QD_CLASS(UQD_QuestStartConditionAngelscriptBase, UQD_QuestStartCondition)

  bool IsConditionMet(UWorld* World) const override { return K2_IsConditionMet(World); }
  FText GetDebugConditionContext(UWorld* World) const override;

  virtual bool K2_IsConditionMet(UWorld* WorldContext) const { return true; }
  virtual FText K2_GetDebugConditionContext(UObject* WorldContextObject) const { return FText(); }
  virtual void K2_Validate(FQD_ValidationContext& ValidationContext) const {}
};

class UQD_QuestStartCondition_Logic : public UQD_QuestStartCondition {
  QD_CLASS(UQD_QuestStartCondition_Logic, UQD_QuestStartCondition)

  TArray<TObjectPtr<UQD_QuestStartCondition>> Conditions;

 protected:
  // "<Head>" then, per usable child, a line of this condition's "----" prefix and the child's
  // own description.
  FText DescribeConditions(UWorld* World, const FString& Head) const;
};

class UQD_QuestStartCondition_And : public UQD_QuestStartCondition_Logic {
  QD_CLASS(UQD_QuestStartCondition_And, UQD_QuestStartCondition_Logic)

  bool IsConditionMet(UWorld* World) const override;
  FText GetDebugConditionContext(UWorld* World) const override { return DescribeConditions(World, "AND: "); }
};

class UQD_QuestStartCondition_Or : public UQD_QuestStartCondition_Logic {
  QD_CLASS(UQD_QuestStartCondition_Or, UQD_QuestStartCondition_Logic)

  bool IsConditionMet(UWorld* World) const override;
  FText GetDebugConditionContext(UWorld* World) const override { return DescribeConditions(World, "OR: "); }
};

class UQD_QuestStartCondition_CompletedQuest : public UQD_QuestStartCondition {
  QD_CLASS(UQD_QuestStartCondition_CompletedQuest, UQD_QuestStartCondition)

  bool IsConditionMet(UWorld* World) const override;
  FText GetDebugConditionContext(UWorld* World) const override;

  FGameplayTag QuestTag;
};

// The payload of "Triggers.FinishedQuest".
struct FQD_QuestTrigger_FinishedQuest : public FQD_CallbackSubsystemPayloadType {
  QD_STRUCT_DERIVED(FQD_QuestTrigger_FinishedQuest, FQD_CallbackSubsystemPayloadType)

  FGameplayTag QuestTag;
};

// Starts the quest that holds it once the quest QuestTag completes.
class UQD_QuestStartTrigger_FinishedQuest : public UQD_CallbackObjectTriggerBase {
  QD_CLASS(UQD_QuestStartTrigger_FinishedQuest, UQD_CallbackObjectTriggerBase)

  bool ProcessTrigger(UWorld* World, const FInstancedStruct& Payload) override;
  FText DescribeCallback(UWorld* World) const override;
  const UScriptStruct* GetPayloadType() const override;
  FGameplayTag GetPayloadCategory() const override { return TAG_Triggers_FinishedQuest; }

  FGameplayTag QuestTag;
};
