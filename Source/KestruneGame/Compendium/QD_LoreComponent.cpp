/*
 * Tracks which lore entries and additional slots are unlocked, and answers queries about them.
 * BeginPlay starts loading the configured asset types; as each type arrives its entries are
 * listed, and on the server their triggers are registered and default entries unlocked. A fired
 * trigger is traced back to its entry or slot, and the unlock methods then change the replicated
 * state, notify listeners and drop the registration. Clients follow through the OnRep and
 * multicast methods. EndPlay undoes registrations and pending loads. The last part builds widgets
 * for entries and slots.
 */
#include "KestruneGame/Compendium/QD_LoreComponent.h"

#include "Framework/AssetManager.h"
#include "Framework/GameStateBase.h"
#include "KestruneGame/Compendium/QD_LoreCompendiumPluginSettings.h"
#include "KestruneGame/Compendium/QD_LoreDataAsset.h"
#include "KestruneGame/Compendium/QD_LoreWidgets.h"
#include "Net/RemoteCall.h"
#include "Object/Reflection.h"
#include "QD_CallbackObjectTriggerBase.h"
#include "UI/UserWidget.h"
#include "World/Actor.h"
#include "World/World.h"

namespace {
const EFunctionFlags ReliableMulticast = FUNC_Net | FUNC_NetMulticast | FUNC_NetReliable;
const EFunctionFlags PureQuery = FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const;

// Stricter than IsValid: an object whose destruction has begun is turned away as well.
bool IsLive(const UObject* Object) { return IsValid(Object) && !Object->HasAnyFlags(RF_BeginDestroyed); }
}  // namespace

QD_IMPLEMENT_STRUCT(FQD_LoreAdditionalSlotKey, KestruneGame) {
  QD_PROPERTY(R, LoreDataAsset, 0);
  QD_PROPERTY(R, AdditionalInfoSlot, 0);
  QD_PROPERTY(R, AdditionalInfoSlotTag, 0);
}

bool FQD_LoreAdditionalSlotKey::operator==(const FQD_LoreAdditionalSlotKey& Other) const {
  return LoreDataAsset.Get() == Other.LoreDataAsset.Get() && AdditionalInfoSlot.Get() == Other.AdditionalInfoSlot.Get() &&
         AdditionalInfoSlotTag == Other.AdditionalInfoSlotTag;
}

// Hashes the same three parts that operator== compares. The two must be changed together, or equal
// keys could land in different places and a lookup would miss.
uint32 GetTypeHash(const FQD_LoreAdditionalSlotKey& Key) {
  return HashCombine(HashCombine(GetTypeHash(Key.LoreDataAsset), GetTypeHash(Key.AdditionalInfoSlot)),
                     GetTypeHash(Key.AdditionalInfoSlotTag));
}

