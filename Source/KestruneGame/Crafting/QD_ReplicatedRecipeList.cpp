/*
 * Replicates a list of recipe ids, sending an id as a 32-bit hash when the recipe catalogue
 * resolves it and as two names otherwise. The registry maps hashes to ids and digests the sorted
 * catalogue; the reader refuses an update whose digest differs from its own. The sender fills the
 * list by Add or a load and then calls Publish. NetDeltaSerialize writes a header, lets
 * ChooseUpdate pick the entries that fit and passes them to the fast array. GetRecipes stays empty
 * until the list is ready, which on the reader needs the announced number of entries.
 */
#include "KestruneGame/Crafting/QD_ReplicatedRecipeList.h"

#include <algorithm>
#include <cstring>

#include "Core/Console.h"
#include "Core/Hash.h"
#include "KestruneGame/Core/KestruneGlobals.h"
#include "Framework/AssetManager.h"
#include "KestruneGame/Core/KestruneEngineBlueprintFunctionLibrary.h"
#include "Net/BitArchive.h"
#include "Net/NetTypes.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FQD_ReplicatedRecipeEntry, KestruneGame) {
  QD_PROPERTY(R, Recipe);
}
QD_NET_SERIALIZER(FQD_ReplicatedRecipeEntry)

QD_IMPLEMENT_STRUCT(FQD_ReplicatedRecipeList, KestruneGame) {
  QD_PROPERTY(R, Items);
}
QD_NET_DELTA_SERIALIZER(FQD_ReplicatedRecipeList)

namespace {
// By cost alone 7936 / 9 = 881 compact entries fit, so the limit of 512 is reached first. A full
// entry with a text of 30 characters costs 32 + 2 * 30 = 92, so the budget ends after 86 of those.
constexpr int32 UpdateBudget = 7936;
constexpr int32 MaxEntriesPerUpdate = 512;
constexpr int32 CompactEntryCost = 9;
constexpr int32 FullEntryBaseCost = 32;

uint32 RecipeHash(const FPrimaryAssetId& Id) {
  return UKestruneEngineBlueprintFunctionLibrary::GetPrimaryAssetTypeHash(Id);
}
}  // namespace

FString QD_RecipeList::GetRecipeText(const FPrimaryAssetId& Id) {
  // An id lacking either half gives an empty text and not a lone ":" with the other half.
  if (Id.PrimaryAssetType.GetName().IsNone() || Id.PrimaryAssetName.IsNone()) return FString();
  return Id.PrimaryAssetType.ToString() + ":" + Id.PrimaryAssetName.ToString();
}

namespace {
// Texts ordered by code unit with ASCII letters taken in lower case.
bool TextLessIgnoringAsciiCase(const FString& A, const FString& B) {
  return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) {
    const auto Lower = [](char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; };
    // Compared as unsigned, because plain char is signed on some platforms and not on others.
    // Bytes above 127 would then sort differently on two peers and change the digest.
    return static_cast<unsigned char>(Lower(X)) < static_cast<unsigned char>(Lower(Y));
  });
}
}  // namespace

bool QD_RecipeList::RecipeTextLess(const FPrimaryAssetId& A, const FPrimaryAssetId& B) {
  return TextLessIgnoringAsciiCase(GetRecipeText(A), GetRecipeText(B));
}

