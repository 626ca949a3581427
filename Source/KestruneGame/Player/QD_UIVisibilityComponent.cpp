/*
 * Keeps the set of UI tags a player may see and tells listeners whenever it is written. Each add
 * or remove takes one of two routes: with authority it edits the set and broadcasts, otherwise it
 * forwards to the matching server call, which filters the request and goes back into the same
 * method. Clients hear of the result through the rep notify, which raises the same event. Beside
 * those requests, hooks set up in BeginPlay follow lore and quest progress and unlock the gated
 * tags by calling the add method directly, so on the server they do not pass the filter.
 */
#include "KestruneGame/Player/QD_UIVisibilityComponent.h"

#include "KestruneGame/Compendium/QD_LoreComponent.h"
#include "KestruneGame/Compendium/QD_LoreDataAsset.h"
#include "KestruneGame/Quests/QD_QuestReplicationActor.h"
#include "KestruneGame/Quests/QD_QuestStateSubsystem.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Game/KestruneGameState.h"
#include "World/World.h"

#include "Framework/PlayerState.h"
#include "Net/RemoteCall.h"
#include "Object/Reflection.h"
#include "Tags/GameplayTagsManager.h"
#include "Tags/NativeGameplayTag.h"
#include "World/Actor.h"

QD_IMPLEMENT_CLASS(UQD_UIVisibilityComponent, KestruneGame) {
  using C = UQD_UIVisibilityComponent;
  R.Config("Engine");
  QD_PROPERTY(R, OnVisibleUIGameplayTagsChangedEvent, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnUIGameplayTagVisibilityEvent, CPF_BlueprintAssignable);
  // The set is changed on the server by the methods below, which broadcast for themselves; the
  // notify does the same for clients when a replicated set arrives.
  QD_PROPERTY(R, PlayerVisibleUIGameplayTags, CPF_SaveGame | CPF_BlueprintVisible | CPF_BlueprintReadOnly)
      .RepNotify(&C::OnRep_PlayerVisibleUIGameplayTags);
  QD_FUNCTION(R, OnRep_PlayerVisibleUIGameplayTags, FUNC_Native);
  QD_FUNCTION(R, OnUnlockedLoreEntriesChanged, FUNC_Native);
  QD_FUNCTION(R, OnQuestReplicationActorBecameAvailable, FUNC_Native, {"ReplicationActor"});
  QD_FUNCTION(R, OnQuestActivated, FUNC_Native, {"QuestTag", "EffectingPlayer"});
  // Reliable, because nothing here sends a request again if it gets lost.
  const EFunctionFlags ServerCall = FUNC_Net | FUNC_NetServer | FUNC_NetReliable;
  QD_FUNCTION(R, ServerAddVisibleUIGameplayTag, ServerCall, {"UIGameplayTag"});
  QD_FUNCTION(R, ServerAddVisibleUIGameplayTags, ServerCall, {"UIGameplayTags"});
  QD_FUNCTION(R, ServerRemoveVisibleUIGameplayTag, ServerCall, {"UIGameplayTag"});
  QD_FUNCTION(R, ServerRemoveVisibleUIGameplayTags, ServerCall,
             {"UIGameplayTags"});
}

// The world start-up failure dialog goes to the modal layer; the tag is also defined with the
// module's other native tags and is one tag.
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_UI_Layer_Modal_Dialogs, "UI.Layer.Modal")

