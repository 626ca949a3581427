/*
 * Implements actions that watch an actor's ability system from outside any ability and broadcast
 * when an attribute or a tag count changes. A static factory creates the action and sets its
 * actor; Activate then roots it, watches the actor and binds a listener on the component. The
 * listeners check that the action may still broadcast and end it otherwise. On EndAction a
 * subclass unbinds its own listener first and then calls the base, which drops the actor bindings
 * and the root. Actor and component are held weakly and may vanish at any time.
 */
#include "Abilities/AbilityAsync.h"

#include "Abilities/AbilitySystemComponent.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/Actor.h"

QD_IMPLEMENT_CLASS(UBlueprintAsyncActionBase, GameplayAbilities) { R.ClassFlags(CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UAbilityAsync, GameplayAbilities) { R.ClassFlags(CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UAbilityAsync_WaitAttributeChanged, GameplayAbilities) {}
QD_IMPLEMENT_CLASS(UAbilityAsync_WaitGameplayTagCountChanged, GameplayAbilities) {}

void UAbilityAsync::Activate() {
  // Keeps AddToRoot to one call per action, to match the one RemoveFromRoot in EndAction.
  if (bEnded || bActive) return;
  bActive = true;
  // Kept alive while it listens; nothing else holds an action started from script.
  AddToRoot();
  WatchActor();
}

void UAbilityAsync::EndAction() {
  if (bEnded) return;
  // Set before the steps below, so a call that comes back in while they run finds the action
  // ended.
  bEnded = true;
  if (AActor* Actor = AbilityActor.Get()) {
    Actor->OnDestroyed.RemoveAll(this);
    Actor->OnEndPlay.RemoveAll(this);
  }
  // An action that ended without being activated was never rooted.
  if (bActive) RemoveFromRoot();
  bActive = false;
  MarkAsGarbage();
}

bool UAbilityAsync::ShouldBroadcastDelegates() const { return !bEnded && IsValid(AbilitySystemComponent.Get()); }

UAbilitySystemComponent* UAbilityAsync::GetAbilitySystemComponent() const { return AbilitySystemComponent.Get(); }
AActor* UAbilityAsync::GetAbilityActor() const { return AbilityActor.Get(); }

void UAbilityAsync::SetAbilityActor(AActor* InActor) {
  AbilityActor = InActor;
  // The component is looked up once, here. Without one, the subclasses end the action as soon as
  // it is activated.
  AbilitySystemComponent = GetAbilitySystemComponentFromActor(InActor);
}

void UAbilityAsync::SetAbilitySystemComponent(UAbilitySystemComponent* InComponent) {
  AbilitySystemComponent = InComponent;
  AbilityActor = InComponent ? InComponent->GetOwner() : nullptr;
}

void UAbilityAsync::WatchActor() {
  if (AActor* Actor = AbilityActor.Get(); Actor && !bEnded) {
    // Either event may come first or alone, so both are bound; the later one finds bEnded set and
    // does nothing.
    Actor->OnDestroyed.AddUniqueDynamic(this, &UAbilityAsync::OnAbilityActorDestroyed);
    Actor->OnEndPlay.AddUniqueDynamic(this, &UAbilityAsync::OnAbilityActorEndPlay);
  }
}

void UAbilityAsync::OnAbilityActorDestroyed(AActor* DestroyedActor) {
  (void)DestroyedActor;
  if (!bEnded) EndAction();
}

void UAbilityAsync::OnAbilityActorEndPlay(AActor* Actor, EEndPlayReason::Type Reason) {
  (void)Actor;
  (void)Reason;
  if (!bEnded) EndAction();
}

// ---- Waiting for an attribute ----

UAbilityAsync_WaitAttributeChanged* UAbilityAsync_WaitAttributeChanged::WaitForAttributeChanged(AActor* TargetActor,
                                                                                               FGameplayAttribute Attribute,
                                                                                               bool OnlyTriggerOnce) {
  auto* Action = NewObject<UAbilityAsync_WaitAttributeChanged>(GetTransientPackage());
  Action->SetAbilityActor(TargetActor);
  Action->Attribute = Attribute;
  Action->OnlyTriggerOnce = OnlyTriggerOnce;
  return Action;
}

void UAbilityAsync_WaitAttributeChanged::Activate() {
  Super::Activate();
  UAbilitySystemComponent* ASC = GetAbilitySystemComponent();
  // The base has rooted the action by now, so a missing component must go through EndAction; a
  // plain return would leave the action rooted.
  if (!ASC || HasEnded()) {
    EndAction();
    return;
  }
  // The handle is kept so that EndAction removes this binding and no other.
  MyHandle = ASC->GetGameplayAttributeValueChangeDelegate(Attribute).AddUObject(this, &UAbilityAsync_WaitAttributeChanged::OnAttributeChanged);
}

void UAbilityAsync_WaitAttributeChanged::OnAttributeChanged(const FOnAttributeChangeData& ChangeData) {
  if (!ShouldBroadcastDelegates()) {
    EndAction();
    return;
  }
  Changed.Broadcast(ChangeData.Attribute, ChangeData.NewValue, ChangeData.OldValue);
  // Ends after the broadcast, so listeners hear of the change before the action is marked as
  // garbage.
  if (OnlyTriggerOnce) EndAction();
}

void UAbilityAsync_WaitAttributeChanged::EndAction() {
  // Unbinding needs the component, so a vanished one is skipped. Resetting the handle below makes
  // a second call skip this step as well.
  if (UAbilitySystemComponent* ASC = GetAbilitySystemComponent(); ASC && MyHandle.IsValid()) {
    ASC->GetGameplayAttributeValueChangeDelegate(Attribute).Remove(MyHandle);
  }
  MyHandle = FDelegateHandle();
  Super::EndAction();
}

// ---- Waiting for a tag count ----

UAbilityAsync_WaitGameplayTagCountChanged* UAbilityAsync_WaitGameplayTagCountChanged::WaitGameplayTagCountChangedOnActor(
    AActor* TargetActor, FGameplayTag Tag) {
  auto* Action = NewObject<UAbilityAsync_WaitGameplayTagCountChanged>(GetTransientPackage());
  Action->SetAbilityActor(TargetActor);
  Action->Tag = Tag;
  return Action;
}

void UAbilityAsync_WaitGameplayTagCountChanged::Activate() {
  Super::Activate();
  UAbilitySystemComponent* ASC = GetAbilitySystemComponent();
  if (!ASC || HasEnded()) {
    EndAction();
    return;
  }
  // Any count change is reported, such as 1 to 2, not just the tag coming or going.
  GameplayTagCountChangedHandle = ASC->RegisterGameplayTagEvent(Tag, EGameplayTagEventType::AnyCountChange)
                                      .AddUObject(this, &UAbilityAsync_WaitGameplayTagCountChanged::GameplayTagCallback);
}

void UAbilityAsync_WaitGameplayTagCountChanged::GameplayTagCallback(const FGameplayTag InTag, int32 NewCount) {
  (void)InTag;
  if (!ShouldBroadcastDelegates()) {
    EndAction();
    return;
  }
  TagCountChanged.Broadcast(NewCount);
}

void UAbilityAsync_WaitGameplayTagCountChanged::EndAction() {
  if (UAbilitySystemComponent* ASC = GetAbilitySystemComponent(); ASC && GameplayTagCountChangedHandle.IsValid()) {
    // Tag and event type must be those used to register, since they select the delegate that holds
    // the handle.
    ASC->UnregisterGameplayTagEvent(GameplayTagCountChangedHandle, Tag, EGameplayTagEventType::AnyCountChange);
  }
  GameplayTagCountChangedHandle = FDelegateHandle();
  Super::EndAction();
}
