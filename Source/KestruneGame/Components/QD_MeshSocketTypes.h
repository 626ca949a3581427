#pragma once
// The state of one mesh socket and the replicated, saved list of every socket's state.

#include <functional>

#include "Framework/StaticMeshComponent.h"
#include "Net/FastArraySerializer.h"
#include "Object/SoftObjectPath.h"
#include "Tags/GameplayTagContainer.h"

struct FMeshSocketState {
  QD_STRUCT(FMeshSocketState)

  TSoftObjectPtr<UStaticMesh> MeshAsset;
  FGameplayTagContainer TypeTags;
  // The socket is occupied.
  bool bHasSocketSet = false;
};

struct FMeshSocketStateEntry : FFastArraySerializerItem {
  QD_STRUCT_DERIVED(FMeshSocketStateEntry, FFastArraySerializerItem)

  FName SocketName;
  FMeshSocketState State;
};

struct FMeshSocketStateArray : FFastArraySerializer {
  QD_STRUCT_DERIVED(FMeshSocketStateArray, FFastArraySerializer)

  TArray<FMeshSocketStateEntry> Items;

  // Client side: the indices of items that replication added or changed, and the first
  // complete update.
  std::function<void(const TArray<int32>&)> OnItemsChanged;
  std::function<void()> OnInitialReplication;
  bool bInitialReplicationDone = false;

  FMeshSocketStateEntry* FindEntry(FName SocketName);

  void PostReplicatedAdd(const TArray<int32>& AddedIndices, int32 FinalSize);
  void PostReplicatedChange(const TArray<int32>& ChangedIndices, int32 FinalSize);
  void PostReplicatedReceive(const FFastArrayPostReceiveParameters& Parameters);
  bool NetDeltaSerialize(FNetDeltaSerializeInfo& Parms) {
    return FastArrayDeltaSerialize<FMeshSocketStateEntry, FMeshSocketStateArray>(Items, Parms, *this);
  }
};