QD_IMPLEMENT_CLASS(UQD_LoreComponent, KestruneGame) {
  using C = UQD_LoreComponent;
  R.Config("Engine");
  QD_PROPERTY(R, OnLoreEntryUnlocked, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnLoreEntryChildSlotUnlocked, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnUnlockedLoreEntriesChanged, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnUnlockedAdditionalSlotsChanged, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnFirstTimeUnlockedEntriesChanged, CPF_BlueprintAssignable);
  QD_PROPERTY(R, bInitialized, CPF_Transient);
  QD_PROPERTY(R, bRegisterCallbacksPostLoad, CPF_Transient);
  QD_PROPERTY(R, UnlockedLoreAssets, CPF_Transient | CPF_BlueprintVisible | CPF_BlueprintReadOnly)
      .RepNotify(&C::OnRep_UnlockedLoreAssets);
  QD_PROPERTY(R, UnlockedAdditionalSlots, CPF_Transient | CPF_BlueprintVisible | CPF_BlueprintReadOnly)
      .RepNotify(&C::OnRep_UnlockedAdditionalSlots);
  QD_PROPERTY(R, FirstTimeUnlockedLoreAssets, CPF_Transient);
  QD_PROPERTY(R, LorePrimaryAssetTypes, CPF_Transient);
  QD_PROPERTY(R, LoadedLorePrimaryAssets, CPF_Transient);
  QD_PROPERTY(R, SaveObject, CPF_SaveGame);
  QD_FUNCTION(R, OnRep_UnlockedLoreAssets, FUNC_Native, {"PreviousUnlockedLoreAssetIds"});
  QD_FUNCTION(R, OnRep_UnlockedAdditionalSlots, FUNC_Native);
  QD_FUNCTION(R, MC_OnLoreAssetUnlocked, ReliableMulticast, {"LoreAsset"});
  QD_FUNCTION(R, MC_OnAdditionalSlotUnlocked, ReliableMulticast, {"LoreAsset"});
  QD_FUNCTION(R, GetFirstTimeUnlockedCount, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, WasLoreEntryFirstTimeUnlocked, PureQuery, {"LoreEntryId"});
  QD_FUNCTION(R, HasCategoryAnyLoreAssets, PureQuery, {"CategoryType"});
  QD_FUNCTION(R, HasCategoryAnyUnlockedLoreAssets, PureQuery, {"CategoryType"});
  QD_FUNCTION(R, HasCategoryAnyFirstTimeDiscoveries, PureQuery, {"CategoryType"});
  QD_FUNCTION(R, IsAdditionalSlotUnlockedByTag, PureQuery, {"AdditionalSlot"});
  QD_FUNCTION(R, RemoveFirstTimeUnlockedState, FUNC_Native | FUNC_BlueprintCallable, {"LoreEntryId"});
}

QD_IMPLEMENT_CLASS(UQD_LoreComponentSaveObject, KestruneGame) {
  QD_PROPERTY(R, UnlockedLoreAssets, CPF_SaveGame);
  QD_PROPERTY(R, UnlockedAdditionalSlots, CPF_SaveGame);
}

UQD_LoreComponent::UQD_LoreComponent() { SetIsReplicatedByDefault(true); }

// The component sits on the game state, so all callers in a world reach the same one. Null when
// the context has no world, the game state does not exist yet, or it carries no such component.
UQD_LoreComponent* UQD_LoreComponent::GetLoreComponent(const UObject* Context) {
  if (!IsLive(Context)) return nullptr;
  const UWorld* World = Context->GetWorld();
  auto* GameState = World ? Cast<AGameStateBase>(World->GetGameState()) : nullptr;
  return GameState ? GameState->FindComponentByClass<UQD_LoreComponent>() : nullptr;
}

// ---- Start-up and loading -----------------------------------------------------------------

void UQD_LoreComponent::BeginPlay() {
  Super::BeginPlay();
  AActor* Owner = GetOwner();
  // Only the server starts from an empty list; a client's list comes by replication and must not
  // be wiped here. bInitialized keeps a repeated BeginPlay from discarding unlocks, until EndPlay
  // resets it.
  if (IsValid(Owner) && Owner->HasAuthority() && !bInitialized) {
    UnlockedLoreAssets.clear();
    SaveObject = NewObject<UQD_LoreComponentSaveObject>(this);
    bInitialized = true;
    bRegisterCallbacksPostLoad = true;
  }
  // Runs on clients too, since their queries need the loaded entries. It comes last because
  // PrimaryAssetTypeLoaded reads bRegisterCallbacksPostLoad, which has to be set before a load can
  // answer.
  LoadLoreAssetTypes();
}

void UQD_LoreComponent::LoadLoreAssetTypes() {
  UAssetManager* AssetManager = UAssetManager::GetIfInitialized();
  const UQD_LoreCompendiumPluginSettings* Settings = UQD_LoreCompendiumPluginSettings::GetDefaultSettings();
  if (!AssetManager || !Settings) return;
  LorePrimaryAssetTypes = Settings->LoreAssetTypes;
  // The load may outlast the component, so the callback holds it weakly and does nothing once it
  // is gone.
  TWeakObjectPtr<UQD_LoreComponent> WeakThis(this);
  for (const FPrimaryAssetType& Type : LorePrimaryAssetTypes) {
    std::shared_ptr<FStreamableHandle> Handle = AssetManager->LoadPrimaryAssetsWithType(
        Type, {}, FStreamableDelegate::CreateLambda([WeakThis, Type] {
          if (UQD_LoreComponent* Self = WeakThis.Get()) Self->PrimaryAssetTypeLoaded(Type);
        }));
    // Kept so that EndPlay can cancel a load still under way. No handle may come back, in which
    // case there is nothing to keep.
    if (Handle) LoadHandles.push_back(std::move(Handle));
  }
}

