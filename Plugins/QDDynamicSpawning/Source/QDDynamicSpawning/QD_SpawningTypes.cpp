/*
 * Registers the value types of spawning and implements cell budgets and the registry of recycled
 * records. A budget is looked up in two steps, provider tag to list and archetype handle to entry,
 * and its totals are summed afresh on each call. The registry keeps expiry times twice, in a map
 * that decides and in a heap that orders. Its methods keep the heap order but leave it to the
 * caller to recognise outdated heap entries and to remove keys from the map.
 */
#include "QD_SpawningTypes.h"

#include <algorithm>

#include "Object/Reflection.h"
#include "QD_ActorSaveLoadObject.h"
#include "QD_SpawningSettings.h"
#include "World/Actor.h"

QD_IMPLEMENT_STRUCT(FQD_ArchetypeHandle, QDDynamicSpawning) {
  constexpr EPropertyFlags Saved = CPF_SaveGame | CPF_Edit | CPF_EditConst;
  QD_PROPERTY(R, ArchetypeGuid, Saved);
  QD_PROPERTY(R, ArchetypeHash, Saved);
}

QD_IMPLEMENT_STRUCT(FQD_BudgetEntryHandle, QDDynamicSpawning) {
  constexpr EPropertyFlags Saved = CPF_SaveGame | CPF_BlueprintVisible | CPF_BlueprintReadOnly;
  QD_PROPERTY(R, CellCoordinates, Saved);
  QD_PROPERTY(R, ProviderTag, Saved);
  QD_PROPERTY(R, ArchetypeHandle, Saved);
}

// Budget entries are transient, unlike the handles that point to them: a saved handle can outlive
// its entry, and lookups then find nothing.
QD_IMPLEMENT_STRUCT(FQD_CellBudgetListEntry, QDDynamicSpawning) {
  constexpr EPropertyFlags Read = CPF_Transient | CPF_BlueprintVisible | CPF_BlueprintReadOnly;
  QD_PROPERTY(R, ActorArchetypeSettings, Read);
  QD_PROPERTY(R, Payload, Read);
  QD_PROPERTY(R, MaxBudget, Read);
  QD_PROPERTY(R, RemainingBudget, Read);
}

QD_IMPLEMENT_STRUCT(FQD_CellBudgetList, QDDynamicSpawning) { QD_PROPERTY(R, Entries, CPF_Transient); }
QD_IMPLEMENT_STRUCT(FQD_CellBudget, QDDynamicSpawning) {}
QD_IMPLEMENT_STRUCT(FQD_ActorRecordHandle, QDDynamicSpawning) { QD_PROPERTY(R, Value, CPF_SaveGame); }

QD_IMPLEMENT_STRUCT(FQD_ActorRecord, QDDynamicSpawning) {
  constexpr EPropertyFlags SavedRead = CPF_SaveGame | CPF_BlueprintVisible | CPF_BlueprintReadOnly;
  QD_PROPERTY(R, BudgetEntryHandle, CPF_SaveGame);
  QD_PROPERTY(R, ActorName, SavedRead);
  QD_PROPERTY(R, LastKnownBounds, SavedRead);
  QD_PROPERTY(R, HomeLocation, SavedRead);
  // The actor link is not saved, so a loaded record starts without an actor.
  QD_PROPERTY(R, SpawnedActor, CPF_Transient);
  QD_PROPERTY(R, SaveLoadObject, CPF_Transient);
}

// The numbers repeat those of the enum declaration and must change together with it.
QD_IMPLEMENT_ENUM(EQD_BudgetResolutionState, QDDynamicSpawning) {
  E.Value("Unresolved", 0);
  E.Value("Resolving", 1);
  E.Value("Resolved", 2);
}

QD_IMPLEMENT_STRUCT(FExpirationEntry, QDDynamicSpawning) {
  QD_PROPERTY(R, ExpireTime, CPF_SaveGame);
  QD_PROPERTY(R, Handle, CPF_SaveGame);
}

QD_IMPLEMENT_STRUCT(FQD_RecycledActorRegistry, QDDynamicSpawning) {
  QD_PROPERTY(R, HandleToExpirationTime, CPF_SaveGame);
  QD_PROPERTY(R, ExpirationQueue, CPF_SaveGame);
}

FQD_ArchetypeHandle FQD_ArchetypeHandle::MakeNew() {
  FQD_ArchetypeHandle Handle;
  Handle.ArchetypeGuid = FGuid::NewGuid();
  // The hash must be derived from the GUID here, because equality and map lookups read only the
  // hash.
  Handle.ArchetypeHash = GetTypeHash(Handle.ArchetypeGuid);
  return Handle;
}

// The GUID is reduced to 32 bits, so two handles are very unlikely to be equal, but it is not
// impossible.
FQD_ActorRecordHandle FQD_ActorRecordHandle::MakeNew() { return FQD_ActorRecordHandle(GetTypeHash(FGuid::NewGuid())); }

FQD_CellBudgetListEntry::FQD_CellBudgetListEntry(UQD_ActorArchetypeSettings* ArchetypeSettings,
                                                 FInstancedStruct InPayload, int32 InMaxBudget)
    : ActorArchetypeSettings(ArchetypeSettings), Payload(std::move(InPayload)), MaxBudget(InMaxBudget) {}

