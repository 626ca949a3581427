/*
 * Carries an ability through its checks, activation and end, and registers its types for
 * reflection. CanActivateAbility only tests; PreActivate records the handle, actor info and
 * activation info, then applies the ability's tags and blocks; EndAbility takes them off again,
 * ends the tasks and tells the other machine and the component. CancelAbility goes through
 * EndAbility too, so cleanup lives in one place. The recorded handle and actor info are what the
 * parameterless getters use to find the component and the spec, so those getters have fallbacks
 * for when either is missing.
 */
#include "Abilities/GameplayAbility.h"

#include "Abilities/AbilitySystemComponent.h"
#include "Abilities/AbilityTask.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"

// The names and numbers in these enum blocks are written by hand, so a change to an enum has to be
// repeated here.
QD_IMPLEMENT_ENUM(EGameplayAbilityInstancingPolicy, GameplayAbilities) {
  E.Value("NonInstanced", 0);
  E.Value("InstancedPerActor", 1);
  E.Value("InstancedPerExecution", 2);
}
QD_IMPLEMENT_ENUM(EGameplayAbilityNetExecutionPolicy, GameplayAbilities) {
  E.Value("LocalPredicted", 0);
  E.Value("LocalOnly", 1);
  E.Value("ServerInitiated", 2);
  E.Value("ServerOnly", 3);
}
QD_IMPLEMENT_ENUM(EGameplayAbilityReplicationPolicy, GameplayAbilities) {
  E.Value("ReplicateNo", 0);
  E.Value("ReplicateYes", 1);
}
QD_IMPLEMENT_ENUM(EGameplayAbilityTriggerSource, GameplayAbilities) {
  E.Value("GameplayEvent", 0);
  E.Value("OwnedTagAdded", 1);
  E.Value("OwnedTagPresent", 2);
}
QD_IMPLEMENT_STRUCT(FGameplayAbilitySpecHandle, GameplayAbilities) {
  QD_PROPERTY(R, Handle);
}
QD_IMPLEMENT_STRUCT(FAbilityTriggerData, GameplayAbilities) {
  QD_PROPERTY(R, TriggerTag, CPF_Edit);
  QD_PROPERTY(R, TriggerSource, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FGameplayEventData, GameplayAbilities) {
  QD_PROPERTY(R, EventTag);
  QD_PROPERTY(R, Instigator);
  QD_PROPERTY(R, Target);
  QD_PROPERTY(R, OptionalObject);
  QD_PROPERTY(R, EventMagnitude);
  QD_PROPERTY(R, InstigatorTags);
  QD_PROPERTY(R, TargetTags);
  QD_PROPERTY(R, TargetData);
}
QD_IMPLEMENT_STRUCT(FGameplayAbilitySpec, GameplayAbilities) {
  QD_PROPERTY(R, Handle);
  QD_PROPERTY(R, Ability);
  QD_PROPERTY(R, Level);
  QD_PROPERTY(R, InputID);
  QD_PROPERTY(R, DynamicAbilityTags);
}
QD_IMPLEMENT_CLASS(UGameplayAbility, GameplayAbilities) {
  QD_PROPERTY(R, InstancingPolicy, CPF_Edit);
  QD_PROPERTY(R, NetExecutionPolicy, CPF_Edit);
  QD_PROPERTY(R, ReplicationPolicy, CPF_Edit);
  QD_PROPERTY(R, AbilityTriggers, CPF_Edit);
  QD_PROPERTY(R, AbilityTags, CPF_Edit);
  QD_PROPERTY(R, CancelAbilitiesWithTag, CPF_Edit);
  QD_PROPERTY(R, BlockAbilitiesWithTag, CPF_Edit);
  QD_PROPERTY(R, ActivationOwnedTags, CPF_Edit);
  QD_PROPERTY(R, ActivationRequiredTags, CPF_Edit);
  QD_PROPERTY(R, ActivationBlockedTags, CPF_Edit);
  QD_PROPERTY(R, SourceRequiredTags, CPF_Edit);
  QD_PROPERTY(R, SourceBlockedTags, CPF_Edit);
  QD_PROPERTY(R, TargetRequiredTags, CPF_Edit);
  QD_PROPERTY(R, TargetBlockedTags, CPF_Edit);
}

// Ability is a class, so this returns its shared default object, which is not an instance made for
// this spec.
UGameplayAbility* FGameplayAbilitySpec::GetAbilityDefaults() const {
  return Ability ? Cast<UGameplayAbility>(Ability->GetDefaultObject()) : nullptr;
}

UGameplayAbility* FGameplayAbilitySpec::GetPrimaryInstance() const {
  const UGameplayAbility* Defaults = GetAbilityDefaults();
  // Only the per-actor policy has one lasting instance to name; for the other policies the answer
  // is null even if instances exist.
  if (!Defaults || Defaults->GetInstancingPolicy() != EGameplayAbilityInstancingPolicy::InstancedPerActor) return nullptr;
  // Replicated instances are searched first, so one of those wins if both lists hold a valid
  // instance.
  for (const auto* List : {&ReplicatedInstances, &NonReplicatedInstances}) {
    for (const TObjectPtr<UGameplayAbility>& Instance : *List) {
      if (IsValid(Instance.Get())) return Instance.Get();
    }
  }
  return nullptr;
}

TArray<UGameplayAbility*> FGameplayAbilitySpec::GetAbilityInstances() const {
  TArray<UGameplayAbility*> Result;
  for (const auto* List : {&ReplicatedInstances, &NonReplicatedInstances}) {
    for (const TObjectPtr<UGameplayAbility>& Instance : *List) {
      if (IsValid(Instance.Get())) Result.push_back(Instance.Get());
    }
  }
  return Result;
}

// Changes nothing on the ability, so it can be asked without activating. The tests run in order
// and the first failure ends them, which leaves the cost check for last. Blocked tags need one
// match to refuse, required tags must all be present: with two required tags and one held,
// activation is refused.
bool UGameplayAbility::CanActivateAbility(const FGameplayAbilitySpecHandle& Handle,
                                          const FGameplayAbilityActorInfo& ActorInfo,
                                          const FGameplayTagContainer* SourceTags, const FGameplayTagContainer* TargetTags,
                                          FGameplayTagContainer* OptionalRelevantTags) const {
  const UAbilitySystemComponent* ASC = ActorInfo.AbilitySystemComponent.Get();
  if (!IsValid(ASC) || !ActorInfo.AvatarActor.IsValid()) return false;
  if (ASC->AreAbilityTagsBlocked(AbilityTags)) return false;
  if (!ActivationBlockedTags.IsEmpty() && ASC->HasAnyMatchingGameplayTags(ActivationBlockedTags)) return false;
  if (!ActivationRequiredTags.IsEmpty() && !ASC->HasAllMatchingGameplayTags(ActivationRequiredTags)) return false;
  // A null container means the caller has no source to test, so the source rules are skipped, not
  // failed. The target tags below work the same way.
  if (SourceTags) {
    if (!SourceBlockedTags.IsEmpty() && SourceTags->HasAny(SourceBlockedTags)) return false;
    if (!SourceRequiredTags.IsEmpty() && !SourceTags->HasAll(SourceRequiredTags)) return false;
  }
  if (TargetTags) {
    if (!TargetBlockedTags.IsEmpty() && TargetTags->HasAny(TargetBlockedTags)) return false;
    if (!TargetRequiredTags.IsEmpty() && !TargetTags->HasAll(TargetRequiredTags)) return false;
  }
  return CheckCost(Handle, ActorInfo, OptionalRelevantTags);
}

bool UGameplayAbility::CommitAbility(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                                     const FGameplayAbilityActivationInfo& ActivationInfo) {
  // Checked again because resources may have changed between CanActivateAbility and the commit. On
  // failure nothing is applied or broadcast, and the ability is not ended here: the caller must
  // act on the false result.
  if (!CheckCost(Handle, ActorInfo, nullptr)) return false;
  ApplyCost(Handle, ActorInfo, ActivationInfo);
  if (UAbilitySystemComponent* ASC = ActorInfo.AbilitySystemComponent.Get()) ASC->AbilityCommittedCallbacks.Broadcast(this);
  return true;
}

void UGameplayAbility::PreActivate(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                                   const FGameplayAbilityActivationInfo& ActivationInfo) {
  // The state is recorded before the tags are applied, because applying them can cancel other
  // abilities, and code that runs then may already query this one.
  CurrentSpecHandle = Handle;
  CurrentActorInfo = ActorInfo;
  CurrentActivationInfo = ActivationInfo;
  bIsActive = true;
  UAbilitySystemComponent* ASC = ActorInfo.AbilitySystemComponent.Get();
  if (!ASC) return;
  ASC->AddLooseGameplayTags(ActivationOwnedTags);
  // Passing this identifies the ability making the request. Both flags are true here to start
  // blocking and to cancel; EndAbility repeats the call with both false.
  ASC->ApplyAbilityBlockAndCancelTags(AbilityTags, this, true, BlockAbilitiesWithTag, true, CancelAbilitiesWithTag);
}

// The base version neither commits the cost nor ends the ability, so an override that needs either
// has to call CommitAbility or EndAbility itself.
void UGameplayAbility::ActivateAbility(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                                       const FGameplayAbilityActivationInfo& ActivationInfo,
                                       const FGameplayEventData* TriggerEventData) {
  (void)Handle;
  (void)ActorInfo;
  (void)ActivationInfo;
  (void)TriggerEventData;
}

bool UGameplayAbility::IsEndAbilityValid(const FGameplayAbilitySpecHandle& Handle,
                                         const FGameplayAbilityActorInfo& ActorInfo) const {
  // Makes a second EndAbility on an instance do nothing, so tags are not removed twice. A
  // non-instanced ability has no such flag of its own and relies on the spec lookup below.
  if (IsInstantiated() && !bIsActive) return false;
  const UAbilitySystemComponent* ASC = ActorInfo.AbilitySystemComponent.Get();
  // The spec must still be in the component's list. Were it removed before the ability ended,
  // EndAbility would return early and leave the activation tags in place.
  return ASC && ASC->FindAbilitySpecFromHandle(Handle) != nullptr;
}

void UGameplayAbility::EndAbility(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                                  const FGameplayAbilityActivationInfo& ActivationInfo, bool bReplicateEndAbility,
                                  bool bWasCancelled) {
  if (!IsEndAbilityValid(Handle, ActorInfo)) return;
  // Tasks end first: their OnDestroy may still look at the activation.
  const TArray<TObjectPtr<UAbilityTask>> Tasks = ActiveTasks;
  // Walks a copy because ending a task leads to RemoveActiveTask, which erases from ActiveTasks
  // during the loop. A task may also end others, hence the IsFinished test.
  for (const TObjectPtr<UAbilityTask>& Task : Tasks) {
    if (UAbilityTask* Raw = Task.Get(); IsValid(Raw) && !Raw->IsFinished()) Raw->EndTask();
  }
  ActiveTasks.clear();
  // Cleared only after the tasks have ended, yet before the broadcast below, so a listener that
  // calls EndAbility on an instance again is turned away.
  bIsActive = false;
  UAbilitySystemComponent* ASC = ActorInfo.AbilitySystemComponent.Get();
  if (ASC) {
    // Must mirror PreActivate: the same containers are used, so changing ActivationOwnedTags or
    // BlockAbilitiesWithTag during an activation would leave the two calls out of balance.
    ASC->RemoveLooseGameplayTags(ActivationOwnedTags);
    ASC->ApplyAbilityBlockAndCancelTags(AbilityTags, this, false, BlockAbilitiesWithTag, false, CancelAbilitiesWithTag);
  }
  OnGameplayAbilityEnded.Broadcast(this);
  if (!ASC) return;
  // LocalOnly and ServerOnly abilities run on one side, and a standalone game has no other side,
  // so there is nobody to tell.
  if (bReplicateEndAbility && NetExecutionPolicy != EGameplayAbilityNetExecutionPolicy::LocalOnly &&
      NetExecutionPolicy != EGameplayAbilityNetExecutionPolicy::ServerOnly && ASC->GetNetMode() != NM_Standalone) {
    const FPredictionKey Key = ActivationInfo.GetActivationPredictionKey();
    if (ASC->IsOwnerActorAuthoritative()) {
      // With authority, only a remote owner needs the message. For example, a server cancelling a
      // remote player's ability sends ClientCancelAbility, while a host ending its own sends
      // nothing. A client ending normally takes the last branch and sends ServerEndAbility.
      if (!ActorInfo.IsLocallyControlled()) {
        if (bWasCancelled) {
          ASC->ClientCancelAbility(Handle, Key);
        } else {
          ASC->ClientEndAbility(Handle, Key);
        }
      }
    } else if (bWasCancelled) {
      ASC->ServerCancelAbility(Handle, Key);
    } else {
      ASC->ServerEndAbility(Handle, Key);
    }
  }
  // Comes last, so the component hears of the end once tasks, tags and messages are done.
  ASC->NotifyAbilityEnded(Handle, this, bWasCancelled);
}

void UGameplayAbility::CancelAbility(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                                     const FGameplayAbilityActivationInfo& ActivationInfo, bool bReplicateCancelAbility) {
  // An ability that refuses cancellation stays active, so callers cannot assume it has ended when
  // this returns.
  if (!CanBeCanceled()) return;
  EndAbility(Handle, ActorInfo, ActivationInfo, bReplicateCancelAbility, true);
}

void UGameplayAbility::OnGiveAbility(const FGameplayAbilityActorInfo* ActorInfo, const FGameplayAbilitySpec& Spec) {
  // Gives an instance its handle and actor info at grant time, so the spec and component getters
  // work before the first activation. The info is copied, so later changes to the source do not
  // show here.
  if (IsInstantiated()) {
    CurrentSpecHandle = Spec.Handle;
    if (ActorInfo) CurrentActorInfo = *ActorInfo;
  }
}

bool UGameplayAbility::IsActive() const {
  if (IsInstantiated()) return bIsActive;
  // A non-instanced ability has no active flag of its own to trust, so the answer comes from the
  // spec that the current handle finds.
  const FGameplayAbilitySpec* Spec = GetCurrentAbilitySpec();
  return Spec && Spec->IsActive();
}

// The spec is looked up on each call. Do not keep the pointer across code that gives or clears
// abilities, since that can move the list it points into.
FGameplayAbilitySpec* UGameplayAbility::GetCurrentAbilitySpec() const {
  UAbilitySystemComponent* ASC = CurrentActorInfo.AbilitySystemComponent.Get();
  return ASC ? ASC->FindAbilitySpecFromHandle(CurrentSpecHandle) : nullptr;
}

UAbilitySystemComponent* UGameplayAbility::GetAbilitySystemComponentFromActorInfo() const {
  UAbilitySystemComponent* ASC = CurrentActorInfo.AbilitySystemComponent.Get();
  return IsValid(ASC) ? ASC : nullptr;
}

UObject* UGameplayAbility::GetCurrentSourceObject() const {
  const FGameplayAbilitySpec* Spec = GetCurrentAbilitySpec();
  return Spec ? Spec->SourceObject.Get() : nullptr;
}

int32 UGameplayAbility::GetAbilityLevel() const {
  const FGameplayAbilitySpec* Spec = GetCurrentAbilitySpec();
  // Falls back to level 1, not 0, when no spec is found.
  return Spec ? Spec->Level : 1;
}

void UGameplayAbility::K2_EndAbility() {
  // Replicates the end and marks it as not cancelled, using the values PreActivate recorded.
  EndAbility(CurrentSpecHandle, CurrentActorInfo, CurrentActivationInfo, true, false);
}

void UGameplayAbility::K2_CancelAbility() {
  CancelAbility(CurrentSpecHandle, CurrentActorInfo, CurrentActivationInfo, true);
}

void UGameplayAbility::AddActiveTask(UAbilityTask* Task) {
  // Adding the same task twice keeps a single entry.
  if (IsValid(Task)) AddUnique(ActiveTasks, TObjectPtr<UAbilityTask>(Task));
}

void UGameplayAbility::RemoveActiveTask(UAbilityTask* Task) {
  std::erase_if(ActiveTasks, [Task](const TObjectPtr<UAbilityTask>& Each) { return Each.Get() == Task; });
}

// ActiveTasks is not among the registered properties, so its tasks are reported to the collector
// by hand. Tasks point back at the ability only weakly, which makes this list what keeps a running
// task referenced from here.
void UGameplayAbility::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  for (TObjectPtr<UAbilityTask>& Task : ActiveTasks) Collector.AddReferencedObject(Task);
}