void UQD_LoreComponent::PrimaryAssetTypeLoaded(FPrimaryAssetType AssetType) {
  UAssetManager* AssetManager = UAssetManager::GetIfInitialized();
  if (!AssetManager) return;
  TArray<FPrimaryAssetId> Ids;
  AssetManager->GetPrimaryAssetIdList(AssetType, Ids);
  TArray<UQD_LoreDataAsset*> Loaded;
  for (const FPrimaryAssetId& Id : Ids) {
    // An id whose object is not loaded, or is not a lore entry, gives null and is left out.
    auto* Entry = AssetManager->GetPrimaryAssetObject<UQD_LoreDataAsset>(Id);
    if (IsLive(Entry)) Loaded.push_back(Entry);
  }
  // A category listed twice is listed twice here too; its triggers register once (below).
  for (UQD_LoreDataAsset* Entry : Loaded) LoadedLorePrimaryAssets.push_back(Entry);
  // Set on the server alone, so clients register no triggers. Entries unlocked by default are left
  // out because the loop below unlocks them without one.
  if (bRegisterCallbacksPostLoad) {
    for (UQD_LoreDataAsset* Entry : Loaded) {
      if (!Entry->bUnlockedByDefault) RegisterUnlockTriggers(Entry);
    }
  }
  for (UQD_LoreDataAsset* Entry : Loaded) {
    // The unlocked test stops a default entry from being handled again when its type is listed
    // twice. On a client the unlock methods return at once for want of authority.
    if (!Entry->bUnlockedByDefault || IsLoreUnlocked(Entry->GetPrimaryAssetId())) continue;
    UnlockLoreAsset(Entry->GetPrimaryAssetId());
    for (const UQD_LoreAdditionalSlotData* Slot : Entry->GetAdditionalInfoSlots()) {
      // The entry was unlocked just above, so UnlockAdditionalSlot does not have to unlock it on
      // the slot's behalf.
      if (IsValid(Slot)) UnlockAdditionalSlot(Entry->GetPrimaryAssetId(), Slot->GetSlotTag());
    }
  }
}

// ---- Triggers -------------------------------------------------------------------------------

void UQD_LoreComponent::RegisterUnlockTriggers(UQD_LoreDataAsset* Entry) {
  if (!IsLive(Entry)) return;
  UQD_CallbackObjectTriggerBase* EntryTrigger = Entry->GetTrigger();
  if (!IsLive(EntryTrigger)) return;
  UWorld* World = GetWorld();
  // Shared by the entry's own trigger and those of its slots. The callback is bound weakly to this
  // component and holds the trigger weakly, so it keeps neither alive. The payload is ignored:
  // which trigger fired is all that OnTriggerFired needs.
  const auto Register = [this, World](UQD_CallbackObjectTriggerBase* Trigger) {
    TWeakObjectPtr<UQD_CallbackObjectTriggerBase> WeakTrigger(Trigger);
    return Trigger->RegisterTriggerCallback(
        World, FQD_OnCallbackTriggered::CreateWeakLambda(
                   this, [this, WeakTrigger](const FInstancedStruct&) { OnTriggerFired(WeakTrigger); }));
  };
  // An entry loaded a second time keeps the registrations of the first: one listener each.
  if (!IsLoreUnlocked(Entry->GetPrimaryAssetId()) && EntryTriggers.find(TWeakObjectPtr<UQD_LoreDataAsset>(Entry)) == EntryTriggers.end()) {
    // An empty result means no listener was registered. Nothing is stored then, so the map holds
    // just those handles that have to be unregistered later.
    if (TOptional<FDelegateHandle> Handle = Register(EntryTrigger)) EntryTriggers.insert_or_assign(TWeakObjectPtr<UQD_LoreDataAsset>(Entry), *Handle);
  }
  for (UQD_LoreAdditionalSlotData* Slot : Entry->GetAdditionalInfoSlots()) {
    if (!IsValid(Slot) || !IsLive(Slot->GetTrigger())) continue;
    const FGameplayTag Tag = Slot->GetSlotTag();
    // A slot already unlocked needs no listener. A slot without a valid tag cannot be recognised
    // this way and goes on to the registration check.
    if (Tag.IsValid() && UnlockedAdditionalSlots.HasTagExact(Tag)) continue;
    // The key holds the slot as well as the tag, so two slots of one entry that share a tag keep
    // separate registrations.
    const FQD_LoreAdditionalSlotKey Key{Entry, Slot, Tag};
    if (SlotTriggers.find(Key) != SlotTriggers.end()) continue;
    if (TOptional<FDelegateHandle> Handle = Register(Slot->GetTrigger())) SlotTriggers.insert_or_assign(Key, *Handle);
  }
}