namespace QD_UIVisibility {
// Keep this list in step with UnlockFieldGuide and UnlockQuestJournal: a tag unlocked there but
// absent here could be added or removed by a client's request.
bool IsServerGatedTag(const FGameplayTag& Tag) {
  using namespace KestruneGameplayTags;
  return Tag == TAG_UI_HUD_Shortcut_FieldGuide.GetTag() || Tag == TAG_UI_HUD_WidgetSelector_FieldGuide.GetTag() ||
         Tag == TAG_UI_HUD_Shortcut_QuestJournal.GetTag() || Tag == TAG_UI_HUD_WidgetSelector_QuestJournal.GetTag();
}

bool IsAcceptableClientTag(const FGameplayTag& Tag) {
  if (!Tag.IsValid() || IsServerGatedTag(Tag)) return false;
  const FString Name = Tag.GetTagName().ToString();
  // The length test refuses the bare prefix: "UI.HUD" passes, while "UI." is too short and
  // "HUD.UI" fails on the prefix.
  return Name.Len() > 3 && Name.StartsWith("UI.");
}

FGameplayTagContainer FilterClientTags(const FGameplayTagContainer& Tags) {
  FGameplayTagContainer Accepted;
  const TArray<FGameplayTag>& All = Tags.GetGameplayTagArray();
  // The cut is made on the raw request, before filtering, so refused tags use up places too: of 70
  // tags sent, the last 6 are not looked at even when some of the first 64 are refused.
  const int32 Count = std::min<int32>(Num(All), UQD_UIVisibilityComponent::MaxTagsPerRequest);
  for (int32 Index = 0; Index < Count; ++Index) {
    if (IsAcceptableClientTag(All[Index])) Accepted.AddTag(All[Index]);
  }
  return Accepted;
}
}  // namespace QD_UIVisibility

UQD_UIVisibilityComponent::UQD_UIVisibilityComponent() { SetIsReplicatedByDefault(true); }

void UQD_UIVisibilityComponent::BeginPlay() {
  Super::BeginPlay();
  SetIsReplicated(true);
  if (UQD_LoreComponent* Lore = FindLoreComponent()) {
    // Any unlocked entry counts here, including those unlocked by default, which the change
    // handler skips. Once the guide is open there is nothing to wait for, so no binding is made.
    if (!Lore->UnlockedLoreAssets.empty()) {
      UnlockFieldGuide();
    } else if (!Lore->OnUnlockedLoreEntriesChanged.IsAlreadyBound(this, &UQD_UIVisibilityComponent::OnUnlockedLoreEntriesChanged)) {
      Lore->OnUnlockedLoreEntriesChanged.AddDynamic(this, &UQD_UIVisibilityComponent::OnUnlockedLoreEntriesChanged);
    }
  }
  // A quest actor that already exists is passed straight to the handler; otherwise the subsystem's
  // event calls the same handler when one appears, so both cases go on from there.
  AQD_QuestReplicationActor* QuestActor = UQD_QuestStateSubsystem::GetQuestReplicationActor(this);
  if (IsValid(QuestActor) && !QuestActor->IsActorBeingDestroyed()) {
    OnQuestReplicationActorBecameAvailable(QuestActor);
  } else if (UQD_QuestStateSubsystem* Quests = UQD_QuestStateSubsystem::Get(this)) {
    if (!Quests->OnQuestReplicationActorBecameAvailable.IsAlreadyBound(
            this, &UQD_UIVisibilityComponent::OnQuestReplicationActorBecameAvailable)) {
      Quests->OnQuestReplicationActorBecameAvailable.AddDynamic(
          this, &UQD_UIVisibilityComponent::OnQuestReplicationActorBecameAvailable);
    }
  }
}

// The quest bindings unbind themselves once they fired; only the lore binding is left here.
void UQD_UIVisibilityComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  if (UQD_LoreComponent* Lore = FindLoreComponent()) {
    Lore->OnUnlockedLoreEntriesChanged.RemoveDynamic(this, &UQD_UIVisibilityComponent::OnUnlockedLoreEntriesChanged);
  }
  Super::EndPlay(EndPlayReason);
}

// Looked up afresh on each call instead of being cached. The result is null without a world, with
// a game state of another class, or while the component is being destroyed, and callers take null
// as nothing to do.
UQD_LoreComponent* UQD_UIVisibilityComponent::FindLoreComponent() const {
  const UWorld* World = GetWorld();
  const auto* GameState = World ? Cast<AKestruneGameState>(World->GetGameState()) : nullptr;
  UQD_LoreComponent* Lore = GameState ? GameState->GetLoreComponent() : nullptr;
  return IsValid(Lore) && !Lore->IsBeingDestroyed() ? Lore : nullptr;
}

// On the server both tags go straight into the set, with one broadcast each. On a client the same
// calls become server requests, which IsAcceptableClientTag refuses because these tags are gated,
// so it is the server's own run of the hooks that unlocks them.
void UQD_UIVisibilityComponent::UnlockFieldGuide() {
  AddVisibleUIGameplayTag(KestruneGameplayTags::TAG_UI_HUD_Shortcut_FieldGuide);
  AddVisibleUIGameplayTag(KestruneGameplayTags::TAG_UI_HUD_WidgetSelector_FieldGuide);
}

