/*
 * Throttles script ticks and guards the sending of events. EnterState caches the owner's
 * state-tree component, which the send functions need later; Tick counts the interval down and
 * calls the base tick only when it has run out. An event that can't be sent is dropped with a
 * warning.
 */
#include "KestruneGame/AISystem/StateTree/Tasks/QD_StateTreeTaskBlueprintBase.h"

#include "Object/Reflection.h"
#include "World/Actor.h"

QD_IMPLEMENT_STRUCT(FIntervalCountdown, KestruneGame) {
  QD_PROPERTY(R, Interval, CPF_Edit);
  QD_PROPERTY(R, TimeLeft, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UQD_StateTreeTaskBlueprintBase, KestruneGame) {
  QD_PROPERTY(R, TickInterval, CPF_Edit);
  QD_FUNCTION(R, SendEventWithTag_Safe, FUNC_BlueprintCallable, {"EventTag"});
}

EStateTreeRunStatus UQD_StateTreeTaskBlueprintBase::EnterState(FStateTreeExecutionContext& Context,
                                                               const FStateTreeTransitionResult& Transition) {
  // Only an actor owner has components to search; with another owner the cache is left as it was.
  if (auto* Owner = Cast<AActor>(Context.GetOwner())) CachedStateTreeComponent = Owner->FindComponentByClass<UStateTreeComponent>();
  return Super::EnterState(Context, Transition);
}

EStateTreeRunStatus UQD_StateTreeTaskBlueprintBase::Tick(FStateTreeExecutionContext& Context, float DeltaTime) {
  TickInterval.TimeLeft -= DeltaTime;
  // Between runs the status of the last run is repeated, so a skipped frame doesn't change the
  // state.
  if (TickInterval.TimeLeft > 0.f) return RunStatus;
  // Zero or below, the overshoot is added to the reported time. With an interval of 1, 0.2 left
  // and a frame of 0.25, the rest is -0.05 and the script is told 1.05.
  const float Remainder = TickInterval.TimeLeft;
  TickInterval.TimeLeft = TickInterval.Interval;
  // The first run reports the whole interval plus the frame (time left starts at 0): kept so.
  const float Elapsed = TickInterval.Interval > 0.f ? TickInterval.Interval - Remainder : DeltaTime;
  return Super::Tick(Context, Elapsed);
}

void UQD_StateTreeTaskBlueprintBase::SendEvent_Safe(const FStateTreeEvent& Event) {
  const char* Where = "UQD_StateTreeTaskBlueprintBase::SendEvent_Safe";
  if (!Event.Tag.IsValid()) {
    UE_LOG(LogStateTree, Warning, "%s: sending the event in the task %s failed since the EventTag was invalid", Where,
           GetName().c_str());
    return;
  }
  UStateTreeComponent* Component = CachedStateTreeComponent.Get();
  if (!Component) {
    UE_LOG(LogStateTree, Warning,
           "%s: sending the event in the task %s failed since the fetching of the StateTreeComponent failed", Where,
           GetName().c_str());
    return;
  }
  Component->SendStateTreeEvent(Event);
}

void UQD_StateTreeTaskBlueprintBase::SendEventWithTag_Safe(const FGameplayTag EventTag) {
  FStateTreeEvent Event;
  Event.Tag = EventTag;
  SendEvent_Safe(Event);
}