void UQD_LoreComponent::OnTriggerFired(TWeakObjectPtr<UQD_CallbackObjectTriggerBase> WeakTrigger) {
  UQD_CallbackObjectTriggerBase* Trigger = WeakTrigger.Get();
  if (!Trigger) return;
  // The callback brings no entry with it, so the entry is found as the object that contains the
  // trigger.
  UQD_LoreDataAsset* Entry = Trigger->GetTypedOuter<UQD_LoreDataAsset>();
  if (!IsLive(Entry)) return;
  // The entry's own trigger, else one of its slots' (instanced objects may all sit directly in
  // the entry, so the outer chain does not tell which).
  if (Entry->GetTrigger() == Trigger) {
    UnlockLoreAsset(Entry->GetPrimaryAssetId());
    return;
  }
  for (const UQD_LoreAdditionalSlotData* Slot : Entry->GetAdditionalInfoSlots()) {
    if (IsValid(Slot) && Slot->GetTrigger() == Trigger) {
      UnlockAdditionalSlot(Entry->GetPrimaryAssetId(), Slot->GetSlotTag());
      return;
    }
  }
}

// The listener is found by payload category and handle. The category is read from the trigger,
// which is why callers check that the trigger still exists.
void UQD_LoreComponent::UnregisterTrigger(const UQD_CallbackObjectTriggerBase* Trigger, FDelegateHandle Handle) const {
  UQD_CallbackObjectTriggerBase::UnregisterTriggerCallback(this, Trigger->GetPayloadCategory(), Handle);
}

// ---- Unlocking ------------------------------------------------------------------------------

UQD_LoreDataAsset* UQD_LoreComponent::ResolveEntry(const FPrimaryAssetId& Id) const {
  // Looks up an entry that is already in memory and starts no load. Unlocking an entry whose asset
  // has not arrived therefore fails.
  UAssetManager* AssetManager = UAssetManager::GetIfInitialized();
  auto* Entry = AssetManager ? AssetManager->GetPrimaryAssetObject<UQD_LoreDataAsset>(Id) : nullptr;
  return IsValid(Entry) ? Entry : nullptr;
}

// True only when this call did the unlocking. A client, an entry that is not loaded and one
// already unlocked all give false, so an id enters the list once.
bool UQD_LoreComponent::UnlockLoreAsset(const FPrimaryAssetId& Id) {
  AActor* Owner = GetOwner();
  if (!IsValid(Owner) || !Owner->HasAuthority()) return false;
  UQD_LoreDataAsset* Entry = ResolveEntry(Id);
  if (!Entry || IsLoreUnlocked(Id)) return false;
  // The copy must be taken before the new id is added, because the next step finds what is new by
  // comparing the two lists.
  const TArray<FPrimaryAssetId> Previous = UnlockedLoreAssets;
  UnlockedLoreAssets.push_back(Id);
  // Called by hand, as the server gets no replication notice for its own change. It brings the
  // lookup tables and the first-time list up to date before the unlock is announced below.
  OnRep_UnlockedLoreAssets(Previous);
  MC_OnLoreAssetUnlocked(Entry);
  // Entries unlocked by default were not given a trigger registration, so there is none to remove.
  if (!Entry->bUnlockedByDefault) {
    auto Found = EntryTriggers.find(TWeakObjectPtr<UQD_LoreDataAsset>(Entry));
    if (Found != EntryTriggers.end()) {
      // Copied out because erasing the element ends the life of what Found points to.
      const FDelegateHandle Handle = Found->second;
      EntryTriggers.erase(Found);
      if (const UQD_CallbackObjectTriggerBase* Trigger = Entry->GetTrigger()) UnregisterTrigger(Trigger, Handle);
    }
  }
  return true;
}

