/*
 * Gathers the answers of all budget providers for a cell into one budget per actor type, and
 * caches it. A request is served from the cache, joins one already pending for the same cell, or
 * starts a new round of provider calls. Providers may answer at once or later; the last expected
 * answer finalises the request, which stores the budget before calling the waiting requesters. A
 * repeating check looks for requests that have waited too long and can finalise them with whatever
 * has arrived.
 */
#include "QD_SpatialBudgetSubsystem.h"

#include "Core/Threading.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_DynamicSpawningLog.h"
#include "QD_SpawningSettings.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_SpatialBudgetSubsystem, QDDynamicSpawning) {
  // Transient, since RegisterProviders fills the list anew at each Initialize.
  QD_PROPERTY(R, BudgetProviders, CPF_Transient);
}

bool UQD_SpatialBudgetSubsystem::ShouldCreateSubsystem(UObject* Outer) const {
  return QD_DynamicSpawning::IsServerGameWorld(Outer);
}

void UQD_SpatialBudgetSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  RegisterProviders();
  if (UWorld* World = GetWorld()) {
    World->GetTimerManager().SetTimer(StallCheckTimerHandle, this, &UQD_SpatialBudgetSubsystem::CheckStalledRequests,
                                      QD_DynamicSpawning::CVarStallCheckInterval.GetValueOnGameThread(), true);
  }
}

void UQD_SpatialBudgetSubsystem::Deinitialize() {
  if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(StallCheckTimerHandle);
  Super::Deinitialize();
}

void UQD_SpatialBudgetSubsystem::RegisterProviders() {
  // Provider classes are discovered, not listed: a new instantiable subclass takes part without a
  // change here.
  for (UClass* Class : QD_DynamicSpawning::GetInstantiableDerivedClasses(UQD_ActorBudgetProvider::StaticClass())) {
    Class->GetDefaultObject(true);
    if (auto* Provider = NewObject<UQD_ActorBudgetProvider>(this, Class)) BudgetProviders.push_back(Provider);
  }
  UE_LOG(LogQD_SpatialBudgetSubsystem, Log, "Budget subsystem registered %d providers.", Num(BudgetProviders));
}

void UQD_SpatialBudgetSubsystem::RequestCellBudget(FIntPoint Cell, UQD_ActorTypeSettings* ActorTypeSettings,
                                                   FQD_OnCellBudgetResolved OnResolved) {
  if (!ActorTypeSettings) return;
  const FGameplayTag ActorTypeTag = ActorTypeSettings->Tag;
  // The index operator creates an empty cache the first time an actor type is asked for.
  FQD_ArchetypeBudgetCache& Cache = ActorTypeBudgetCaches[ActorTypeTag];
  if (auto Resolved = Cache.ResolvedBudgets.find(Cell); Resolved != Cache.ResolvedBudgets.end()) {
    // A copy: the callback may request more cells, which can grow the cache under it.
    const FQD_CellBudget Budget = Resolved->second;
    // Counting a cache hit as a use keeps cells that are still being asked for away from eviction.
    // It is stamped before the callback, which may change the caches.
    Cache.LastUse[Cell] = ++Cache.UseCounter;
    if (OnResolved) OnResolved(Cell, Budget);
    return;
  }
  if (auto Pending = Cache.PendingRequests.find(Cell); Pending != Cache.PendingRequests.end()) {
    // The providers are already working on this cell, so the requester only joins the waiting list
    // and no provider is asked twice.
    Pending.value().Callbacks.push_back(std::move(OnResolved));
    return;
  }
  // Without providers no answer would ever complete a request, so an empty budget is stored and
  // handed out at once.
  if (BudgetProviders.empty()) {
    StoreResolvedBudget(Cache, Cell, FQD_CellBudget());
    if (OnResolved) OnResolved(Cell, FQD_CellBudget());
    return;
  }
  FQD_CellBudgetResolutionRequest Request;
  Request.Callbacks.push_back(std::move(OnResolved));
  Request.StartTime = FPlatformTime::Seconds();
  Request.ExpectedResponses = Num(BudgetProviders);
  // The request must be in the map before any provider is called: an answer given inside
  // ResolveCellBudget looks it up there and would otherwise be ignored.
  Cache.PendingRequests[Cell] = std::move(Request);
  // A copy of the list: a provider that answers at once may finalise the request meanwhile.
  const TArray<TObjectPtr<UQD_ActorBudgetProvider>> Providers = BudgetProviders;
  // An answer may arrive after this subsystem is gone; the weak pointer turns it into a no-op.
  const TWeakObjectPtr<UQD_SpatialBudgetSubsystem> WeakThis(this);
  for (const TObjectPtr<UQD_ActorBudgetProvider>& Provider : Providers) {
    if (!IsValid(Provider.Get())) continue;
    Provider->ResolveCellBudget(
        Cell, ActorTypeSettings,
        [WeakThis, ActorTypeTag](FIntPoint AnsweredCell, FGameplayTag ProviderTag, const FQD_CellBudgetList& List) {
          if (UQD_SpatialBudgetSubsystem* Self = WeakThis.Get()) {
            Self->OnProviderBudgetResolved(AnsweredCell, ProviderTag, List, ActorTypeTag);
          }
        });
  }
}