void FQD_RecipeIdRegistry::Rebuild(TArray<FPrimaryAssetId> Ids) {
  IdsByHash.clear();
  // Each id's text once, rather than at every comparison.
  TArray<std::pair<FString, FPrimaryAssetId>> Sorted;
  Sorted.reserve(Ids.size());
  for (const FPrimaryAssetId& Id : Ids) Sorted.emplace_back(QD_RecipeList::GetRecipeText(Id), Id);
  // Sorting keeps the digest independent of the order in which ids arrive. Texts that differ only
  // in letter case keep their incoming order.
  std::stable_sort(Sorted.begin(), Sorted.end(),
                   [](const auto& A, const auto& B) { return TextLessIgnoringAsciiCase(A.first, B.first); });
  FMD5 Md5;
  TSet<uint32> Colliding;
  for (const auto& [Text, Id] : Sorted) {
    // The zero marks where each text ends: without it "ab", "c" and "a", "bc" would give the same
    // digest.
    Md5.Update(Text.c_str(), Text.size() + 1);  // with its terminating zero
    const uint32 Hash = RecipeHash(Id);
    // Collisions are noted now and erased after the loop. Erasing at once would let a third id
    // with the same hash in as if it were unique. Ids dropped this way are sent by their full
    // names.
    if (IdsByHash.contains(Hash)) Colliding.insert(Hash);
    IdsByHash.insert_or_assign(Hash, Id);
  }
  for (uint32 Hash : Colliding) IdsByHash.erase(Hash);
  Md5.Final(Digest);
}

const FPrimaryAssetId* FQD_RecipeIdRegistry::Find(uint32 Hash) const {
  auto It = IdsByHash.find(Hash);
  return It == IdsByHash.end() ? nullptr : &It->second;
}

bool FQD_RecipeIdRegistry::IsCompact(const FPrimaryAssetId& Id) const {
  const FPrimaryAssetId* Found = Find(RecipeHash(Id));
  // Finding the hash is not enough: an id outside the catalogue can share a hash with one inside
  // it, so the ids are compared too.
  return Found && *Found == Id;
}

// Gives null until the asset manager has finished its first scan, since a digest over a partial
// catalogue would not match a peer's. Callers then fall back to full names.
FQD_RecipeIdRegistry* QD_RecipeList::GetRecipeIdRegistry() {
  static FQD_RecipeIdRegistry Registry;
  static bool bBuilt = false;
  UAssetManager* AssetManager = UAssetManager::GetIfInitialized();
  if (!AssetManager || !AssetManager->HasInitialScanCompleted()) return nullptr;
  // Built once per asset manager: ids it gains later are not picked up until another manager takes
  // its place.
  if (!bBuilt || Registry.SourceAssetManager.Get() != AssetManager) {
    TArray<FPrimaryAssetId> Ids;
    AssetManager->GetPrimaryAssetIdList(FPrimaryAssetType(KestruneNames::CraftingRecipe), Ids);
    Registry.Rebuild(std::move(Ids));
    Registry.SourceAssetManager = AssetManager;
    bBuilt = true;
  }
  return &Registry;
}

bool FQD_ReplicatedRecipeEntry::NetSerialize(FBitArchive& Ar, FNetPackageMap* Map, bool& bOutSuccess) {
  const FQD_RecipeIdRegistry* Registry = QD_RecipeList::GetRecipeIdRegistry();
  // False while loading, and then overwritten by the bit read next, so the sender's choice of form
  // decides how the reader goes on.
  bool bCompact = Ar.IsSaving() && Registry && Registry->IsCompact(Recipe);
  Ar.SerializeBit(bCompact);
  if (bCompact) {
    uint32 Hash = Ar.IsSaving() ? RecipeHash(Recipe) : 0u;
    Ar << Hash;
    if (Ar.IsLoading()) {
      // A hash that cannot be resolved is an error, as no name was sent to fall back on.
      const FPrimaryAssetId* Found = Registry ? Registry->Find(Hash) : nullptr;
      if (Found) {
        Recipe = *Found;
      } else {
        Ar.SetError();
      }
    }
  } else {
    FName Type = Recipe.PrimaryAssetType.GetName();
    FName Name = Recipe.PrimaryAssetName;
    Ar << Type;
    Ar << Name;
    if (Ar.IsLoading()) Recipe = FPrimaryAssetId(FPrimaryAssetType(Type), Name);
  }
  // Checked in both directions, so a half-empty id fails when written as well as when read.
  if (Recipe.PrimaryAssetType.GetName().IsNone() || Recipe.PrimaryAssetName.IsNone()) Ar.SetError();
  bOutSuccess = !Ar.IsError();
  return bOutSuccess;
}