void UQD_LoreComponent::UnlockAdditionalSlot(const FPrimaryAssetId& EntryId, FGameplayTag SlotTag) {
  AActor* Owner = GetOwner();
  if (!IsValid(Owner) || !Owner->HasAuthority()) return;
  UQD_LoreDataAsset* Entry = ResolveEntry(EntryId);
  if (!Entry) return;
  // Stops a second announcement for a slot already unlocked. The match is exact, so an unlocked
  // child tag does not count for its parent.
  if (SlotTag.IsValid() && UnlockedAdditionalSlots.HasTagExact(SlotTag)) return;
  // The tag is added before the broadcast, so listeners that query the slot already find it
  // unlocked.
  UnlockedAdditionalSlots.AddTag(SlotTag);
  OnUnlockedAdditionalSlotsChanged.Broadcast();
  MC_OnAdditionalSlotUnlocked(Entry);
  UQD_LoreAdditionalSlotData* Slot = nullptr;
  for (UQD_LoreAdditionalSlotData* Candidate : Entry->GetAdditionalInfoSlots()) {
    if (IsValid(Candidate) && Candidate->GetSlotTag() == SlotTag) {
      Slot = Candidate;
      break;
    }
  }
  // No slot of this entry carries the tag, so there is neither an entry to unlock on its behalf
  // nor a registration to remove.
  if (!Slot) return;
  // A slot can be discovered before its entry. The entry is then unlocked along with it, so an
  // unlocked slot does not sit under a locked entry.
  if (!IsLoreUnlocked(EntryId)) UnlockLoreAsset(EntryId);
  if (Entry->bUnlockedByDefault) return;
  // The key has to be built from the same entry, slot and tag as in RegisterUnlockTriggers, or the
  // registration is not found and stays active.
  auto Found = SlotTriggers.find(FQD_LoreAdditionalSlotKey{Entry, Slot, SlotTag});
  if (Found == SlotTriggers.end()) return;
  const FDelegateHandle Handle = Found->second;
  SlotTriggers.erase(Found);
  if (const UQD_CallbackObjectTriggerBase* Trigger = Slot->GetTrigger()) UnregisterTrigger(Trigger, Handle);
}

// Runs on clients when the list arrives and on the server straight from UnlockLoreAsset, so both
// derive the same data from the list.
void UQD_LoreComponent::OnRep_UnlockedLoreAssets(const TArray<FPrimaryAssetId>& PreviousUnlockedLoreAssetIds) {
  for (const FPrimaryAssetId& Id : UnlockedLoreAssets) {
    // With previous ids A and B and a current list of A, B and C, only C is marked as new. With an
    // empty previous list every id received is marked.
    if (!Contains(PreviousUnlockedLoreAssetIds, Id)) FirstTimeUnlockedLoreAssets.push_back(Id);
  }
  // Both tables are rebuilt from scratch, so they fit the list however much of it changed in one
  // update.
  UnlockedLoreIndex.clear();
  UnlockedLoreCountByType.clear();
  for (int32 I = 0; I < Num(UnlockedLoreAssets); ++I) {
    UnlockedLoreIndex.insert_or_assign(UnlockedLoreAssets[I], I);
    // The count for a type starts at zero when first touched. Two unlocked ids of one type and one
    // of another give counts of 2 and 1.
    ++UnlockedLoreCountByType[UnlockedLoreAssets[I].PrimaryAssetType.GetName()];
  }
  // Sent after the tables are complete, so a listener that queries the component sees the new
  // state.
  OnFirstTimeUnlockedEntriesChanged.Broadcast();
  OnUnlockedLoreEntriesChanged.Broadcast();
}

