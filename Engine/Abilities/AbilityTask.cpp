/*
 * Ties a task to the ability that owns it and to that ability's component, from creation to
 * destruction. InitAbilityTask links the three, Activate adds a ticking task to the component's
 * list, and OnDestroy undoes both links. The input tasks bind OnEvent to a component delegate
 * chosen by event type, spec handle and activation prediction key. OnEvent then unbinds, passes on
 * or consumes the event, broadcasts the elapsed time and ends the task. The release task runs the
 * same code and differs only in the event type it returns.
 */
#include "Abilities/AbilityTask.h"

#include "Abilities/AbilitySystemComponent.h"
#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UAbilityTask, GameplayAbilities) {}
QD_IMPLEMENT_CLASS(UAbilityTask_WaitInputPress, GameplayAbilities) {}
QD_IMPLEMENT_CLASS(UAbilityTask_WaitInputRelease, GameplayAbilities) {}

void UAbilityTask::InitAbilityTask(UGameplayAbility* OwningAbility) {
  Ability = OwningAbility;
  // With an invalid ability the task stays without a component and is not registered, so Activate
  // finds nothing to bind to.
  if (!IsValid(OwningAbility)) return;
  AbilitySystemComponent = OwningAbility->GetAbilitySystemComponentFromActorInfo();
  InitTask(OwningAbility, FGameplayTasks::DefaultPriority);
  // From here the ability holds a reference to the task, and EndAbility can find it and end it.
  OwningAbility->AddActiveTask(this);
}

void UAbilityTask::Activate() {
  // Set bTickingTask before activation and leave it alone afterwards: OnDestroy tests it again to
  // decide whether to leave the tick list.
  if (bTickingTask) {
    if (UAbilitySystemComponent* ASC = AbilitySystemComponent.Get()) ASC->AddTickingTask(this);
  }
}

void UAbilityTask::OnDestroy(bool bInOwnerFinished) {
  if (UAbilitySystemComponent* ASC = AbilitySystemComponent.Get(); bTickingTask && ASC) ASC->RemoveTickingTask(this);
  if (UGameplayAbility* Owner = Ability.Get()) Owner->RemoveActiveTask(this);
  Super::OnDestroy(bInOwnerFinished);
}

bool UAbilityTask::ShouldBroadcastAbilityTaskDelegates() const {
  const UGameplayAbility* Owner = Ability.Get();
  return IsValid(Owner) && Owner->IsActive();
}

bool UAbilityTask::IsPredictingClient() const {
  const UGameplayAbility* Owner = Ability.Get();
  // The owning client, which runs the activation ahead of (or beside) the server.
  return Owner && Owner->GetCurrentActorInfo()->IsLocallyControlled() && !Owner->GetCurrentActorInfo()->IsNetAuthority();
}

// On a listen server the host's own ability has authority and local control, so both this and
// IsPredictingClient return false.
bool UAbilityTask::IsForRemoteClient() const {
  const UGameplayAbility* Owner = Ability.Get();
  return Owner && Owner->GetCurrentActorInfo()->IsNetAuthority() && !Owner->GetCurrentActorInfo()->IsLocallyControlled();
}

bool UAbilityTask::IsLocallyControlled() const {
  const UGameplayAbility* Owner = Ability.Get();
  return Owner && Owner->GetCurrentActorInfo()->IsLocallyControlled();
}

FGameplayAbilitySpecHandle UAbilityTask::GetAbilitySpecHandle() const {
  const UGameplayAbility* Owner = Ability.Get();
  return Owner ? Owner->GetCurrentAbilitySpecHandle() : FGameplayAbilitySpecHandle();
}

FPredictionKey UAbilityTask::GetActivationPredictionKey() const {
  const UGameplayAbility* Owner = Ability.Get();
  return Owner ? Owner->GetCurrentActivationInfo().GetActivationPredictionKey() : FPredictionKey();
}

// ---- Waiting for input ----

UAbilityTask_WaitInputPress* UAbilityTask_WaitInputPress::WaitInputPress(UGameplayAbility* OwningAbility,
                                                                         bool bTestAlreadyPressed) {
  auto* Task = NewAbilityTask<UAbilityTask_WaitInputPress>(OwningAbility);
  Task->bTestInitialState = bTestAlreadyPressed;
  return Task;
}