bool FQD_ReplicatedRecipeList::Add(const FPrimaryAssetId& Recipe) {
  // RecipeSet mirrors the recipes in Items, so a duplicate is found without walking the list.
  if (!Recipe.IsValid() || RecipeSet.contains(Recipe)) return false;
  RecipeSet.insert(Recipe);
  FQD_ReplicatedRecipeEntry& Entry = Items.emplace_back();
  Entry.Recipe = Recipe;
  // Revision stays as it is until Publish, but a connection still gets the entry, because
  // NetDeltaSerialize compares entry counts too.
  MarkItemDirty(Entry);
  return true;
}

TArray<FPrimaryAssetId> FQD_ReplicatedRecipeList::GetRecipes() const {
  TArray<FPrimaryAssetId> Recipes;
  if (!bReady) return Recipes;
  for (const FQD_ReplicatedRecipeEntry& Entry : Items) Recipes.push_back(Entry.Recipe);
  return Recipes;
}

void FQD_ReplicatedRecipeList::OnLoaded() {
  ++LoadCount;
  // Hides the loaded recipes from GetRecipes until Publish is called.
  bReady = false;
  RecipeSet.clear();
  for (FQD_ReplicatedRecipeEntry& Entry : Items) {
    RecipeSet.insert(Entry.Recipe);
    // Without an id the entry counts as new and MarkItemDirty gives it a fresh one, so it is not
    // mistaken for an entry a connection held before the load.
    Entry.ReplicationID = INDEX_NONE;
    Entry.ReplicationKey = INDEX_NONE;
    Entry.MostRecentArrayReplicationKey = INDEX_NONE;
    MarkItemDirty(Entry);
  }
  MarkArrayDirty();
}

void FQD_ReplicatedRecipeList::Publish() {
  ++Revision;
  bReady = true;
  MarkArrayDirty();
}

void FQD_ReplicatedRecipeList::ChooseUpdate(const TSet<int32>* ReceiverIds) {
  UpdateSet.clear();
  int32 Budget = UpdateBudget;
  int32 CountLimit = MaxEntriesPerUpdate;
  if (IConsoleVariable* Max = IConsoleManager::Get().FindConsoleVariable("net.MaxNumberOfAllowedTArrayChangesPerUpdate")) {
    // The console variable can lower the limit but not raise it above 512.
    CountLimit = std::min(Max->GetInt(), MaxEntriesPerUpdate);
  }
  const FQD_RecipeIdRegistry* Registry = QD_RecipeList::GetRecipeIdRegistry();
  for (const FQD_ReplicatedRecipeEntry& Entry : Items) {
    // What the receiver already has stays chosen and costs nothing, which leaves the whole budget
    // for new entries.
    if (ReceiverIds && ReceiverIds->contains(Entry.ReplicationID)) {
      UpdateSet.insert(Entry.ReplicationID);
      continue;
    }
    const int32 Cost = Registry && Registry->IsCompact(Entry.Recipe)
                           ? CompactEntryCost
                           : FullEntryBaseCost + 2 * Num(QD_RecipeList::GetRecipeText(Entry.Recipe));
    // An entry that does not fit is passed over without ending the loop: with 50 left, one costing
    // 92 waits while a later compact one at 9 still goes.
    if (CountLimit > 0 && Budget >= Cost) {
      UpdateSet.insert(Entry.ReplicationID);
      Budget -= Cost;
      --CountLimit;
    }
  }
}

namespace {
// What a connection has of a list: its entries' fast-array state beside the header it was sent.
class FQD_RecipeListBaseState : public FFastArrayBaseState {
 public:
  // The header values as last written to this connection. A difference from the list's own values
  // means another update is due.
  int32 LoadCount = 0;
  int64 Revision = 0;
  bool bReady = false;
  int32 EntryCount = 0;
};
}  // namespace

