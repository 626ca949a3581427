/*
 * Checks and pays ability costs, moves target data from client to server, finds the input action
 * behind an ability and reaches the inventory item that granted it. Costs run after the base
 * class's own: CheckCost stops at the first failure, while ApplyCost pays each cost that its hit
 * condition lets through. Target data enters through a delegate bound per activation; the bound
 * handle and key are stored so that EndAbility or a rebind can remove exactly that binding. The
 * item is the current source object, and the stack functions and the item cost all go through
 * TryGetAssociatedItem.
 */
#include "KestruneGame/GAS/KestruneGameplayAbility.h"

#include <cmath>

#include "Framework/PlayerController.h"
#include "Framework/Pawn.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "KestruneGame/Inventory/QD_InventoryItemDefinition.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"

// These numbers repeat by hand the order of the enumerators in the header. One inserted in the
// middle there shifts the later values, and the entries here must follow.
QD_IMPLEMENT_ENUM(EKestruneAbilityActivationPolicy, KestruneGame) {
  E.Value("OnInputTriggered", 0);
  E.Value("WhileInputActive", 1);
  E.Value("OnSpawn", 2);
  E.Value("OnGive", 3);
}
QD_IMPLEMENT_CLASS(UQD_AbilityInputAction, KestruneGame) {
  QD_PROPERTY(R, InputTag, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UQD_AbilityCost, KestruneGame) {
  QD_PROPERTY(R, bOnlyApplyCostOnHit, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}
QD_IMPLEMENT_CLASS(UQD_AbilityCost_ItemTagStack, KestruneGame) {
  QD_PROPERTY(R, Quantity, CPF_Edit);
  QD_PROPERTY(R, Tag, CPF_Edit);
  QD_PROPERTY(R, FailureTag, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UKestruneGameplayAbility, KestruneGame) {
  QD_PROPERTY(R, TickInterval, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, AbilityInputAction, CPF_Edit);
  QD_PROPERTY(R, ActivationPolicy, CPF_Edit | CPF_BlueprintVisible);
  // Instanced, so the cost objects are edited in place as part of the ability that lists them.
  QD_PROPERTY(R, AdditionalCosts, CPF_Edit | CPF_InstancedReference);
  QD_PROPERTY(R, ShouldTick, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, ShouldTickWhileInactive, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, DisplayName, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, ShownUITag, CPF_Edit | CPF_BlueprintVisible);
  QD_FUNCTION(R, AddAbilityTrigger, FUNC_BlueprintCallable, {"Tag", "SourceType"});
  QD_FUNCTION(R, HasAbilityTrigger, FUNC_BlueprintCallable, {"Tag", "SourceType"});
  QD_FUNCTION(R, GetCurrentPredictionKey);
  QD_FUNCTION(R, GetIsActive, FUNC_BlueprintCallable);
  QD_FUNCTION(R, GetTickInterval, FUNC_BlueprintCallable);
  QD_FUNCTION(R, BindToEndAbility, FUNC_BlueprintCallable, {"Object", "FunctionName"});
  QD_FUNCTION(R, BindToAbilityTargetDelegate, FUNC_BlueprintCallable);
  QD_FUNCTION(R, FindInputAction, FUNC_BlueprintCallable);
  QD_FUNCTION(R, TryGetAssociatedItem);
  QD_FUNCTION(R, GetStatTagStackCount, FUNC_Native, {"Tag"});
  QD_FUNCTION(R, AddStatTagStack, FUNC_Native, {"Tag", "StackCount"});
  QD_FUNCTION(R, RemoveStatTagStack, FUNC_Native, {"Tag", "StackCount"});
}

namespace {
// Turns down null as well as objects already marked for destruction, so the loops below need one
// test.
bool IsLiveObject(const UObject* Object) { return IsValid(Object); }
}  // namespace

// ---- Costs ----

UQD_AbilityCost_ItemTagStack::UQD_AbilityCost_ItemTagStack() { FailureTag = KestruneGameplayTags::TAG_Ability_ActivateFail_Cost; }

// Reads Quantity at the ability's level, or at level 1 without an ability. A quantity of 2.9 needs
// 2 stacks and one of 0.5 needs none.
int32 UQD_AbilityCost_ItemTagStack::GetNeededStacks(const UKestruneGameplayAbility* Ability) const {
  const float Level = Ability ? static_cast<float>(Ability->GetAbilityLevel()) : 1.f;
  const float Value = Quantity.GetValueAtLevel(Level);
  // Truncation toward zero, as the cost is stated in whole stacks; out-of-range values need none.
  if (!std::isfinite(Value) || Value <= -2147483648.f || Value >= 2147483648.f) return 0;
  // The cast is defined just for values that fit int32, which the range test above ensures. Its
  // upper bound is 2147483648 with >= because a float cannot hold 2147483647 exactly.
  return static_cast<int32>(Value);
}

bool UQD_AbilityCost_ItemTagStack::CheckCost(const UKestruneGameplayAbility* Ability,
                                             const FGameplayAbilitySpecHandle& Handle,
                                             const FGameplayAbilityActorInfo* ActorInfo,
                                             FGameplayTagContainer* OptionalRelevantTags) const {
  (void)Handle;
  (void)ActorInfo;
  const UQD_InventoryItemInstance* Item = Ability ? Ability->TryGetAssociatedItem() : nullptr;
  // Without an item the check fails, even when no stacks are needed. Stack counts are floats: a
  // need of 2 is met by 2.0 but not by 1.9.
  const bool bPasses = Item && Item->GetStatTagStackCount(Tag) >= static_cast<float>(GetNeededStacks(Ability));
  // The tag tells the caller why activation failed; both the container and a valid tag are
  // optional.
  if (!bPasses && OptionalRelevantTags && FailureTag.IsValid()) OptionalRelevantTags->AddTag(FailureTag);
  return bPasses;
}

void UQD_AbilityCost_ItemTagStack::ApplyCost(const UKestruneGameplayAbility* Ability,
                                             const FGameplayAbilitySpecHandle& Handle,
                                             const FGameplayAbilityActorInfo* ActorInfo,
                                             const FGameplayAbilityActivationInfo& ActivationInfo) {
  (void)Handle;
  (void)ActivationInfo;
  // Stacks are removed on the authority alone; elsewhere the call does nothing, so a client does
  // not predict the payment.
  if (!ActorInfo || !ActorInfo->IsNetAuthority() || !Ability) return;
  if (UQD_InventoryItemInstance* Item = Ability->TryGetAssociatedItem()) {
    // The need is worked out again from the level at this moment, not carried over from CheckCost.
    Item->RemoveStatTagStack(Tag, static_cast<float>(GetNeededStacks(Ability)));
  }
}

// The base cost comes first, then AdditionalCosts in list order. The first failure ends the check,
// so costs after it add no failure tags.
bool UKestruneGameplayAbility::CheckCost(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                                         FGameplayTagContainer* OptionalRelevantTags) const {
  if (!Super::CheckCost(Handle, ActorInfo, OptionalRelevantTags)) return false;
  for (const TObjectPtr<UQD_AbilityCost>& Cost : AdditionalCosts) {
    const UQD_AbilityCost* Raw = Cost.Get();
    // Empty or dying entries in the list are passed over and count as paid.
    if (!IsLiveObject(Raw)) continue;
    // bOnlyApplyCostOnHit is not looked at here: a cost due just on a hit must still be affordable
    // before the ability starts.
    if (!Raw->CheckCost(this, Handle, &ActorInfo, OptionalRelevantTags)) return false;
    // Native check and script check must both pass; the script one is not asked once the native
    // one has failed.
    if (!Raw->ReceiveCheckCost(this, Handle, ActorInfo)) return false;
  }
  return true;
}

// Tells whether the target data stored for this activation contains a hit. It is the condition for
// costs with bOnlyApplyCostOnHit; lacking authority, the right component type or data all count as
// a miss.
bool UKestruneGameplayAbility::DidActivationHit(const FGameplayAbilitySpecHandle& Handle,
                                                const FGameplayAbilityActorInfo& ActorInfo,
                                                const FGameplayAbilityActivationInfo& ActivationInfo) const {
  if (!ActorInfo.IsNetAuthority()) return false;
  const auto* ASC = Cast<UKestruneAbilitySystemComponent>(ActorInfo.AbilitySystemComponent.Get());
  if (!ASC) return false;
  // Data is stored per ability and activation key, so hits of another activation do not count
  // here.
  const FGameplayAbilityTargetDataHandle* Data =
      ASC->GetReplicatedTargetData(Handle, ActivationInfo.GetActivationPredictionKey());
  if (!Data) return false;
  for (int32 Index = 0; Index < Data->Num(); ++Index) {
    // One entry with a hit result is enough, even when the others have none.
    if (const FGameplayAbilityTargetData* Entry = Data->Get(Index); Entry && Entry->HasHitResult()) return true;
  }
  return false;
}

void UKestruneGameplayAbility::ApplyCost(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                                         const FGameplayAbilityActivationInfo& ActivationInfo) const {
  Super::ApplyCost(Handle, ActorInfo, ActivationInfo);
  std::optional<bool> bHit;  // decided once per payment
  for (const TObjectPtr<UQD_AbilityCost>& Cost : AdditionalCosts) {
    UQD_AbilityCost* Raw = Cost.Get();
    if (!IsLiveObject(Raw)) continue;
    if (Raw->bOnlyApplyCostOnHit) {
      // Looked up when the first on-hit cost needs it and then reused, so all such costs in one
      // payment share the same answer and abilities without them skip the search.
      if (!bHit) bHit = DidActivationHit(Handle, ActorInfo, ActivationInfo);
      if (!*bHit) continue;
    }
    // The native payment comes first, so the script event sees its result.
    Raw->ApplyCost(this, Handle, &ActorInfo, ActivationInfo);
    Raw->ReceiveApplyCost(this, Handle, ActorInfo);
  }
}

// ---- Give, remove, end ----

void UKestruneGameplayAbility::OnGiveAbility(const FGameplayAbilityActorInfo* ActorInfo, const FGameplayAbilitySpec& Spec) {
  Super::OnGiveAbility(ActorInfo, Spec);
  // The script event takes a reference, so a null ActorInfo is replaced by a default-built one
  // that lives until the call returns.
  ReceiveOnGiveAbility(ActorInfo ? *ActorInfo : FGameplayAbilityActorInfo(), Spec);
}

void UKestruneGameplayAbility::EndAbility(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                                          const FGameplayAbilityActivationInfo& ActivationInfo,
                                          bool bReplicateEndAbility, bool bWasCancelled) {
  // Asked before the base class ends the ability, because ending changes the state this test
  // reads.
  const bool bValid = IsEndAbilityValid(Handle, ActorInfo);
  Super::EndAbility(Handle, ActorInfo, ActivationInfo, bReplicateEndAbility, bWasCancelled);
  // Listeners run after the base class has done its work, and not for an end request that was
  // invalid.
  if (bValid) OnPostGameplayAbilityEnded.Broadcast(this);
  if (UAbilitySystemComponent* ASC = GetAbilitySystemComponentFromActorInfo(); ASC && TargetDataDelegateHandle.IsValid()) {
    // Removal uses the stored handle and key, the pair the delegate was bound under, not the
    // current activation's.
    ASC->AbilityTargetDataSetDelegate(TargetDataBoundHandle, TargetDataBoundKey).Remove(TargetDataDelegateHandle);
    // Clearing the handle makes a second EndAbility skip the removal.
    TargetDataDelegateHandle = FDelegateHandle();
  }
}

// ---- Triggers and tags ----

void UKestruneGameplayAbility::AddAbilityTrigger(FGameplayTag Tag, EGameplayAbilityTriggerSource SourceType) {
  // Duplicates are not filtered; HasAbilityTrigger can be asked first.
  AbilityTriggers.push_back(FAbilityTriggerData{Tag, SourceType});
}

bool UKestruneGameplayAbility::HasAbilityTrigger(FGameplayTag Tag, EGameplayAbilityTriggerSource SourceType) const {
  return std::any_of(AbilityTriggers.begin(), AbilityTriggers.end(), [&](const FAbilityTriggerData& Trigger) {
    // Tag and source must both match, and the tag is compared for equality, so a parent tag does
    // not match its child.
    return Trigger.TriggerTag == Tag && Trigger.TriggerSource == SourceType;
  });
}

std::optional<FGameplayAbilitySpec> UKestruneGameplayAbility::GetAbilitySpec() const {
  // Returns a copy, so changing the result does not change the component's spec.
  if (const FGameplayAbilitySpec* Spec = GetCurrentAbilitySpec()) return *Spec;
  return std::nullopt;
}

// Calls a function by name on Object when the ability ends. The target is held weakly and the
// function is looked up at each broadcast, so a destroyed target or an unknown name makes the call
// a silent no-op. Each call adds another binding, and a repeated one calls the handler twice.
void UKestruneGameplayAbility::BindToEndAbility(UObject* Object, FName FunctionName) {
  if (!IsLiveObject(Object)) return;
  TWeakObjectPtr<UObject> Weak(Object);
  OnGameplayAbilityEnded.AddLambda([Weak, FunctionName](UGameplayAbility* Ability) {
    UObject* Target = Weak.Get();
    if (!IsValid(Target)) return;
    UFunction* Function = Target->FindFunction(FunctionName);
    if (!Function) return;
    // The handler takes the ended ability, or nothing.
    FValueBuffer Parms(Function);
    const auto& Props = Function->GetOwnProperties();
    if (!Props.empty()) {
      UGameplayAbility* Arg = Ability;
      // The source is the address of the pointer, since the property copies a pointer value. If
      // the first property is not an object property, the parameter buffer is left as it was
      // built.
      if (CastField<FObjectProperty>(Props[0])) Props[0]->CopySingleValue(Props[0]->ContainerPtrToValuePtr<void>(Parms.Get()), &Arg);
    }
    Target->ProcessEvent(Function, Parms.Get());
  });
}

// ---- Target data ----

void UKestruneGameplayAbility::BindToAbilityTargetDelegate() {
  UAbilitySystemComponent* ASC = GetAbilitySystemComponentFromActorInfo();
  if (!ASC) return;
  if (TargetDataDelegateHandle.IsValid()) {
    // The old binding must go while the stored pair still names it; the lines below overwrite that
    // pair. Without this, binding twice would deliver the data twice.
    ASC->AbilityTargetDataSetDelegate(TargetDataBoundHandle, TargetDataBoundKey).Remove(TargetDataDelegateHandle);
  }
  TargetDataBoundHandle = GetCurrentAbilitySpecHandle();
  TargetDataBoundKey = GetCurrentActivationInfo().GetActivationPredictionKey();
  // Bound under the pair just stored, which is what EndAbility later uses to unbind.
  TargetDataDelegateHandle = ASC->AbilityTargetDataSetDelegate(TargetDataBoundHandle, TargetDataBoundKey)
                                 .AddUObject(this, &UKestruneGameplayAbility::OnTargetDataReady);
}

// Handles target data from the bound delegate and from SendTargetDataToServer: forwards it to the
// server if needed, consumes the stored copy, then raises the script event.
void UKestruneGameplayAbility::OnTargetDataReady(const FGameplayAbilityTargetDataHandle& InData, FGameplayTag ApplicationTag) {
  UAbilitySystemComponent* ASC = GetAbilitySystemComponentFromActorInfo();
  if (!ASC) return;
  const FGameplayAbilitySpecHandle Handle = GetCurrentAbilitySpecHandle();
  const FPredictionKey Key = GetCurrentActivationInfo().GetActivationPredictionKey();
  // The ability may have been removed while data was on its way. The stored data is dropped and
  // the script event is not raised.
  if (!ASC->FindAbilitySpecFromHandle(Handle)) {
    ASC->ConsumeClientReplicatedTargetData(Handle, Key);
    return;
  }
  // Must open before the send below, which passes the scoped prediction key along so that both
  // sides can match predicted work.
  FScopedPredictionWindow Window(ASC, true);
  // The script event at the end gets this copy, so it keeps its data even if InData refers to the
  // stored entry consumed before it.
  FGameplayAbilityTargetDataHandle Data = InData;
  const FGameplayAbilityActorInfo* Info = GetCurrentActorInfo();
  // True on a client that controls the ability itself. The server does not send, so data that came
  // from a client is not bounced back.
  if (Info->IsLocallyControlled() && !ASC->IsOwnerActorAuthoritative()) {
    ASC->ServerSetReplicatedTargetData(Handle, Key, Data, ApplicationTag, ASC->ScopedPredictionKey);
  }
  ASC->ConsumeClientReplicatedTargetData(Handle, Key);
  ReceiveOnTargetDataReady(Data, ApplicationTag);
}

void UKestruneGameplayAbility::SendTargetDataToServer(const FGameplayAbilityTargetDataHandle& InData,
                                                      const FGameplayTag InEventTag) {
  UAbilitySystemComponent* ASC = GetAbilitySystemComponentFromActorInfo();
  FScopedPredictionWindow Window(ASC, GetCurrentActivationInfo().GetActivationPredictionKey(), true);
  // Enters the delegate's handler directly, so locally made data takes the same path as data that
  // arrives.
  OnTargetDataReady(InData, InEventTag);
}

void UKestruneGameplayAbility::OnControllerChanged_Response(APawn* Pawn, AActor* OldController,
                                                            AActor* NewController) {
  (void)Pawn;
  (void)OldController;
  if (!IsValid(NewController) || !GetCurrentAbilitySpec()) return;
  // Retries abilities meant to start on spawn once a controller exists, since local control can be
  // missing before then. Other policies and remote machines are left alone.
  if (ActivationPolicy != EKestruneAbilityActivationPolicy::OnSpawn || !GetCurrentActorInfo()->IsLocallyControlled()) return;
  if (UAbilitySystemComponent* ASC = GetAbilitySystemComponentFromActorInfo()) {
    ASC->TryActivateAbility(GetCurrentAbilitySpecHandle(), true);
  }
}

// ---- Input ----

UInputAction* UKestruneGameplayAbility::FindInputAction() const {
  TArray<const UKestruneGameplayAbility*> Visited;
  // Starts each search with an empty list, so an earlier search cannot hide an ability.
  return FindInputActionGuarded(Visited);
}

// Searches from the most direct source to the least: the spec's dynamic tags, the input bindings,
// then the trigger tags. The first usable action wins.
UInputAction* UKestruneGameplayAbility::FindInputActionGuarded(TArray<const UKestruneGameplayAbility*>& Visited) const {
  // Abilities may accept each other's trigger tags: each is asked once per search.
  if (std::find(Visited.begin(), Visited.end(), this) != Visited.end()) return nullptr;
  Visited.push_back(this);
  auto* ASC = Cast<UKestruneAbilitySystemComponent>(
      GetAbilitySystemComponentFromActor(GetAvatarActorFromActorInfo()));
  const FGameplayAbilitySpec* Spec = GetCurrentAbilitySpec();
  if (!ASC || !Spec) return nullptr;
  for (const FGameplayTag& Tag : Spec->GetDynamicSpecSourceTags()) {
    if (UInputAction* Action = ASC->FindInputActionFromTag(Tag); IsLiveObject(Action)) return Action;
  }
  for (const auto& [Tag, Bindings] : InputBindings) {
    for (const FInputBinding& Binding : Bindings) {
      // A binding holds its action weakly; one whose action is gone is skipped, and the binding's
      // tag is tried after the list.
      if (UInputAction* Action = Binding.Action.Get()) return Action;
    }
    if (UInputAction* Action = ASC->FindInputActionFromTag(Tag); IsLiveObject(Action)) return Action;
  }
  for (const FAbilityTriggerData& Trigger : AbilityTriggers) {
    // A trigger tag may itself map to an input action. If not, the action of another ability that
    // would react to that tag is used.
    if (UInputAction* Action = ASC->FindInputActionFromTag(Trigger.TriggerTag); IsLiveObject(Action)) return Action;
    for (const FGameplayAbilitySpec& Other : ASC->GetActivatableAbilities()) {
      // The live instance is preferred; the class defaults are asked when there is none.
      UGameplayAbility* Candidate = Other.GetPrimaryInstance();
      if (!Candidate) Candidate = Other.GetAbilityDefaults();
      const auto* Game = Cast<UKestruneGameplayAbility>(Candidate);
      if (!IsLiveObject(Game) || !Game->GetWouldActivateTrigger(Trigger.TriggerTag)) continue;
      // Visited is passed on, so abilities whose triggers lead back to each other end the
      // recursion: if A leads to B and B back to A, A answers null and B goes on with its next
      // candidate.
      if (UInputAction* Action = Game->FindInputActionGuarded(Visited); IsLiveObject(Action)) return Action;
    }
  }
  return nullptr;
}

bool UKestruneGameplayAbility::IsInputBound(const UInputAction* InInputAction) const {
  const auto* Action = Cast<UQD_AbilityInputAction>(InInputAction);
  if (!IsLiveObject(Action)) return false;
  // Bindings are filed under the action's own tag, so no other tag needs searching.
  auto It = InputBindings.find(Action->InputTag);
  if (It == InputBindings.end()) return false;
  return std::any_of(It->second.begin(), It->second.end(),
                     [Action](const FInputBinding& Binding) { return Binding.Action.Get() == Action; });
}

// ---- The associated item ----

UQD_InventoryItemInstance* UKestruneGameplayAbility::TryGetAssociatedItem() const {
  // The source object can be of any class; the cast yields null for one that is not an item
  // instance.
  auto* Item = Cast<UQD_InventoryItemInstance>(GetCurrentSourceObject());
  if (IsLiveObject(Item)) return Item;
  // Each failed lookup logs, so asking for stacks on an ability without an item writes a warning
  // every time.
  UE_LOG(LogKestruneAbilitySystem, Warning,
         "Trying to get associated item from ability %s but source object is not an inventory item instance",
         *GetName());
  return nullptr;
}

float UKestruneGameplayAbility::GetStatTagStackCount(FGameplayTag Tag) const {
  const UQD_InventoryItemInstance* Item = TryGetAssociatedItem();
  // No item reads as zero stacks, the same as an item without the tag.
  return Item ? Item->GetStatTagStackCount(Tag) : 0.f;
}

void UKestruneGameplayAbility::AddStatTagStack(FGameplayTag Tag, float StackCount) {
  if (UQD_InventoryItemInstance* Item = TryGetAssociatedItem()) Item->AddStatTagStack(Tag, StackCount);
}

void UKestruneGameplayAbility::RemoveStatTagStack(FGameplayTag Tag, float StackCount) {
  if (UQD_InventoryItemInstance* Item = TryGetAssociatedItem()) Item->RemoveStatTagStack(Tag, StackCount);
}

void UKestruneGameplayAbility::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // Reports the strong references so the garbage collector keeps these objects. Actions in
  // InputBindings are weak and are not reported, so a binding alone does not keep its action
  // alive.
  Collector.AddReferencedObject(AbilityInputAction);
  for (TObjectPtr<UQD_AbilityCost>& Cost : AdditionalCosts) Collector.AddReferencedObject(Cost);
}