void UQD_UIVisibilityComponent::UnlockQuestJournal() {
  AddVisibleUIGameplayTag(KestruneGameplayTags::TAG_UI_HUD_Shortcut_QuestJournal);
  AddVisibleUIGameplayTag(KestruneGameplayTags::TAG_UI_HUD_WidgetSelector_QuestJournal);
}

// Entries unlocked by default do not open the field guide; the first one the players found does.
void UQD_UIVisibilityComponent::OnUnlockedLoreEntriesChanged() {
  UQD_LoreComponent* Lore = FindLoreComponent();
  if (!Lore) return;
  for (const UQD_LoreDataAsset* Entry : Lore->GetAllUnlockedLoreDataAssets()) {
    // When every unlocked entry is a default one, the loop ends without unbinding, so the next
    // change is examined again.
    if (Entry->bUnlockedByDefault) continue;
    UnlockFieldGuide();
    Lore->OnUnlockedLoreEntriesChanged.RemoveDynamic(this, &UQD_UIVisibilityComponent::OnUnlockedLoreEntriesChanged);
    return;
  }
}

void UQD_UIVisibilityComponent::OnQuestReplicationActorBecameAvailable(AQD_QuestReplicationActor* ReplicationActor) {
  // Returning here keeps the subsystem binding, so a later announcement can still bring a usable
  // actor.
  if (!IsValid(ReplicationActor)) return;
  // A quest that is already active will not raise its activation event again for this component,
  // so the running ones are checked before binding.
  if (!ReplicationActor->GetActiveQuests().empty()) {
    UnlockQuestJournal();
  } else if (!ReplicationActor->OnQuestActivated.IsAlreadyBound(this, &UQD_UIVisibilityComponent::OnQuestActivated)) {
    ReplicationActor->OnQuestActivated.AddDynamic(this, &UQD_UIVisibilityComponent::OnQuestActivated);
  }
  // The actor has been found, so the announcement is no longer needed. When BeginPlay called this
  // directly, no such binding was made in that run.
  if (UQD_QuestStateSubsystem* Quests = UQD_QuestStateSubsystem::Get(this)) {
    Quests->OnQuestReplicationActorBecameAvailable.RemoveDynamic(
        this, &UQD_UIVisibilityComponent::OnQuestReplicationActorBecameAvailable);
  }
}

// The quest and the activating player are both ignored: the first activation by anyone opens this
// player's journal.
void UQD_UIVisibilityComponent::OnQuestActivated(FGameplayTag, APlayerState*) {
  UnlockQuestJournal();
  if (AQD_QuestReplicationActor* QuestActor = UQD_QuestStateSubsystem::GetQuestReplicationActor(this)) {
    QuestActor->OnQuestActivated.RemoveDynamic(this, &UQD_UIVisibilityComponent::OnQuestActivated);
  }
}

bool UQD_UIVisibilityComponent::CanChange() const {
  const AActor* Owner = GetOwner();
  return IsValid(Owner) && !Owner->IsActorBeingDestroyed();
}

// Uses the owner without a null check, so CanChange has to pass first, as it does in each method
// that calls this.
bool UQD_UIVisibilityComponent::HasAuthorityOverSet() const { return GetOwner()->GetLocalRole() == ROLE_Authority; }

// Listeners get the whole current set, not the difference, so one that needs to know what changed
// has to compare for itself.
void UQD_UIVisibilityComponent::BroadcastChanged() {
  OnVisibleUIGameplayTagsChangedEvent.Broadcast(PlayerVisibleUIGameplayTags);
}

void UQD_UIVisibilityComponent::AddVisibleUIGameplayTag(const FGameplayTag& UIGameplayTag) {
  if (!CanChange()) return;
  // Without authority the local set is left alone, so HasVisibleUIGameplayTag keeps its old answer
  // on a client until the server's set replicates back.
  if (!HasAuthorityOverSet()) {
    ServerAddVisibleUIGameplayTag(UIGameplayTag);
    return;
  }
  // Tested only with authority: an invalid tag given on a client is still sent, and the server
  // call refuses it.
  if (!UIGameplayTag.IsValid()) return;
  PlayerVisibleUIGameplayTags.AddTag(UIGameplayTag);
  BroadcastChanged();
}

