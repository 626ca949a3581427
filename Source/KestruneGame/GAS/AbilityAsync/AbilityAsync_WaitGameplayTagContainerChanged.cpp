/*
 * Signals when a watched tag appears on or leaves an actor's component. Activate registers the
 * same handler for each tag of the container and keeps the handles by tag; the handler ignores
 * which tag fired and broadcasts twice, first plain, then with the component and its owned tags.
 * The action goes on until EndAction is called, which unregisters through the same map.
 */
#include "KestruneGame/GAS/AbilityAsync/AbilityAsync_WaitGameplayTagContainerChanged.h"

#include "Abilities/AbilitySystemComponent.h"
#include "Abilities/AbilitySystemLog.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

QD_IMPLEMENT_CLASS(UAbilityAsync_WaitGameplayTagContainerChanged, KestruneGame) {
  QD_FUNCTION(R, WaitGameplayTagContainerChanged, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable,
              {"TargetActor", "TagContainer"});
}

UAbilityAsync_WaitGameplayTagContainerChanged* UAbilityAsync_WaitGameplayTagContainerChanged::WaitGameplayTagContainerChanged(
    AActor* TargetActor, const FGameplayTagContainer& TagContainer) {
  auto* Action = NewObject<UAbilityAsync_WaitGameplayTagContainerChanged>(GetTransientPackage());
  Action->SetAbilityActor(TargetActor);
  Action->TagContainer = TagContainer;
  return Action;
}

void UAbilityAsync_WaitGameplayTagContainerChanged::Activate() {
  Super::Activate();
  UAbilitySystemComponent* ASC = GetAbilitySystemComponent();
  // Leaves before anything is registered, so EndAction finds an empty map.
  if (!ASC || !ShouldBroadcastDelegates()) {
    UE_LOG(LogAbilitySystem, Warning, "%s: AbilitySystemComponent is nullptr! Could not register for gameplay container",
           *GetName());
    EndAction();
    return;
  }
  for (const FGameplayTag& Tag : TagContainer) {
    if (RegisteredTagHandles.contains(Tag)) continue;
    // NewOrRemoved fires when a tag's count goes from 0 to 1 or from 1 to 0, not when it goes from
    // 1 to 2.
    RegisteredTagHandles.insert_or_assign(
        Tag, ASC->RegisterGameplayTagEvent(Tag, EGameplayTagEventType::NewOrRemoved)
                 .AddUObject(this, &UAbilityAsync_WaitGameplayTagContainerChanged::OnTagEvent));
  }
}

void UAbilityAsync_WaitGameplayTagContainerChanged::OnTagEvent(const FGameplayTag Tag, int32 NewCount) {
  (void)Tag;
  (void)NewCount;
  BroadcastTagContainerChanged();
}

void UAbilityAsync_WaitGameplayTagContainerChanged::BroadcastTagContainerChanged() {
  if (!ShouldBroadcastDelegates()) {
    EndAction();
    return;
  }
  TagContainerChanged.Broadcast();
  // Fetched after the first broadcast, whose listeners may have destroyed the component. The owned
  // tags are copied, so listeners of the second broadcast that change tags do not alter the
  // container they were handed.
  if (UAbilitySystemComponent* ASC = GetAbilitySystemComponent(); IsValid(ASC)) {
    const FGameplayTagContainer Owned = ASC->GetOwnedGameplayTags();
    TagContainerWithArgsChanged.Broadcast(ASC, Owned);
  }
}

void UAbilityAsync_WaitGameplayTagContainerChanged::EndAction() {
  if (UAbilitySystemComponent* ASC = GetAbilitySystemComponent()) {
    for (const auto& [Tag, Handle] : RegisteredTagHandles) {
      ASC->UnregisterGameplayTagEvent(Handle, Tag, EGameplayTagEventType::NewOrRemoved);
    }
  }
  RegisteredTagHandles.clear();
  Super::EndAction();
}
