/*
 * Defines the data that makes up a marker and the array that replicates it. An FQD_MarkerSpec
 * describes a marker to be added, an FQD_MapMarker is the live item, and an FQD_MarkerHandle names
 * it wherever a pointer would not last. FQD_MarkerArray finds items by handle, runs their features
 * and reports adds and removals through OnMarkerEvent.
 */
#pragma once
// Map markers: points of interest on a world map, replicated as a fast array. Each machine
// builds its own feature objects per marker from the marker's archetype; features never travel.

#include "Core/Text.h"
#include "Net/FastArraySerializer.h"
#include "Object/Delegates.h"
#include "Object/InstancedStruct.h"
#include "Tags/GameplayTagContainer.h"

class UQD_MapManager;
class UQD_MarkerArchetype;
class UQD_MarkerFeature;
struct FQD_MarkerArray;

// Identifies a marker by number, with 0 meaning none. Equality and hash both use Id alone, so the
// handle can serve as a map key.
struct FQD_MarkerHandle {
  QD_STRUCT(FQD_MarkerHandle)
  uint32 Id = 0;
  bool IsValid() const { return Id != 0; }
  bool operator==(const FQD_MarkerHandle& Other) const { return Id == Other.Id; }
  friend uint32 GetTypeHash(const FQD_MarkerHandle& Handle) { return Handle.Id; }
};

enum class EQD_MarkerEventType : uint8 { Added = 0, Changed = 1, Removed = 2 };

struct FQD_MapMarker : FFastArraySerializerItem {
  QD_STRUCT_DERIVED(FQD_MapMarker, FFastArraySerializerItem)

  FGameplayTag CategoryTag;
  FText DisplayName;
  FVector Location = FVector::ZeroVector;
  FRotator Rotation = FRotator::ZeroRotator;
  TArray<FInstancedStruct> Payloads;
  // May be null; the marker then gets no features.
  TObjectPtr<UQD_MarkerArchetype> Archetype;
  FQD_MarkerHandle Handle;
  // This machine's feature instances; not replicated.
  TArray<TObjectPtr<UQD_MarkerFeature>> Features;

  const FInstancedStruct* FindPayload(const UScriptStruct* Type) const;
  template <typename T>
  const T* FindPayload() const {
    // The cast is sound because FindPayload returns only a payload whose struct type is exactly T.
    // The pointer leads into the payload's own memory and lasts no longer than the payload.
    const FInstancedStruct* Found = FindPayload(StaticStructOf<T>());
    return Found ? reinterpret_cast<const T*>(Found->GetMemory()) : nullptr;
  }
};

// The wish from which a marker is made. It stays separate from the live marker: moving a
// persistent marker leaves the saved spec alone, so a reload puts it back at the spec's location.
struct FQD_MarkerSpec {
  QD_STRUCT(FQD_MarkerSpec)
  FGameplayTag ArchetypeTag;
  FTransform Transform = FTransform::Identity;
  FText DisplayName;
  bool IsPersistent = false;
  TArray<FInstancedStruct> Payloads;
  // 0: the manager chooses.
  FQD_MarkerHandle PreferredHandle;
};

// Passed to feature callbacks. Marker points into the array's items, so a feature should keep the
// handle and not this pointer. DeltaTime is 0 except in TickFeature.
struct FQD_MarkerFeatureContext {
  UQD_MapManager* Manager = nullptr;
  FQD_MapMarker* Marker = nullptr;
  float DeltaTime = 0.f;
};

DECLARE_MULTICAST_DELEGATE_ThreeParams(FQD_OnMarkerEvent, EQD_MarkerEventType, const FQD_MapMarker&, UQD_MapManager*);
DECLARE_DYNAMIC_DELEGATE_ThreeParams(FQD_OnMarkerEventDynamic, EQD_MarkerEventType, EventType, const FQD_MapMarker&, Marker,
                                     UQD_MapManager*, Manager);

struct FQD_MarkerEventDelegateHandle {
  QD_STRUCT(FQD_MarkerEventDelegateHandle)
  FDelegateHandle Handle;
};

struct FQD_MarkerArray : FFastArraySerializer {
  QD_STRUCT_DERIVED(FQD_MarkerArray, FFastArraySerializer)

  TArray<FQD_MapMarker> Items;
  TWeakObjectPtr<UQD_MapManager> OwningManager;
  TMap<FQD_MarkerHandle, int32> HandleToIndex;

  // Holds the handle beside the weak feature because item addresses change as the array grows or
  // shrinks; TickFeatures finds the item again by handle.
  TArray<std::pair<FQD_MarkerHandle, TWeakObjectPtr<UQD_MarkerFeature>>> TickingFeatures;
  bool bHandleIndexDirty = false;
  FQD_OnMarkerEvent OnMarkerEvent;

  // The item with the handle, rebuilding the index first when it is stale; none when absent.
  FQD_MapMarker* Find(const FQD_MarkerHandle& Handle);
  // Const is cast away because even a lookup may have to rebuild the index; the items themselves
  // are not altered.
  const FQD_MapMarker* Find(const FQD_MarkerHandle& Handle) const { return const_cast<FQD_MarkerArray*>(this)->Find(Handle); }
  bool Contains(const FQD_MarkerHandle& Handle) const { return Find(Handle) != nullptr; }
  void RebuildIndex();

  void HandleMarkerAdded(FQD_MapMarker& Item);
  void HandleMarkerRemoved(FQD_MapMarker& Item);
  void TickFeatures(float DeltaTime);

  // Client callbacks.
  void PreReplicatedRemove(const TArray<int32>& RemovedIndices, int32 FinalSize);
  void PostReplicatedAdd(const TArray<int32>& AddedIndices, int32 FinalSize);
  void PostReplicatedReceive(const FFastArrayPostReceiveParameters& Parameters);

  bool NetDeltaSerialize(FNetDeltaSerializeInfo& Parms) {
    // Items go through the fast array serializer, which sends changed items instead of the whole
    // array and calls the client callbacks above.
    return FastArrayDeltaSerialize<FQD_MapMarker, FQD_MarkerArray>(Items, Parms, *this);
  }
};

class UQD_MarkersBlueprintFunctionLibrary : public UObject {
  QD_CLASS(UQD_MarkersBlueprintFunctionLibrary, UObject)
  static bool IsEqualHandle(const FQD_MarkerHandle& A, const FQD_MarkerHandle& B) { return A.Id == B.Id; }
};