void UQD_LoreComponent::OnRep_UnlockedAdditionalSlots() { OnUnlockedAdditionalSlotsChanged.Broadcast(); }

void UQD_LoreComponent::MC_OnLoreAssetUnlocked(UQD_LoreDataAsset* LoreAsset) {
  QD_RPC(MC_OnLoreAssetUnlocked, LoreAsset);
  // A null entry is passed on to listeners with false as the second value; the IsValid test keeps
  // it from being read.
  OnLoreEntryUnlocked.Broadcast(LoreAsset, IsValid(LoreAsset) && LoreAsset->bUnlockedByDefault);
}

void UQD_LoreComponent::MC_OnAdditionalSlotUnlocked(UQD_LoreDataAsset* LoreAsset) {
  QD_RPC(MC_OnAdditionalSlotUnlocked, LoreAsset);
  OnLoreEntryChildSlotUnlocked.Broadcast(LoreAsset, IsValid(LoreAsset) && LoreAsset->bUnlockedByDefault);
}

// Empties the derived tables and leaves UnlockedLoreAssets alone. The next
// OnRep_UnlockedLoreAssets fills them again from that list.
void UQD_LoreComponent::ResetLookupTables() {
  UnlockedLoreIndex.clear();
  UnlockedLoreCountByType.clear();
}

void UQD_LoreComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  AActor* Owner = GetOwner();
  if (IsValid(Owner) && Owner->HasAuthority()) {
    if (IsValid(SaveObject.Get())) SaveObject->MarkAsGarbage();
    SaveObject = nullptr;
    // Lets a later BeginPlay set up the server state anew.
    bInitialized = false;
    bRegisterCallbacksPostLoad = false;
  }
  // Entries and triggers may have been unloaded meanwhile. Those that no longer resolve are passed
  // over, as the category needed to unregister can't be read from them.
  for (const auto& [WeakEntry, Handle] : EntryTriggers) {
    const UQD_LoreDataAsset* Entry = WeakEntry.Get();
    if (Entry && IsValid(Entry->GetTrigger())) UnregisterTrigger(Entry->GetTrigger(), Handle);
  }
  for (const auto& [Key, Handle] : SlotTriggers) {
    const UQD_CallbackObjectTriggerBase* Trigger = IsValid(Key.AdditionalInfoSlot.Get()) ? Key.AdditionalInfoSlot->GetTrigger() : nullptr;
    if (IsValid(Trigger)) UnregisterTrigger(Trigger, Handle);
  }
  // Cleared after both loops, which read the handles from these maps while going through them.
  EntryTriggers.clear();
  SlotTriggers.clear();
  for (const std::shared_ptr<FStreamableHandle>& Handle : LoadHandles) {
    // Cancelling keeps a load still under way from calling back into a component that has ended
    // play.
    if (Handle) Handle->CancelHandle();
  }
  LoadHandles.clear();
  Super::EndPlay(EndPlayReason);
}

// ---- Queries --------------------------------------------------------------------------------

bool UQD_LoreComponent::IsLoreUnlocked(const FPrimaryAssetId& LoreAsset) const {
  // Searches the replicated list itself, so the answer holds on server and client alike.
  return Contains(UnlockedLoreAssets, LoreAsset);
}

// Draws on the entries loaded so far, so the result grows while loading goes on. An entry whose
// type is configured twice shows up twice.
TArray<UQD_LoreDataAsset*> UQD_LoreComponent::GetAllLoreEntries(FPrimaryAssetType Type) const {
  TArray<UQD_LoreDataAsset*> Result;
  for (UQD_LoreDataAsset* Entry : LoadedLorePrimaryAssets) {
    if (IsValid(Entry) && Entry->GetPrimaryAssetId().PrimaryAssetType == Type) Result.push_back(Entry);
  }
  return Result;
}