FQD_CellBudgetListEntry* FQD_CellBudgetList::FindEntry(const FQD_ArchetypeHandle& Handle) {
  auto Found = Entries.find(Handle);
  // Mutable access goes through value(); the const overload below reads second instead.
  return Found != Entries.end() ? &Found.value() : nullptr;
}
const FQD_CellBudgetListEntry* FQD_CellBudgetList::FindEntry(const FQD_ArchetypeHandle& Handle) const {
  auto Found = Entries.find(Handle);
  return Found != Entries.end() ? &Found->second : nullptr;
}
int32 FQD_CellBudgetList::GetMaxBudget() const {
  int32 Sum = 0;
  for (const auto& [Handle, Entry] : Entries) Sum += Entry.MaxBudget;
  return Sum;
}
int32 FQD_CellBudgetList::GetRemainingBudget() const {
  int32 Sum = 0;
  // Despite the name, in a manager's copy this total is the number of records charged, so it rises
  // as the cell fills.
  for (const auto& [Handle, Entry] : Entries) Sum += Entry.RemainingBudget;
  return Sum;
}
void FQD_CellBudgetList::Append(const FQD_CellBudgetList& Other) {
  // The whole entry is overwritten, including RemainingBudget, so charges already counted in a
  // replaced entry are lost.
  for (const auto& [Handle, Entry] : Other.Entries) Entries[Handle] = Entry;
}

FQD_CellBudgetList* FQD_CellBudget::FindList(const FGameplayTag& ProviderTag) {
  auto Found = Lists.find(ProviderTag);
  return Found != Lists.end() ? &Found.value() : nullptr;
}
const FQD_CellBudgetList* FQD_CellBudget::FindList(const FGameplayTag& ProviderTag) const {
  auto Found = Lists.find(ProviderTag);
  return Found != Lists.end() ? &Found->second : nullptr;
}
int32 FQD_CellBudget::GetMaxBudget() const {
  int32 Sum = 0;
  for (const auto& [Tag, List] : Lists) Sum += List.GetMaxBudget();
  return Sum;
}
int32 FQD_CellBudget::GetRemainingBudget() const {
  int32 Sum = 0;
  for (const auto& [Tag, List] : Lists) Sum += List.GetRemainingBudget();
  return Sum;
}
bool FQD_CellBudget::AdjustRemainingBudget(const FQD_BudgetEntryHandle& Handle, int32 Delta) {
  FQD_CellBudgetList* List = FindList(Handle.ProviderTag);
  FQD_CellBudgetListEntry* Entry = List ? List->FindEntry(Handle.ArchetypeHandle) : nullptr;
  if (!Entry) return false;
  // A count of 2 with Delta -3 becomes 0, not -1, and still returns true. There is no upper limit
  // here: MaxBudget is for the caller to respect.
  Entry->RemainingBudget = std::max(0, Entry->RemainingBudget + Delta);
  return true;
}

namespace {
// The standard heap functions keep the largest element in front, so the comparison is reversed to
// put the earliest expiry there. Push, Pop and Heapify must all use this same order.
bool LaterExpiry(const FExpirationEntry& A, const FExpirationEntry& B) { return A.ExpireTime > B.ExpireTime; }
}  // namespace

void FQD_RecycledActorRegistry::Push(const FQD_ActorRecordHandle& Handle, float ExpireTime) {
  HandleToExpirationTime[Handle] = ExpireTime;
  // Pushing a handle again overwrites its map time but leaves the old heap entry. After pushes at
  // 100 and 250, Pop yields 100 first, which no longer matches the 250 in the map and is therefore
  // stale.
  ExpirationQueue.push_back(FExpirationEntry{ExpireTime, Handle});
  std::push_heap(ExpirationQueue.begin(), ExpirationQueue.end(), LaterExpiry);
}

bool FQD_RecycledActorRegistry::Pop(FExpirationEntry& Out) {
  if (ExpirationQueue.empty()) return false;
  // Moves the earliest entry to the back, where it can be removed cheaply. The map is not touched,
  // so the record stays recycled until the caller erases its key. Out is unchanged when the heap
  // is empty.
  std::pop_heap(ExpirationQueue.begin(), ExpirationQueue.end(), LaterExpiry);
  Out = ExpirationQueue.back();
  ExpirationQueue.pop_back();
  return true;
}

void FQD_RecycledActorRegistry::Shift(float Delta) {
  for (auto It = HandleToExpirationTime.begin(); It != HandleToExpirationTime.end(); ++It) It.value() += Delta;
  // Both containers need the same Delta: equal times stay equal after the addition, so entries
  // that matched the map still match it.
  for (FExpirationEntry& Entry : ExpirationQueue) Entry.ExpireTime += Delta;
}

void FQD_RecycledActorRegistry::Heapify() {
  // Has to run before Push or Pop touch a loaded queue, since push_heap and pop_heap require a
  // valid heap.
  std::make_heap(ExpirationQueue.begin(), ExpirationQueue.end(), LaterExpiry);
}
