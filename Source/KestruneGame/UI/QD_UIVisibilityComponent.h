#pragma once
// The UI tags a player wants visible: widgets bound to a tag show while the tag is here.

#include "Object/Delegates.h"
#include "Tags/GameplayTagContainer.h"
#include "World/ActorComponent.h"

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FQD_OnVisibleUITagsChanged, const FGameplayTagContainer&, VisibleTags);

class UQD_UIVisibilityComponent : public UActorComponent {
  QD_CLASS(UQD_UIVisibilityComponent, UActorComponent)

  void AddVisibleUIGameplayTag(const FGameplayTag& Tag);
  void RemoveVisibleUIGameplayTag(const FGameplayTag& Tag);
  bool IsUIGameplayTagVisible(const FGameplayTag& Tag) const { return VisibleUITags.HasTagExact(Tag); }
  const FGameplayTagContainer& GetVisibleUITags() const { return VisibleUITags; }

  FQD_OnVisibleUITagsChanged OnVisibleUITagsChanged;

 private:
  FGameplayTagContainer VisibleUITags;
};