bool FQD_ReplicatedRecipeList::NetDeltaSerialize(FNetDeltaSerializeInfo& DeltaParms) {
  if (!DeltaParms.Writer && !DeltaParms.Reader) return true;
  const FQD_RecipeIdRegistry* Registry = QD_RecipeList::GetRecipeIdRegistry();

  if (DeltaParms.IsWriting()) {
    const auto* Old = dynamic_cast<const FQD_RecipeListBaseState*>(DeltaParms.OldState);
    // All four must match. The count catches entries held back: with 600 compact items and a limit
    // of 512 the state records 512, so the next call writes again for the other 88.
    if (Old && Old->LoadCount == LoadCount && Old->Revision == Revision && Old->bReady == bReady &&
        Old->EntryCount == Num(Items)) {
      return false;  // the connection is up to date; its base state stays
    }
    FBitWriter& Ar = *DeltaParms.Writer;
    // Compact entries are written only with a registry, so an update without a digest holds full
    // names alone.
    bool bHasDigest = Registry != nullptr;
    Ar.SerializeBit(bHasDigest);
    if (bHasDigest) {
      uint8 Digest[16];
      std::memcpy(Digest, Registry->Digest, sizeof(Digest));
      Ar.Serialize(Digest, sizeof(Digest));
    }
    int32 SentLoadCount = LoadCount;
    int64 SentRevision = Revision;
    uint32 Count = static_cast<uint32>(Items.size());
    bool bFullState = Old == nullptr;
    bool bSentReady = bReady;
    Ar << SentLoadCount;
    Ar << SentRevision;
    Ar.SerializeIntPacked(Count);
    Ar.SerializeBit(bFullState);
    Ar.SerializeBit(bSentReady);
    // Items without an id get one now, so the choice can name them.
    for (FQD_ReplicatedRecipeEntry& Entry : Items) {
      if (Entry.ReplicationID == INDEX_NONE) MarkItemDirty(Entry);
    }
    TSet<int32> Held;
    if (Old) {
      for (const auto& [Id, Key] : Old->IDToKey) Held.insert(Id);
    }
    ChooseUpdate(Old ? &Held : nullptr);
    std::shared_ptr<INetDeltaBaseState> ArrayState;
    // Works on a copy so that the fast array leaves its base state in ArrayState; the caller's
    // NewState receives the combined state built below.
    FNetDeltaSerializeInfo ArrayParms = DeltaParms;
    ArrayParms.OldState = DeltaParms.OldState;
    ArrayParms.NewState = &ArrayState;
    if (!FastArrayDeltaSerialize<FQD_ReplicatedRecipeEntry, FQD_ReplicatedRecipeList>(Items, ArrayParms, *this)) {
      // Only the header changed (a publish, a load): the reader still expects an array delta.
      uint32 NoneDeleted = 0, NoneChanged = 0;
      Ar.SerializeIntPacked(NoneDeleted);
      Ar.SerializeIntPacked(NoneChanged);
    }
    DeltaParms.bOutHasUnmapped |= ArrayParms.bOutHasUnmapped;
    auto New = std::make_shared<FQD_RecipeListBaseState>();
    if (const auto* Array = dynamic_cast<const FFastArrayBaseState*>(ArrayState.get())) {
      New->ArrayReplicationKey = Array->ArrayReplicationKey;
      New->IDToKey = Array->IDToKey;
    } else if (Old) {
      // No array delta was written, so the connection still holds the entries it had before.
      New->ArrayReplicationKey = Old->ArrayReplicationKey;
      New->IDToKey = Old->IDToKey;
    }
    New->LoadCount = LoadCount;
    New->Revision = Revision;
    New->bReady = bReady;
    // Entries held back for a later update keep the state apart from the list's.
    New->EntryCount = Num(New->IDToKey);
    *DeltaParms.NewState = New;
    return true;
  }

  // Reads must follow the write order above exactly: digest bit, digest, header, then array delta.
  FBitReader& Ar = *DeltaParms.Reader;
  bool bHasDigest = false;
  Ar.SerializeBit(bHasDigest);
  if (bHasDigest) {
    uint8 SentDigest[16] = {};
    Ar.Serialize(SentDigest, sizeof(SentDigest));
    if (Ar.IsError()) return false;
    if (!Registry || std::memcmp(SentDigest, Registry->Digest, sizeof(SentDigest)) != 0) {
      // Another recipe catalogue: compact hashes would name other recipes here.
      UE_LOG(LogNet, Error, "Recipe catalog mismatch; refusing to decode compact recipe identifiers.");
      Ar.SetError();
      return false;
    }
  }
  int32 SentLoadCount = 0;
  int64 SentRevision = 0;
  uint32 Count = 0;
  bool bFullState = false;
  bool bSentReady = false;
  Ar << SentLoadCount;
  Ar << SentRevision;
  Ar.SerializeIntPacked(Count);
  Ar.SerializeBit(bFullState);
  Ar.SerializeBit(bSentReady);
  if (Ar.IsError()) return false;
  // A read that fails leaves the list as it was, identities included (a copy of an item is a
  // new item to the fast array).
  struct FKept {
    FPrimaryAssetId Recipe;
    int32 Id, Key, ArrayKey;
  };
  TArray<FKept> Previous;
  Previous.reserve(Items.size());
  for (const FQD_ReplicatedRecipeEntry& Entry : Items) {
    Previous.push_back({Entry.Recipe, Entry.ReplicationID, Entry.ReplicationKey, Entry.MostRecentArrayReplicationKey});
  }
  // A full state is written for a connection without a base, so entries from before it must not
  // linger.
  if (bFullState) Items.clear();
  // Names a peer sends are only looked up: a client never interns a server's text either.
  const bool bLookUpOnly = Ar.LooksUpNamesOnly();
  Ar.SetLookUpNamesOnly(true);
  const bool bRead = FastArrayDeltaSerialize<FQD_ReplicatedRecipeEntry, FQD_ReplicatedRecipeList>(Items, DeltaParms, *this);
  // Restored before the result is looked at, so that a failed read also leaves the archive's
  // setting as it was.
  Ar.SetLookUpNamesOnly(bLookUpOnly);
  if (!bRead || Ar.IsError()) {
    Items.clear();
    for (const FKept& Kept : Previous) {
      FQD_ReplicatedRecipeEntry& Entry = Items.emplace_back();
      Entry.Recipe = Kept.Recipe;
      Entry.ReplicationID = Kept.Id;
      Entry.ReplicationKey = Kept.Key;
      Entry.MostRecentArrayReplicationKey = Kept.ArrayKey;
    }
    return false;
  }
  // Reached only after a complete read: the set and header values change together with the items,
  // never on a failed update.
  RecipeSet.clear();
  for (const FQD_ReplicatedRecipeEntry& Entry : Items) RecipeSet.insert(Entry.Recipe);
  LoadCount = SentLoadCount;
  Revision = SentRevision;
  // Capped so that a count above the int32 range cannot turn negative.
  ReplicatedCount = static_cast<int32>(std::min<uint32>(Count, 0x7fffffffu));
  // With 600 announced and 512 received the list stays unready until a later update brings the
  // remaining 88.
  bReady = bSentReady && Num(Items) == ReplicatedCount;
  return true;
}

// Nothing to do per entry: NetDeltaSerialize rebuilds the set and the ready flag once the whole
// update is read.
void FQD_ReplicatedRecipeList::PostReplicatedAdd(const TArray<int32>& AddedIndices, int32 FinalSize) {}
