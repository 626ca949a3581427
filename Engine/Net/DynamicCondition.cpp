/*
 * Keeps one process-wide table of chosen conditions, keyed by object and then by replication
 * index. Setting validates the property against the object's class before taking the lock, while
 * reading takes the lock only once some choice has been made. Lookups that find nothing yield
 * COND_None.
 */
#include "Net/DynamicCondition.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "Net/NetworkHooks.h"
#include "Object/Class.h"
#include "Object/Object.h"
#include "Object/Property.h"
#include "Object/WeakObjectPtr.h"

namespace {
struct FDynamicConditions {
  std::mutex Lock;
  // Keyed by object; the weak pointer tells a reused address from the object that chose.
  TMap<const UObject*, std::pair<TWeakObjectPtr<UObject>, TMap<int32, ELifetimeCondition>>> ByObject;
  std::atomic<bool> bAny{false};
  // Entries of objects that are gone are dropped whenever the map doubles since the last sweep.
  size_t SweepAt = 64;
};
FDynamicConditions& Get() {
  static FDynamicConditions Conditions;
  return Conditions;
}
}  // namespace

namespace QD::Net {
bool SetDynamicCondition(UObject* Object, FName PropertyName, ELifetimeCondition Condition) {
  if (!Object) return false;
  const int32 RepIndex = GetRepIndex(Object->GetClass(), PropertyName);
  if (RepIndex == INDEX_NONE) return false;
  const TArray<FProperty*>& Replicated = Object->GetClass()->GetReplicatedProperties();
  if (RepIndex >= Num(Replicated) || Replicated[RepIndex]->RepCondition != COND_Dynamic) return false;
  FDynamicConditions& C = Get();
  std::lock_guard Guard(C.Lock);
  // Sweeping comes before the lookup below, so no erase can touch the entry being written. With 64
  // entries of which 10 are dead, 54 remain and the next sweep waits for 108.
  if (C.ByObject.size() >= C.SweepAt) {
    for (auto It = C.ByObject.begin(); It != C.ByObject.end();) {
      It = It->second.first.IsValid() ? std::next(It) : C.ByObject.erase(It);
    }
    C.SweepAt = std::max<size_t>(64, C.ByObject.size() * 2);
  }
  auto& Entry = C.ByObject[Object];
  // A newly inserted entry has an empty weak pointer, so it takes this path too; a reused address
  // loses the former object's choices.
  if (Entry.first.Get() != Object) Entry = {TWeakObjectPtr<UObject>(Object), {}};
  Entry.second[RepIndex] = Condition;
  C.bAny = true;
  return true;
}

ELifetimeCondition GetDynamicCondition(const UObject* Object, int32 RepIndex) {
  FDynamicConditions& C = Get();
  // The flag is never reset, even by clearing, so false means nothing was stored yet.
  if (!C.bAny) return COND_None;
  std::lock_guard Guard(C.Lock);
  const auto Found = C.ByObject.find(Object);
  if (Found == C.ByObject.end() || Found->second.first.Get() != Object) return COND_None;
  const auto Cond = Found->second.second.find(RepIndex);
  return Cond != Found->second.second.end() ? Cond->second : COND_None;
}

bool AnyDynamicConditions() { return Get().bAny; }

void ClearDynamicConditions(const UObject* Object) {
  FDynamicConditions& C = Get();
  std::lock_guard Guard(C.Lock);
  C.ByObject.erase(Object);
}
}  // namespace QD::Net
