#pragma once
// The recipes a holder knows, replicated as a fast array. An entry travels as a 32-bit hash of
// its id when both ends' recipe id registries agree (their digests are compared first), and in
// full otherwise; one delta update carries at most a budget of entries.

#include "Framework/PrimaryDataAsset.h"
#include "Net/FastArraySerializer.h"
#include "Object/WeakObjectPtr.h"

class UAssetManager;

// Every recipe id the asset manager knows, by hash; hashes two ids share are left out, so those
// ids always travel in full.
struct FQD_RecipeIdRegistry {
  TWeakObjectPtr<UAssetManager> SourceAssetManager;
  TMap<uint32, FPrimaryAssetId> IdsByHash;
  uint8 Digest[16] = {};

  // Rebuilds from the ids (sorted by their texts, case-insensitively) and digests them.
  void Rebuild(TArray<FPrimaryAssetId> Ids);
  // The id of a compact hash, or none.
  const FPrimaryAssetId* Find(uint32 Hash) const;
  // The registry maps the id's hash to exactly this id.
  bool IsCompact(const FPrimaryAssetId& Id) const;
};

namespace QD_RecipeList {
// The process's registry, built from the current asset manager once its first scan is done;
// none before.
FQD_RecipeIdRegistry* GetRecipeIdRegistry();
// "Type:Name", or empty when either part is none.
FString GetRecipeText(const FPrimaryAssetId& Id);
// The ordering of the registry: texts compared ignoring ASCII case.
bool RecipeTextLess(const FPrimaryAssetId& A, const FPrimaryAssetId& B);
}  // namespace QD_RecipeList

struct FQD_ReplicatedRecipeEntry : public FFastArraySerializerItem {
  QD_STRUCT_DERIVED(FQD_ReplicatedRecipeEntry, FFastArraySerializerItem)

  FPrimaryAssetId Recipe;

  bool NetSerialize(FBitArchive& Ar, FNetPackageMap* Map, bool& bOutSuccess);
};

struct FQD_ReplicatedRecipeList : public FFastArraySerializer {
  QD_STRUCT_DERIVED(FQD_ReplicatedRecipeList, FFastArraySerializer)

  TArray<FQD_ReplicatedRecipeEntry> Items;

  // ---- Operations of the holder -----------------------------------------------------------
  // Adds a recipe once; true when it was new.
  bool Add(const FPrimaryAssetId& Recipe);
  bool Contains(const FPrimaryAssetId& Recipe) const { return RecipeSet.contains(Recipe); }
  TArray<FPrimaryAssetId> GetRecipes() const;
  int64 GetRevision() const { return Revision; }
  bool IsReady() const { return bReady; }
  int32 GetLoadCount() const { return LoadCount; }
  // After the list's contents were loaded: every entry becomes new for replication.
  void OnLoaded();
  // The holder finished changing the list.
  void Publish();

  // ---- Replication ------------------------------------------------------------------------
  // Chooses the entries of one delta update given the ids the receiver holds (none before its
  // first update).
  void ChooseUpdate(const TSet<int32>* ReceiverIds);
  const TSet<int32>& GetUpdateSet() const { return UpdateSet; }
  bool ShouldWriteFastArrayItem(const FQD_ReplicatedRecipeEntry& Item) const {
    return UpdateSet.contains(Item.ReplicationID);
  }
  bool NetDeltaSerialize(FNetDeltaSerializeInfo& DeltaParms);
  void PostReplicatedAdd(const TArray<int32>& AddedIndices, int32 FinalSize);

 private:
  TSet<FPrimaryAssetId> RecipeSet;
  TSet<int32> UpdateSet;
  int32 LoadCount = 0;
  int64 Revision = 0;
  bool bReady = false;
  // The sender's count of entries, as the last update said.
  int32 ReplicatedCount = 0;
};
