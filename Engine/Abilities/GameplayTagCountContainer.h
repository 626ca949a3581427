#pragma once
// Counted tags: a tag added twice stays until removed twice. Each tag also counts for its
// parents, so "A" is present while "A.B" is. Events fire on any change of a tag's count or only
// when it appears or goes.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Tags/GameplayTagContainer.h"

enum class EGameplayTagEventType : uint8 { NewOrRemoved, AnyCountChange };

DECLARE_MULTICAST_DELEGATE_TwoParams(FOnGameplayEffectTagCountChanged, const FGameplayTag, int32);

class FGameplayTagCountContainer {
 public:
  // Changes the tag's count (and its parents') by Delta; false when nothing changed.
  bool UpdateTagCount(const FGameplayTag& Tag, int32 Delta);
  void UpdateTagCount(const FGameplayTagContainer& Tags, int32 Delta) {
    for (const FGameplayTag& Tag : Tags) UpdateTagCount(Tag, Delta);
  }
  // The count of the tag, its children's adds included.
  int32 GetTagCount(const FGameplayTag& Tag) const;
  int32 GetExplicitTagCount(const FGameplayTag& Tag) const;
  bool HasMatchingGameplayTag(const FGameplayTag& Tag) const { return GetTagCount(Tag) > 0; }
  bool HasAnyMatchingGameplayTags(const FGameplayTagContainer& Tags) const;
  bool HasAllMatchingGameplayTags(const FGameplayTagContainer& Tags) const;
  // The tags added (not their parents).
  const FGameplayTagContainer& GetExplicitGameplayTags() const { return ExplicitTags; }
  FOnGameplayEffectTagCountChanged& RegisterGameplayTagEvent(const FGameplayTag& Tag, EGameplayTagEventType EventType);
  bool IsEmpty() const { return ExplicitTags.IsEmpty(); }
  void Reset();
  // Fired for every tag (parents included) that appears or goes.
  FOnGameplayEffectTagCountChanged OnAnyTagNewOrRemove;

 private:
  struct FTagEvents {
    FOnGameplayEffectTagCountChanged OnNewOrRemove;
    FOnGameplayEffectTagCountChanged OnAnyChange;
  };
  TMap<FGameplayTag, int32> TagCounts;          // with parents
  TMap<FGameplayTag, int32> ExplicitTagCounts;  // as added
  TMap<FGameplayTag, FTagEvents> Events;
  FGameplayTagContainer ExplicitTags;
};