UAbilityTask_WaitInputRelease* UAbilityTask_WaitInputRelease::WaitInputRelease(UGameplayAbility* OwningAbility,
                                                                               bool bTestAlreadyReleased) {
  auto* Task = NewAbilityTask<UAbilityTask_WaitInputRelease>(OwningAbility);
  Task->bTestInitialState = bTestAlreadyReleased;
  return Task;
}

void UAbilityTask_WaitInputPress::Activate() {
  Super::Activate();
  const UWorld* World = GetWorld();
  // Taken before the initial test, so a task that fires at once reports about zero seconds.
  StartTime = World ? World->GetTimeSeconds() : 0.0;
  UAbilitySystemComponent* ASC = AbilitySystemComponent.Get();
  if (!ASC || !Ability.IsValid()) return;
  if (bTestInitialState && IsLocallyControlled()) {
    const FGameplayAbilitySpec* Spec = Ability->GetCurrentAbilitySpec();
    const bool bPressed = Spec && Spec->InputPressed;
    // Both sides must agree: a press task (right side true) fires if the input is held, a release
    // task (right side false) if it is not. A missing spec counts as not pressed.
    if (bPressed == (GetEventType() == EAbilityGenericReplicatedEvent::InputPressed)) {
      OnEvent();
      return;
    }
  }
  // Bind before the stored event is replayed below, or the replay would not reach this task.
  DelegateHandle = ASC->AbilityReplicatedEventDelegate(GetEventType(), GetAbilitySpecHandle(), GetActivationPredictionKey())
                       .AddUObject(this, &UAbilityTask_WaitInputPress::OnEvent);
  // On the server the client's event may have come before the task started.
  if (IsForRemoteClient()) ASC->CallReplicatedEventDelegateIfSet(GetEventType(), GetAbilitySpecHandle(), GetActivationPredictionKey());
}

void UAbilityTask_WaitInputPress::OnEvent() {
  UAbilitySystemComponent* ASC = AbilitySystemComponent.Get();
  if (!ASC || !Ability.IsValid() || IsFinished()) return;
  const FGameplayAbilitySpecHandle Handle = GetAbilitySpecHandle();
  const FPredictionKey Key = GetActivationPredictionKey();
  // Unbinding before the broadcast keeps a further event from entering here again. Clearing the
  // handle tells OnDestroy that nothing is left to remove.
  ASC->AbilityReplicatedEventDelegate(GetEventType(), Handle, Key).Remove(DelegateHandle);
  DelegateHandle = FDelegateHandle();
  {
    // The window stays open through the broadcast, so what listeners do runs under the same
    // prediction key that is sent to the server.
    FScopedPredictionWindow Window(ASC, IsPredictingClient());
    if (IsPredictingClient()) {
      ASC->ServerSetReplicatedEvent(static_cast<uint8>(GetEventType()), Handle, Key, ASC->ScopedPredictionKey);
    } else {
      // Uses up the stored event, so a later task with the same handle and key does not fire on
      // it.
      ASC->ConsumeGenericReplicatedEvent(GetEventType(), Handle, Key);
    }
    const UWorld* World = GetWorld();
    // Subtracts as doubles and narrows last: 1201.5 - 1200.25 gives 1.25 seconds.
    const float Elapsed = World ? static_cast<float>(World->GetTimeSeconds() - StartTime) : 0.f;
    if (ShouldBroadcastAbilityTaskDelegates()) OnPress.Broadcast(Elapsed);
  }
  EndTask();
}

void UAbilityTask_WaitInputPress::OnDestroy(bool bInOwnerFinished) {
  if (UAbilitySystemComponent* ASC = AbilitySystemComponent.Get(); ASC && DelegateHandle.IsValid()) {
    ASC->AbilityReplicatedEventDelegate(GetEventType(), GetAbilitySpecHandle(), GetActivationPredictionKey())
        .Remove(DelegateHandle);
  }
  Super::OnDestroy(bInOwnerFinished);
}
