/*
 * Declares a repeating wait on a set of tags, with one delegate that carries no data and one that
 * carries the component and its tags. Both fire for the same change, so a listener needs only one
 * of them.
 */
#pragma once
// Waits for any tag of a container to appear on or leave an actor's component.

#include "Abilities/AbilityAsync.h"
#include "Tags/GameplayTagContainer.h"

class UAbilitySystemComponent;

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FAsyncWaitGameplayTagContainerChangedDelegate);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FAsyncWaitGameplayTagContainerWithArgsChangedDelegate, UAbilitySystemComponent*,
                                             InComponent, const FGameplayTagContainer&, NewContainer);

class UAbilityAsync_WaitGameplayTagContainerChanged : public UAbilityAsync {
  QD_CLASS(UAbilityAsync_WaitGameplayTagContainerChanged, UAbilityAsync)

 public:
  static UAbilityAsync_WaitGameplayTagContainerChanged* WaitGameplayTagContainerChanged(AActor* TargetActor,
                                                                                       const FGameplayTagContainer& TagContainer);
  void Activate() override;
  void EndAction() override;
  // What the watched tags' events call.
  virtual void BroadcastTagContainerChanged();

  FAsyncWaitGameplayTagContainerChangedDelegate TagContainerChanged;
  FAsyncWaitGameplayTagContainerWithArgsChangedDelegate TagContainerWithArgsChanged;
  // One handle for each registered tag. Unregistering needs the tag as well as the handle, which
  // is why the map is keyed by tag; EndAction empties it.
  TMap<FGameplayTag, FDelegateHandle> RegisteredTagHandles;

 private:
  void OnTagEvent(const FGameplayTag Tag, int32 NewCount);

  FGameplayTagContainer TagContainer;
};