void UQD_UIVisibilityComponent::AddVisibleUIGameplayTags(const FGameplayTagContainer& UIGameplayTags) {
  if (!CanChange()) return;
  if (!HasAuthorityOverSet()) {
    ServerAddVisibleUIGameplayTags(UIGameplayTags);
    return;
  }
  // Nothing to add means no event. A client's request ends here too when the filter refused all of
  // its tags.
  if (UIGameplayTags.IsEmpty()) return;
  PlayerVisibleUIGameplayTags.AppendTags(UIGameplayTags);
  BroadcastChanged();
}

void UQD_UIVisibilityComponent::RemoveVisibleUIGameplayTag(const FGameplayTag& UIGameplayTag) {
  if (!CanChange()) return;
  if (!HasAuthorityOverSet()) {
    ServerRemoveVisibleUIGameplayTag(UIGameplayTag);
    return;
  }
  if (!UIGameplayTag.IsValid()) return;
  PlayerVisibleUIGameplayTags.RemoveTag(UIGameplayTag);
  BroadcastChanged();
}

void UQD_UIVisibilityComponent::RemoveVisibleUIGameplayTags(const FGameplayTagContainer& UIGameplayTags) {
  if (!CanChange()) return;
  if (!HasAuthorityOverSet()) {
    ServerRemoveVisibleUIGameplayTags(UIGameplayTags);
    return;
  }
  if (UIGameplayTags.IsEmpty()) return;
  PlayerVisibleUIGameplayTags.RemoveTags(UIGameplayTags);
  BroadcastChanged();
}

// What a client sends is checked before it reaches the set: only tags under "UI.", never the
// tags the server unlocks from progress, and a bounded number of them.
void UQD_UIVisibilityComponent::ServerAddVisibleUIGameplayTag(const FGameplayTag& UIGameplayTag) {
  QD_RPC(ServerAddVisibleUIGameplayTag, UIGameplayTag);
  // An accepted tag goes through the ordinary method, which now finds authority and edits the set;
  // a refused one is dropped without any event.
  if (QD_UIVisibility::IsAcceptableClientTag(UIGameplayTag)) AddVisibleUIGameplayTag(UIGameplayTag);
}

void UQD_UIVisibilityComponent::ServerAddVisibleUIGameplayTags(const FGameplayTagContainer& UIGameplayTags) {
  QD_RPC(ServerAddVisibleUIGameplayTags, UIGameplayTags);
  AddVisibleUIGameplayTags(QD_UIVisibility::FilterClientTags(UIGameplayTags));
}

void UQD_UIVisibilityComponent::ServerRemoveVisibleUIGameplayTag(const FGameplayTag& UIGameplayTag) {
  QD_RPC(ServerRemoveVisibleUIGameplayTag, UIGameplayTag);
  // The gate holds for removal as well, so a client cannot hide the journal or field guide tags
  // once progress has unlocked them.
  if (QD_UIVisibility::IsAcceptableClientTag(UIGameplayTag)) RemoveVisibleUIGameplayTag(UIGameplayTag);
}

void UQD_UIVisibilityComponent::ServerRemoveVisibleUIGameplayTags(const FGameplayTagContainer& UIGameplayTags) {
  QD_RPC(ServerRemoveVisibleUIGameplayTags, UIGameplayTags);
  RemoveVisibleUIGameplayTags(QD_UIVisibility::FilterClientTags(UIGameplayTags));
}

bool UQD_UIVisibilityComponent::HasVisibleUIGameplayTag(const FGameplayTag& UIGameplayTag) const {
  return UIGameplayTag.IsValid() && PlayerVisibleUIGameplayTags.HasTagExact(UIGameplayTag);
}

// Raises the event and nothing else: the stored set stays as it is, so the signal is not
// replicated or saved through it.
void UQD_UIVisibilityComponent::BroadcastVisibleUIGameplayTagEvent(FGameplayTag UIGameplayTag, bool Visible) {
  OnUIGameplayTagVisibilityEvent.Broadcast(UIGameplayTag, Visible);
}

void UQD_UIVisibilityComponent::OnRep_PlayerVisibleUIGameplayTags() { BroadcastChanged(); }
