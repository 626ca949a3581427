#pragma once
// UQD_UIVisibilityComponent: the player's visible-UI tags. It sits on the player state, so it
// exists for every player on every machine; the set is changed on the server only (clients ask
// through reliable server calls), replicates back and is saved with the player. Widgets bound
// to a tag show while the tag is in the set (exact match).

#include "Object/Delegates.h"
#include "Tags/GameplayTagContainer.h"
#include "World/ActorComponent.h"

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FQD_OnVisibleUIGameplayTagsChanged, const FGameplayTagContainer&,
                                            VisibleUIGameplayTagsContainer);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(OnUIGameplayTagVisibilitySignature, FGameplayTag, VisibleUIGameplayTag,
                                             bool, Visible);

class UQD_UIVisibilityComponent : public UActorComponent {
  QD_CLASS(UQD_UIVisibilityComponent, UActorComponent)

  UQD_UIVisibilityComponent();

  // Most tags one client request may carry; the rest of a longer request is ignored.
  static constexpr int32 MaxTagsPerRequest = 64;

  // Unlocks the field-guide tags on the first lore entry the players found (at once when any
  // entry is unlocked already) and the quest-journal tags on the first active quest.
  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  // On a client these go to the server; on the server the event is raised also when nothing
  // changed (a tag already present, a tag that was absent).
  void AddVisibleUIGameplayTag(const FGameplayTag& UIGameplayTag);
  void AddVisibleUIGameplayTags(const FGameplayTagContainer& UIGameplayTags);
  void RemoveVisibleUIGameplayTag(const FGameplayTag& UIGameplayTag);
  void RemoveVisibleUIGameplayTags(const FGameplayTagContainer& UIGameplayTags);

  void ServerAddVisibleUIGameplayTag(const FGameplayTag& UIGameplayTag);
  void ServerAddVisibleUIGameplayTags(const FGameplayTagContainer& UIGameplayTags);
  void ServerRemoveVisibleUIGameplayTag(const FGameplayTag& UIGameplayTag);
  void ServerRemoveVisibleUIGameplayTags(const FGameplayTagContainer& UIGameplayTags);

  // Exact membership: a parent or child of a tag in the set does not count.
  bool HasVisibleUIGameplayTag(const FGameplayTag& UIGameplayTag) const;
  const FGameplayTagContainer& GetVisibleUIGameplayTags() const { return PlayerVisibleUIGameplayTags; }
  void BroadcastVisibleUIGameplayTagEvent(FGameplayTag UIGameplayTag, bool Visible);

  void OnRep_PlayerVisibleUIGameplayTags();
  void OnUnlockedLoreEntriesChanged();
  void OnQuestReplicationActorBecameAvailable(class AQD_QuestReplicationActor* ReplicationActor);
  void OnQuestActivated(FGameplayTag QuestTag, class APlayerState* EffectingPlayer);

  FQD_OnVisibleUIGameplayTagsChanged OnVisibleUIGameplayTagsChangedEvent;
  OnUIGameplayTagVisibilitySignature OnUIGameplayTagVisibilityEvent;

 private:
  bool CanChange() const;
  class UQD_LoreComponent* FindLoreComponent() const;
  void UnlockFieldGuide();
  void UnlockQuestJournal();
  bool HasAuthorityOverSet() const;
  void BroadcastChanged();

  FGameplayTagContainer PlayerVisibleUIGameplayTags;
};

namespace QD_UIVisibility {
// The journal and field-guide tags, which only game progress unlocks.
bool IsServerGatedTag(const FGameplayTag& Tag);
// A tag a client may ask for: valid, under "UI." and not gated by the server.
bool IsAcceptableClientTag(const FGameplayTag& Tag);
// The acceptable tags of a client's request, at most MaxTagsPerRequest of them.
FGameplayTagContainer FilterClientTags(const FGameplayTagContainer& Tags);
}  // namespace QD_UIVisibility
