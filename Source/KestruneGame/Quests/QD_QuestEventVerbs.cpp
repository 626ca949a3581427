/*
 * Implements an objective that counts progress events and a trigger that starts a quest on one.
 * Both filter payloads by subject through the same helper. The verb keeps its count in its aux
 * state, created by K2_SetupAuxState, and each matching event reads it, raises it and writes it
 * back; the same structure is what gets replicated and shown as text.
 */
#include "KestruneGame/Quests/QD_QuestEventVerbs.h"

#include <algorithm>

#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_QuestCountState, KestruneGame) {
  QD_PROPERTY(R, Count, CPF_SaveGame | CPF_BlueprintVisible);
  QD_PROPERTY(R, Required, CPF_SaveGame | CPF_BlueprintVisible);
}

QD_IMPLEMENT_CLASS(UQD_QuestVerb_CountEvents, KestruneGame) {
  QD_PROPERTY(R, Category, CPF_Edit);
  QD_PROPERTY(R, Subject, CPF_Edit);
  QD_PROPERTY(R, RequiredCount, CPF_Edit);
  QD_PROPERTY(R, Title, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UQD_QuestStartTrigger_Event, KestruneGame) {
  QD_PROPERTY(R, Category, CPF_Edit);
  QD_PROPERTY(R, Subject, CPF_Edit);
}

namespace {
// A payload of another type arrives as null and never matches; an empty Subject accepts any event.
bool Matches(const FGameplayTag& Subject, const FQD_QuestProgressPayload* Event) {
  return Event && (!Subject.IsValid() || Event->Subject == Subject);
}
}  // namespace

// Returns true once the objective is complete. With Count 4, Required 5 and an Amount of 3, the
// sum 7 is capped to 5 and the result is true. Zero or negative amounts are ignored, so the count
// cannot fall.
bool UQD_QuestVerb_CountEvents::K2_ProcessTrigger(UWorld* WorldContext, const FInstancedStruct& Payload) {
  const auto* Event = Payload.GetPtr<FQD_QuestProgressPayload>();
  if (!Matches(Subject, Event) || Event->Amount <= 0) return false;
  FInstancedStruct Aux = K2_GetAuxState(WorldContext);
  auto* State = Aux.GetMutablePtr<FQD_QuestCountState>();
  if (!State) return false;
  // Saturating: amounts come from gameplay code and saves.
  State->Count = static_cast<int32>(std::min<int64>(int64(State->Count) + Event->Amount, State->Required));
  // Aux is a local value, so the new count has to be stored explicitly.
  K2_SetAuxState(WorldContext, Aux);
  return State->Count >= State->Required;
}

FText UQD_QuestVerb_CountEvents::K2_GetVerbState(UWorld* WorldContext, const FInstancedStruct& RepresentationState) const {
  const auto* State = RepresentationState.GetPtr<FQD_QuestCountState>();
  // With no state, as for an objective that is not active, the text starts at zero, for example
  // "0/5".
  const int32 Count = State ? State->Count : 0;
  return FText::FromString(FString::Printf("%d/%d", Count, std::max(1, RequiredCount)));
}

FInstancedStruct UQD_QuestVerb_CountEvents::K2_GetToReplicateVerbRepresentationState(UWorld* WorldContext) const {
  FInstancedStruct Aux = K2_GetAuxState(WorldContext);
  // Before any count is stored, a fresh zero count is replicated instead.
  if (Aux.GetPtr<FQD_QuestCountState>()) return Aux;
  return FInstancedStruct::Make(FQD_QuestCountState{0, std::max(1, RequiredCount)});
}

FInstancedStruct UQD_QuestVerb_CountEvents::K2_SetupAuxState(UWorld* WorldContext) {
  // At least one event is required even if RequiredCount is zero or negative.
  return FInstancedStruct::Make(FQD_QuestCountState{0, std::max(1, RequiredCount)});
}

bool UQD_QuestStartTrigger_Event::ProcessTrigger(UWorld* World, const FInstancedStruct& Payload) {
  return Matches(Subject, Payload.GetPtr<FQD_QuestProgressPayload>());
}

FText UQD_QuestStartTrigger_Event::DescribeCallback(UWorld* World) const {
  return FText::FromString(FString::Printf("Event: %s %s", *Category.ToString(), *Subject.ToString()));
}
