#pragma once
// The value types of proximity spawning: archetype and budget entry handles, cell budgets and
// their lists, actor records and the recycled-record registry.

#include <functional>
#include <memory>

#include "Core/CoreMinimal.h"
#include "Object/Class.h"
#include "Object/InstancedStruct.h"
#include "Object/WeakObjectPtr.h"
#include "Tags/GameplayTag.h"

class AActor;
class UQD_ActorArchetypeSettings;
class UQD_ActorSaveLoadObject;

// Identity of one archetype entry of a population asset. Equal, and hashed, by the hash alone.
struct FQD_ArchetypeHandle {
  QD_STRUCT(FQD_ArchetypeHandle)

  // A fresh GUID and its hash.
  static FQD_ArchetypeHandle MakeNew();

  bool operator==(const FQD_ArchetypeHandle& Other) const { return ArchetypeHash == Other.ArchetypeHash; }

  FGuid ArchetypeGuid;
  uint32 ArchetypeHash = 0;
};
inline uint32 GetTypeHash(const FQD_ArchetypeHandle& Handle) { return Handle.ArchetypeHash; }

// One entry of one provider list of one cell.
struct FQD_BudgetEntryHandle {
  QD_STRUCT(FQD_BudgetEntryHandle)

  FIntPoint CellCoordinates = FIntPoint(0, 0);
  FGameplayTag ProviderTag;
  FQD_ArchetypeHandle ArchetypeHandle;
};

struct FQD_CellBudgetListEntry {
  QD_STRUCT(FQD_CellBudgetListEntry)

  FQD_CellBudgetListEntry() = default;
  FQD_CellBudgetListEntry(UQD_ActorArchetypeSettings* ArchetypeSettings, FInstancedStruct InPayload, int32 InMaxBudget);

  TWeakObjectPtr<UQD_ActorArchetypeSettings> ActorArchetypeSettings;
  // Provider data handed on to spawn handlers unchanged.
  FInstancedStruct Payload;
  int32 MaxBudget = 0;
  // In a manager's copy: the records charged to this entry.
  int32 RemainingBudget = 0;
};

struct FQD_CellBudgetList {
  QD_STRUCT(FQD_CellBudgetList)

  FQD_CellBudgetListEntry* FindEntry(const FQD_ArchetypeHandle& Handle);
  const FQD_CellBudgetListEntry* FindEntry(const FQD_ArchetypeHandle& Handle) const;
  int32 GetMaxBudget() const;
  int32 GetRemainingBudget() const;
  // Each entry of Other is added, replacing an entry with the same archetype hash.
  void Append(const FQD_CellBudgetList& Other);

  TMap<FQD_ArchetypeHandle, FQD_CellBudgetListEntry> Entries;
};

struct FQD_CellBudget {
  QD_STRUCT(FQD_CellBudget)

  FQD_CellBudgetList* FindList(const FGameplayTag& ProviderTag);
  const FQD_CellBudgetList* FindList(const FGameplayTag& ProviderTag) const;
  int32 GetMaxBudget() const;
  int32 GetRemainingBudget() const;
  // RemainingBudget = max(0, RemainingBudget + Delta) of the handle's entry; false when its list
  // or entry is missing. The handle's cell is not used: the caller picks the cell's budget.
  bool AdjustRemainingBudget(const FQD_BudgetEntryHandle& Handle, int32 Delta);

  TMap<FGameplayTag, FQD_CellBudgetList> Lists;
};

using FQD_OnCellBudgetResolved = std::function<void(FIntPoint Cell, const FQD_CellBudget& Budget)>;

// Handle of one actor record. Equal, and hashed, by value.
struct FQD_ActorRecordHandle {
  QD_STRUCT(FQD_ActorRecordHandle)

  FQD_ActorRecordHandle() = default;
  explicit FQD_ActorRecordHandle(uint32 InValue) : Value(InValue) {}
  // The hash of a fresh GUID.
  static FQD_ActorRecordHandle MakeNew();

  bool operator==(const FQD_ActorRecordHandle& Other) const { return Value == Other.Value; }

  uint32 Value = 0;
};
inline uint32 GetTypeHash(const FQD_ActorRecordHandle& Handle) { return Handle.Value; }

// A persistent, actor-less member of the population.
struct FQD_ActorRecord {
  QD_STRUCT(FQD_ActorRecord)

  FQD_BudgetEntryHandle BudgetEntryHandle;
  FString ActorName;
  FBox LastKnownBounds = FBox(ForceInit);
  FVector HomeLocation = FVector::ZeroVector;
  TWeakObjectPtr<AActor> SpawnedActor;
  TObjectPtr<UQD_ActorSaveLoadObject> SaveLoadObject;
};

enum class EQD_BudgetResolutionState : uint8 { Unresolved = 0, Resolving = 1, Resolved = 2 };
QD_DECLARE_ENUM(EQD_BudgetResolutionState)

// One per cell a manager has touched.
struct FQD_CellSpawnState {
  std::shared_ptr<FQD_CellBudget> Budget = std::make_shared<FQD_CellBudget>();
  EQD_BudgetResolutionState ResolutionState = EQD_BudgetResolutionState::Unresolved;
  TSet<FGameplayTag> PendingResolvers;
};

struct FExpirationEntry {
  QD_STRUCT(FExpirationEntry)

  float ExpireTime = 0.f;
  FQD_ActorRecordHandle Handle;
};

struct FQD_RecycledActorRegistry {
  QD_STRUCT(FQD_RecycledActorRegistry)

  // The authority: a record is recycled exactly when its handle is a key here.
  TMap<FQD_ActorRecordHandle, float> HandleToExpirationTime;
  // Binary min-heap on ExpireTime; entries whose time no longer matches the map are stale.
  TArray<FExpirationEntry> ExpirationQueue;

  void Push(const FQD_ActorRecordHandle& Handle, float ExpireTime);
  // Removes the earliest entry; false when the heap is empty.
  bool Pop(FExpirationEntry& Out);
  const FExpirationEntry* Top() const { return ExpirationQueue.empty() ? nullptr : &ExpirationQueue.front(); }
  // Adds Delta to every expiration time, in the map and in the heap (the order is kept).
  void Shift(float Delta);
  // Restores the heap order after a load (a saved queue from outside may be in any order).
  void Heapify();
};
