/*
 * Holds the marker array's lookup by handle and the life cycle of each marker's features. When
 * markers arrive by replication, PostReplicatedAdd enters them in HandleToIndex and then calls
 * HandleMarkerAdded, which creates the features and broadcasts the event; PreReplicatedRemove
 * calls HandleMarkerRemoved while the items are still in place. TickFeatures drives the features
 * that asked for ticks. Find depends on HandleToIndex and on bHandleIndexDirty, so code that moves
 * items must set the flag or rebuild the index.
 */
#include "Markers/QD_MapMarker.h"

#include "Components/QD_MapManager.h"
#include "Markers/QD_MarkerArchetype.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

QD_IMPLEMENT_STRUCT(FQD_MarkerHandle, QDWorldMap) { QD_PROPERTY(R, Id, CPF_SaveGame | CPF_BlueprintVisible); }

QD_IMPLEMENT_STRUCT(FQD_MapMarker, QDWorldMap) {
  QD_PROPERTY(R, CategoryTag, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, DisplayName, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Location, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Rotation, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Payloads, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, Archetype, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Handle, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  // Skipped by replication because the feature objects exist only on the machine that made them.
  QD_PROPERTY(R, Features, CPF_Transient | CPF_RepSkip);
}

QD_IMPLEMENT_STRUCT(FQD_MarkerSpec, QDWorldMap) {
  QD_PROPERTY(R, ArchetypeTag, CPF_Edit | CPF_BlueprintVisible | CPF_SaveGame);
  QD_PROPERTY(R, Transform, CPF_Edit | CPF_BlueprintVisible | CPF_SaveGame);
  QD_PROPERTY(R, DisplayName, CPF_Edit | CPF_BlueprintVisible | CPF_SaveGame);
  QD_PROPERTY(R, IsPersistent, CPF_Edit | CPF_BlueprintVisible | CPF_SaveGame);
  QD_PROPERTY(R, Payloads, CPF_Edit | CPF_BlueprintVisible | CPF_SaveGame);
  QD_PROPERTY(R, PreferredHandle, CPF_Edit | CPF_BlueprintVisible | CPF_SaveGame);
}

QD_IMPLEMENT_STRUCT(FQD_MarkerEventDelegateHandle, QDWorldMap) {}

QD_IMPLEMENT_STRUCT(FQD_MarkerArray, QDWorldMap) {
  QD_PROPERTY(R, Items);
  QD_PROPERTY(R, OwningManager, CPF_RepSkip | CPF_Transient);
  QD_PROPERTY(R, HandleToIndex, CPF_RepSkip | CPF_Transient);
}
QD_NET_DELTA_SERIALIZER(FQD_MarkerArray)

const FInstancedStruct* FQD_MapMarker::FindPayload(const UScriptStruct* Type) const {
  for (const FInstancedStruct& Payload : Payloads) {
    // The type must match exactly, so a payload of a derived struct is passed over. With several
    // payloads of one type the first wins.
    if (Payload.IsValid() && Payload.GetScriptStruct() == Type) return &Payload;
  }
  return nullptr;
}

void FQD_MarkerArray::RebuildIndex() {
  // Cleared first so that handles of removed items do not linger. Items 11, 22 and 33 give 11 to
  // 0, 22 to 1 and 33 to 2.
  HandleToIndex.clear();
  for (int32 I = 0; I < Num(Items); ++I) HandleToIndex[Items[I].Handle] = I;
  bHandleIndexDirty = false;
}

FQD_MapMarker* FQD_MarkerArray::Find(const FQD_MarkerHandle& Handle) {
  if (bHandleIndexDirty) RebuildIndex();
  const auto It = HandleToIndex.find(Handle);
  // The index is only a hint. The range check and the handle comparison below turn an outdated
  // entry into null instead of another marker. The pointer returned leads into Items and must not
  // be kept across a change of that array.
  if (It == HandleToIndex.end() || It->second < 0 || It->second >= Num(Items)) return nullptr;
  FQD_MapMarker& Item = Items[It->second];
  return Item.Handle == Handle ? &Item : nullptr;
}

void FQD_MarkerArray::HandleMarkerAdded(FQD_MapMarker& Item) {
  UQD_MapManager* Manager = OwningManager.Get();
  // Emptied first so that a second call for the same item does not double its features.
  Item.Features.clear();
  if (const UQD_MarkerArchetype* Archetype = Item.Archetype.Get()) {
    for (UQD_MarkerFeature* Template : Archetype->Features) {
      if (!IsValid(Template)) continue;
      // The archetype's feature serves as the template: the new object starts with its values but
      // has its own state, so markers of one archetype do not affect each other.
      Item.Features.push_back(NewObject<UQD_MarkerFeature>(Manager, Template->GetClass(), NAME_None, RF_NoFlags, Template));
    }
  }
  // Runs only after all features exist, so OnMarkerAdded can already see its siblings through the
  // marker. Handle is set before that call, and bWantsTick is read after it, so a feature may
  // still ask for ticks there.
  for (UQD_MarkerFeature* Feature : Item.Features) {
    Feature->Handle = Item.Handle;
    Feature->OnMarkerAdded({Manager, &Item, 0.f});
    if (!Feature->bWantsTick) continue;
    const bool bTracked = std::any_of(TickingFeatures.begin(), TickingFeatures.end(),
                                      [Feature](const auto& Entry) { return Entry.second.Get() == Feature; });
    if (!bTracked) TickingFeatures.emplace_back(Item.Handle, Feature);
  }
  OnMarkerEvent.Broadcast(EQD_MarkerEventType::Added, Item, Manager);
  UE_LOG(LogQDWorldMap, Log, "Marker with handle %u added to %s", Item.Handle.Id, GetNameSafe(Manager).c_str());
}

void FQD_MarkerArray::HandleMarkerRemoved(FQD_MapMarker& Item) {
  UQD_MapManager* Manager = OwningManager.Get();
  for (UQD_MarkerFeature* Feature : Item.Features) {
    if (!IsValid(Feature)) continue;
    if (Feature->bWantsTick) {
      // Ticking ends before OnMarkerRemoved is called. Entries whose feature no longer exists are
      // swept out along the way.
      std::erase_if(TickingFeatures, [Feature](const auto& Entry) { return !Entry.second.IsValid() || Entry.second.Get() == Feature; });
    }
    Feature->OnMarkerRemoved({Manager, &Item, 0.f});
  }
  OnMarkerEvent.Broadcast(EQD_MarkerEventType::Removed, Item, Manager);
  UE_LOG(LogQDWorldMap, Log, "Marker with handle %u removed from %s", Item.Handle.Id, GetNameSafe(Manager).c_str());
}

void FQD_MarkerArray::TickFeatures(float DeltaTime) {
  UQD_MapManager* Manager = OwningManager.Get();
  // From the back: a feature may remove its own marker while ticking.
  for (int32 I = Num(TickingFeatures) - 1; I >= 0; --I) {
    // One tick can drop several entries. With three entries of one marker, the tick at 2 may
    // remove them all, and 1 and 0 are then out of range.
    if (I >= Num(TickingFeatures)) continue;
    // Copied, not referenced, because the tick may erase this entry from the array.
    const auto [Handle, WeakFeature] = TickingFeatures[I];
    UQD_MarkerFeature* Feature = WeakFeature.Get();
    // Looked up anew for each entry, since an earlier tick may have moved or removed items.
    FQD_MapMarker* Item = Feature ? Find(Handle) : nullptr;
    if (Item) Feature->TickFeature({Manager, Item, DeltaTime});
  }
}

void FQD_MarkerArray::PreReplicatedRemove(const TArray<int32>& RemovedIndices, int32) {
  for (int32 Index : RemovedIndices) {
    if (Index < 0 || Index >= Num(Items)) continue;
    // Must come before the erase and before the array closes up, as listeners and features are
    // handed the item itself.
    HandleMarkerRemoved(Items[Index]);
    HandleToIndex.erase(Items[Index].Handle);
  }
  // The engine closes the holes afterwards, which moves the items behind them.
  bHandleIndexDirty = true;
}

void FQD_MarkerArray::PostReplicatedAdd(const TArray<int32>& AddedIndices, int32) {
  if (bHandleIndexDirty) {
    RebuildIndex();
  } else {
    for (int32 Index : AddedIndices) {
      if (Index >= 0 && Index < Num(Items)) HandleToIndex[Items[Index].Handle] = Index;
    }
  }
  // A second pass, so that a listener told of one new marker can already find the others of the
  // same batch by handle.
  for (int32 Index : AddedIndices) {
    if (Index >= 0 && Index < Num(Items)) HandleMarkerAdded(Items[Index]);
  }
}

void FQD_MarkerArray::PostReplicatedReceive(const FFastArrayPostReceiveParameters&) {
  if (bHandleIndexDirty) RebuildIndex();
}

QD_IMPLEMENT_CLASS(UQD_MarkersBlueprintFunctionLibrary, QDWorldMap) { QD_FUNCTION(R, IsEqualHandle, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable | FUNC_BlueprintPure, {"A", "B"}); }
