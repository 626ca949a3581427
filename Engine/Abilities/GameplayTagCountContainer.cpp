/*
 * Keeps two counts per tag: how often it was added itself, and that number plus the adds of its
 * descendants. An update settles the explicit count first, spreads the change that really took
 * effect over the tag and its parents, and only then fires events. Queries such as GetTagCount
 * read the spread counts, so adding A.B and A.C gives A a count of 2.
 */
#include "Abilities/GameplayTagCountContainer.h"

bool FGameplayTagCountContainer::UpdateTagCount(const FGameplayTag& Tag, int32 Delta) {
  if (!Tag.IsValid() || Delta == 0) return false;
  int32& Explicit = ExplicitTagCounts[Tag];
  const int32 OldExplicit = Explicit;
  Explicit = std::max(0, Explicit + Delta);
  // Parents move by the clamped change, not by Delta. Removing 3 from a tag added once applies -1,
  // so a parent keeps the share that its other children gave it.
  const int32 Applied = Explicit - OldExplicit;
  if (Applied == 0) {
    // The lookup above created an entry for an absent tag; this drops it again.
    if (Explicit == 0) ExplicitTagCounts.erase(Tag);
    return false;
  }
  if (OldExplicit == 0) ExplicitTags.AddTag(Tag);
  if (Explicit == 0) {
    ExplicitTagCounts.erase(Tag);
    ExplicitTags.RemoveTag(Tag);
  }
  // Counts change first, events fire after, so handlers read a consistent container.
  struct FChange {
    FGameplayTag Tag;
    int32 NewCount;
    bool bAppearedOrWent;
  };
  TArray<FChange> Changes;
  for (const FGameplayTag& Each : Tag.GetGameplayTagParents()) {
    int32& Count = TagCounts[Each];
    const int32 Old = Count;
    Count = std::max(0, Count + Applied);
    // Copied out because erasing the entry leaves Count dangling.
    const int32 New = Count;
    if (New == 0) TagCounts.erase(Each);
    // True only when zero is crossed: 0 to 2 or 1 to 0 counts, 2 to 1 does not.
    Changes.push_back({Each, New, (Old == 0) != (New == 0)});
  }
  for (const FChange& Change : Changes) {
    if (Change.bAppearedOrWent && OnAnyTagNewOrRemove.IsBound()) {
      // Broadcasts from a copy, so a handler may bind or unbind on the original meanwhile.
      FOnGameplayEffectTagCountChanged OnAny = OnAnyTagNewOrRemove;
      OnAny.Broadcast(Change.Tag, Change.NewCount);
    }
    auto It = Events.find(Change.Tag);
    if (It == Events.end()) continue;
    // A copy: a handler may register further events and grow the map.
    FOnGameplayEffectTagCountChanged OnNewOrRemove = It->second.OnNewOrRemove;
    FOnGameplayEffectTagCountChanged OnAny = It->second.OnAnyChange;
    if (Change.bAppearedOrWent) OnNewOrRemove.Broadcast(Change.Tag, Change.NewCount);
    OnAny.Broadcast(Change.Tag, Change.NewCount);
  }
  return true;
}

int32 FGameplayTagCountContainer::GetTagCount(const FGameplayTag& Tag) const {
  auto It = TagCounts.find(Tag);
  return It == TagCounts.end() ? 0 : It->second;
}

int32 FGameplayTagCountContainer::GetExplicitTagCount(const FGameplayTag& Tag) const {
  auto It = ExplicitTagCounts.find(Tag);
  return It == ExplicitTagCounts.end() ? 0 : It->second;
}

// An empty list gives false here but true in HasAllMatchingGameplayTags.
bool FGameplayTagCountContainer::HasAnyMatchingGameplayTags(const FGameplayTagContainer& Tags) const {
  for (const FGameplayTag& Tag : Tags) {
    if (GetTagCount(Tag) > 0) return true;
  }
  return false;
}

bool FGameplayTagCountContainer::HasAllMatchingGameplayTags(const FGameplayTagContainer& Tags) const {
  for (const FGameplayTag& Tag : Tags) {
    if (GetTagCount(Tag) <= 0) return false;
  }
  return true;
}

// Creates the entry on first use, so a tag can be listened to before it is ever added.
FOnGameplayEffectTagCountChanged& FGameplayTagCountContainer::RegisterGameplayTagEvent(const FGameplayTag& Tag,
                                                                                      EGameplayTagEventType EventType) {
  FTagEvents& Entry = Events[Tag];
  return EventType == EGameplayTagEventType::NewOrRemoved ? Entry.OnNewOrRemove : Entry.OnAnyChange;
}

// Drops the counts without firing events; registered handlers stay bound.
void FGameplayTagCountContainer::Reset() {
  TagCounts.clear();
  ExplicitTagCounts.clear();
  ExplicitTags.Reset();
}
