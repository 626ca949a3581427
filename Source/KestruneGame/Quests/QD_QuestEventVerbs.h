#pragma once
// The data-driven verb and trigger the default world's quests are written with: both listen for
// progress events (a player gathered, crafted or found something) on one callback category. The
// verb counts matching events until a required number; the trigger starts a quest on the first.

#include "Core/CoreMinimal.h"
#include "KestruneGame/Core/QD_ProgressEvents.h"
#include "KestruneGame/Quests/QD_QuestVerbs.h"

// How far an event-counting objective is: its aux state, and what it shows every machine.
struct FQD_QuestCountState {
  QD_STRUCT(FQD_QuestCountState)

  int32 Count = 0;
  int32 Required = 1;

  bool operator==(const FQD_QuestCountState& Other) const = default;
};

class UQD_QuestVerb_CountEvents : public UQD_QuestVerbAngelscriptBase {
  QD_CLASS(UQD_QuestVerb_CountEvents, UQD_QuestVerbAngelscriptBase)

  bool K2_ProcessTrigger(UWorld* WorldContext, const FInstancedStruct& Payload) override;
  FText K2_GetVerbState(UWorld* WorldContext, const FInstancedStruct& RepresentationState) const override;
  FInstancedStruct K2_GetToReplicateVerbRepresentationState(UWorld* WorldContext) const override;
  FText K2_GetVerbEditorTitle() const override { return Title; }
  FInstancedStruct K2_SetupAuxState(UWorld* WorldContext) override;
  const UScriptStruct* K2_GetPayloadType() const override { return FQD_QuestProgressPayload::StaticStruct(); }
  FGameplayTag K2_GetPayloadCategory() const override { return Category; }

  FGameplayTag Category;
  // Only events about this subject count; every event of the category when empty.
  FGameplayTag Subject;
  int32 RequiredCount = 1;
  FText Title;
};

class UQD_QuestStartTrigger_Event : public UQD_CallbackObjectTriggerBase {
  QD_CLASS(UQD_QuestStartTrigger_Event, UQD_CallbackObjectTriggerBase)

  bool ProcessTrigger(UWorld* World, const FInstancedStruct& Payload) override;
  FText DescribeCallback(UWorld* World) const override;
  const UScriptStruct* GetPayloadType() const override { return FQD_QuestProgressPayload::StaticStruct(); }
  FGameplayTag GetPayloadCategory() const override { return Category; }

  FGameplayTag Category;
  FGameplayTag Subject;
};