// Together with GetLockedLoreEntries this splits the loaded entries of a type in two: of five
// entries with two unlocked, this gives two and the other three. Both keep the order of loading.
TArray<UQD_LoreDataAsset*> UQD_LoreComponent::GetUnlockedLoreEntries(FPrimaryAssetType Type) const {
  TArray<UQD_LoreDataAsset*> Result;
  for (UQD_LoreDataAsset* Entry : GetAllLoreEntries(Type)) {
    if (IsLoreUnlocked(Entry->GetPrimaryAssetId())) Result.push_back(Entry);
  }
  return Result;
}

TArray<UQD_LoreDataAsset*> UQD_LoreComponent::GetLockedLoreEntries(FPrimaryAssetType Type) const {
  TArray<UQD_LoreDataAsset*> Result;
  for (UQD_LoreDataAsset* Entry : GetAllLoreEntries(Type)) {
    if (!IsLoreUnlocked(Entry->GetPrimaryAssetId())) Result.push_back(Entry);
  }
  return Result;
}

// Covers every type at once. An id can be unlocked on a client before its asset has loaded; it is
// left out here until then.
TArray<UQD_LoreDataAsset*> UQD_LoreComponent::GetAllUnlockedLoreDataAssets() const {
  TArray<UQD_LoreDataAsset*> Result;
  for (UQD_LoreDataAsset* Entry : LoadedLorePrimaryAssets) {
    if (IsValid(Entry) && IsLoreUnlocked(Entry->GetPrimaryAssetId())) Result.push_back(Entry);
  }
  return Result;
}

bool UQD_LoreComponent::IsLoreEntryUnlocked(const UQD_LoreDataAsset* LoreAsset) const {
  return IsValid(LoreAsset) && IsLoreUnlocked(LoreAsset->GetPrimaryAssetId());
}

bool UQD_LoreComponent::IsAdditionalSlotUnlocked(const UQD_LoreAdditionalSlotData* AdditionalSlot) const {
  return IsValid(AdditionalSlot) && IsAdditionalSlotUnlockedByTag(AdditionalSlot->GetSlotTag());
}

bool UQD_LoreComponent::IsAdditionalSlotUnlockedByTag(FGameplayTag AdditionalSlot) const {
  // An invalid tag answers false. The match is exact: with Lore.Castle.Key unlocked, asking for
  // Lore.Castle still gives false.
  return AdditionalSlot.IsValid() && UnlockedAdditionalSlots.HasTagExact(AdditionalSlot);
}

bool UQD_LoreComponent::WasLoreEntryFirstTimeUnlocked(const FPrimaryAssetId& LoreEntryId) const {
  // The list marks entries newly unlocked until RemoveFirstTimeUnlockedState takes them off. Being
  // unlocked and being marked as new are thus separate answers.
  return Contains(FirstTimeUnlockedLoreAssets, LoreEntryId);
}

bool UQD_LoreComponent::HasCategoryAnyLoreAssets(FPrimaryAssetType CategoryType) const {
  return !GetAllLoreEntries(CategoryType).empty();
}

bool UQD_LoreComponent::HasCategoryAnyUnlockedLoreAssets(FPrimaryAssetType CategoryType) const {
  return !GetUnlockedLoreEntries(CategoryType).empty();
}

bool UQD_LoreComponent::HasCategoryAnyFirstTimeDiscoveries(FPrimaryAssetType CategoryType) const {
  for (const UQD_LoreDataAsset* Entry : GetAllLoreEntries(CategoryType)) {
    // One marked entry is enough. The answer turns false again when the last marked entry of this
    // type has been taken off the list.
    if (WasLoreEntryFirstTimeUnlocked(Entry->GetPrimaryAssetId())) return true;
  }
  return false;
}

bool UQD_LoreComponent::HasSubCategoryAnyLoreAssets(FPrimaryAssetType CategoryType, FGameplayTag SubCategoryTag) const {
  // An entry without a sub-category could carry an equally invalid tag and would match, so an
  // invalid tag is refused first. The two methods below do the same.
  if (!SubCategoryTag.IsValid()) return false;
  for (const UQD_LoreDataAsset* Entry : GetAllLoreEntries(CategoryType)) {
    if (Entry->GetSubCategory() == SubCategoryTag) return true;
  }
  return false;
}