void UQD_SpatialBudgetSubsystem::OnProviderBudgetResolved(FIntPoint Cell, FGameplayTag ProviderTag,
                                                          const FQD_CellBudgetList& List, FGameplayTag ActorTypeTag) {
  // An answer whose request is gone (dropped as stuck, or never made) is ignored.
  auto CacheIt = ActorTypeBudgetCaches.find(ActorTypeTag);
  if (CacheIt == ActorTypeBudgetCaches.end()) return;
  FQD_ArchetypeBudgetCache& Cache = CacheIt.value();
  auto RequestIt = Cache.PendingRequests.find(Cell);
  if (RequestIt == Cache.PendingRequests.end()) return;
  FQD_CellBudgetResolutionRequest& Request = RequestIt.value();
  // Answers are counted by distinct provider tag. With three providers expected, answers tagged A,
  // A and B count as two: both lists of A are appended under its tag, but the request keeps
  // waiting for a third tag.
  Request.RespondedProviders.insert(ProviderTag);
  Request.Budget.Lists[ProviderTag].Append(List);
  if (Num(Request.RespondedProviders) >= Request.ExpectedResponses) FinalizeCellBudgetRequest(Cache, Cell);
}

void UQD_SpatialBudgetSubsystem::FinalizeCellBudgetRequest(FQD_ArchetypeBudgetCache& Cache, FIntPoint Cell) {
  auto RequestIt = Cache.PendingRequests.find(Cell);
  if (RequestIt == Cache.PendingRequests.end()) return;
  // The request is moved out and erased before the callbacks run. A callback asking for the same
  // cell then finds the stored budget instead of joining a finished request, and a late provider
  // answer finds nothing to add to.
  FQD_CellBudgetResolutionRequest Request = std::move(RequestIt.value());
  Cache.PendingRequests.erase(RequestIt);
  StoreResolvedBudget(Cache, Cell, Request.Budget);
  // Each callback gets the stored budget by value: callbacks may add cells to the cache.
  const FQD_CellBudget Stored = Request.Budget;
  for (const FQD_OnCellBudgetResolved& Callback : Request.Callbacks) {
    if (Callback) Callback(Cell, Stored);
  }
}

void UQD_SpatialBudgetSubsystem::StoreResolvedBudget(FQD_ArchetypeBudgetCache& Cache, FIntPoint Cell,
                                                     const FQD_CellBudget& Budget) {
  Cache.ResolvedBudgets[Cell] = Budget;
  // ResolvedBudgets and LastUse always gain and lose a cell together. The cell stored now gets the
  // highest counter value, so the eviction below takes older ones first: storing a 513th cell
  // removes the one with the lowest value.
  Cache.LastUse[Cell] = ++Cache.UseCounter;
  // One scan per cell past the cap: the cap is small and eviction happens only on new cells.
  while (Num(Cache.ResolvedBudgets) > MaxResolvedCells) {
    const FIntPoint* Oldest = nullptr;
    uint64 OldestUse = UINT64_MAX;
    for (const auto& [Key, Use] : Cache.LastUse) {
      if (Use < OldestUse) {
        OldestUse = Use;
        Oldest = &Key;
      }
    }
    if (!Oldest) return;
    // Copied, because Oldest points at a key inside LastUse, which is erased from below.
    const FIntPoint Evicted = *Oldest;
    Cache.ResolvedBudgets.erase(Evicted);
    Cache.LastUse.erase(Evicted);
  }
}

void UQD_SpatialBudgetSubsystem::CheckStalledRequests() {
  const double Now = FPlatformTime::Seconds();
  const double Threshold = QD_DynamicSpawning::CVarStuckRequestThreshold.GetValueOnGameThread();
  // Stuck requests are collected first and handled afterwards, since finalising erases pending
  // entries and its callbacks may add new ones, which would upset the iteration.
  TArray<TPair<FGameplayTag, FIntPoint>> Stuck;
  for (const auto& [Tag, Cache] : ActorTypeBudgetCaches) {
    for (const auto& [Cell, Request] : Cache.PendingRequests) {
      // With a threshold of 10 seconds, a request started at 100 counts as stuck from 110 on.
      if (Now - Request.StartTime >= Threshold) Stuck.emplace_back(Tag, Cell);
    }
  }
  for (const auto& [Tag, Cell] : Stuck) {
    // Both lookups are repeated for each entry, as callbacks of a request finalised earlier in
    // this loop may have changed either map.
    auto CacheIt = ActorTypeBudgetCaches.find(Tag);
    if (CacheIt == ActorTypeBudgetCaches.end()) continue;
    auto RequestIt = CacheIt->second.PendingRequests.find(Cell);
    if (RequestIt == CacheIt->second.PendingRequests.end()) continue;
    // The cell text is formatted only when the warning will be shown.
    if (!LogQD_SpatialBudgetSubsystem.IsSuppressed(ELogVerbosity::Warning)) {
      const FString CellText = fmt::format("X={} Y={}", Cell.X, Cell.Y);
      UE_LOG(LogQD_SpatialBudgetSubsystem, Warning,
             "Cell budget request for cell %s and actor type %s stalled (%d/%d providers responded).", *CellText,
             *Tag.ToString(), Num(RequestIt->second.RespondedProviders), RequestIt->second.ExpectedResponses);
    }
    // When dropping is on, requesters get the partial budget, which may be empty, and it is cached
    // like a complete one. When it is off, the request stays pending and is reported again at each
    // check until its answers arrive.
    if (QD_DynamicSpawning::CVarDropStuckRequests.GetValueOnGameThread()) {
      FinalizeCellBudgetRequest(CacheIt.value(), Cell);
    }
  }
}