bool UQD_LoreComponent::HasSubCategoryAnyUnlockedLoreAssets(FPrimaryAssetType CategoryType,
                                                             FGameplayTag SubCategoryTag) const {
  if (!SubCategoryTag.IsValid()) return false;
  // Goes through the unlocked entries alone, so a sub-category whose entries are all locked gives
  // false.
  for (const UQD_LoreDataAsset* Entry : GetUnlockedLoreEntries(CategoryType)) {
    if (Entry->GetSubCategory() == SubCategoryTag) return true;
  }
  return false;
}

bool UQD_LoreComponent::HasSubCategoryAnyFirstTimeDiscoveries(FPrimaryAssetType CategoryType,
                                                               FGameplayTag SubCategoryTag) {
  if (!SubCategoryTag.IsValid()) return false;
  for (const UQD_LoreDataAsset* Entry : GetAllLoreEntries(CategoryType)) {
    // Both conditions must hold for the same entry. A new discovery elsewhere in the category does
    // not count for this sub-category.
    if (Entry->GetSubCategory() == SubCategoryTag && WasLoreEntryFirstTimeUnlocked(Entry->GetPrimaryAssetId())) {
      return true;
    }
  }
  return false;
}

void UQD_LoreComponent::RemoveFirstTimeUnlockedState(const FPrimaryAssetId& LoreEntryId) {
  // Takes off every occurrence of the id. The entry stays unlocked, and the broadcast goes out
  // even when the id was not on the list.
  std::erase(FirstTimeUnlockedLoreAssets, LoreEntryId);
  OnFirstTimeUnlockedEntriesChanged.Broadcast();
}

// ---- Widgets --------------------------------------------------------------------------------

namespace {
// Serves both widget kinds below: TWidget is the class the result must derive from, TClassPtr the
// soft class pointer that names the actual one.
template <class TWidget, class TClassPtr>
TWidget* MakeLoreWidget(UWorld* World, const TClassPtr& WidgetType) {
  if (!World || WidgetType.IsNull()) return nullptr;
  UClass* Class = WidgetType.Get();
  // Reached when the class is not in memory yet. The load is synchronous, so the caller waits for
  // it the first time a widget type is used.
  if (!Class) Class = WidgetType.LoadSynchronous();
  // Checked before creation, so that no widget is made from a class that the cast would then
  // reject.
  if (!Class || !Class->IsChildOf(TWidget::StaticClass())) return nullptr;
  return Cast<TWidget>(CreateWidget(World, Class));
}
}  // namespace

UQD_LoreDataAssetWidget* UQD_LoreComponent::GetLoreDataAssetWidget(UQD_LoreDataAsset* LoreAsset) {
  if (!IsValid(LoreAsset)) return nullptr;
  auto* Widget = MakeLoreWidget<UQD_LoreDataAssetWidget>(GetWorld(), LoreAsset->GetVisualizationWidgetType());
  // The entry is applied before the widget is handed out, so the caller gets it already filled.
  // Without a usable widget class the caller gets null.
  if (Widget) Widget->ApplyDataAsset(LoreAsset);
  return Widget;
}

UQD_LoreAdditionalInfoSlotWidget* UQD_LoreComponent::GetAdditionalInfoAssetWidget(
    UQD_LoreAdditionalSlotData* AdditionalSlot) {
  if (!IsValid(AdditionalSlot)) return nullptr;
  auto* Widget =
      MakeLoreWidget<UQD_LoreAdditionalInfoSlotWidget>(GetWorld(), AdditionalSlot->GetVisualizationWidgetType());
  // A locked slot gets a widget too and is told that it is locked. The state is the one at
  // creation; a later unlock is not passed on from here.
  if (Widget) Widget->ApplyInfo(AdditionalSlot, IsAdditionalSlotUnlocked(AdditionalSlot));
  return Widget;
}
