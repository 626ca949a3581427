/*
 * Owns the grids and the managers that fill them, and answers box queries in two stages. QueryGrid
 * appends a grid's candidates to the caller's list, then FilterQueryResults cuts the whole list by
 * distance, including entries that were there before the call. Items lead to their owner only by
 * manager id, so the variants that return actors or components go through Managers and skip items
 * whose manager is gone. ResultSizeHints remembers how large earlier results were, so that later
 * queries can reserve memory up front.
 */
#include "QD_GridQuerySubsystem.h"

#include <algorithm>
#include <bit>

#include "Framework/DebugDrawRecorder.h"
#include "Framework/StaticMeshComponent.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_GridQueryConsoleVariables.h"
#include "QD_InstanceGrid.h"
#include "World/Actor.h"
#include "World/Engine.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY(LogQDGridQuery)

TAutoConsoleVariable<bool> CVarGridDebugBounds("ks.Grid.DebugBounds", false,
                                               "Draw debug bounds for grid instances in the editor.");
TAutoConsoleVariable<bool> CVarGridDebugFilterByDistance(
    "ks.Grid.DebugFilterByDistance", false,
    "Draw an arrow that goes from the requester of the filter distance to the target location. Green when itpasses "
    "the filter, red when it fails the filter. Also print the class name of the target.");
TAutoConsoleVariable<int32> CVarAnisoShow("ks.GridFilter.Aniso.Show", 0, "Toggle aniso volume debug.");
// The drawing raises a smaller range to 350.
TAutoConsoleVariable<float> CVarAnisoRange("ks.GridFilter.Aniso.Range", 5000.f, "Max forward range for debug volume.");
// Clamped to 2 through 64 when read; the segments below are clamped to 16 through 256.
TAutoConsoleVariable<int32> CVarAnisoSlices("ks.GridFilter.Aniso.Slices", 7, "How many ellipse slices to draw.");
TAutoConsoleVariable<int32> CVarAnisoSegments("ks.GridFilter.Aniso.Segments", 64, "Segments per ellipse.");
TAutoConsoleVariable<float> CVarAnisoVisualStartOffset("ks.GridFilter.Aniso.VisualStartOffset", 225.f,
                                                       "Offsets the debugger lines.");
// The per-item switches are compared with 1 exactly, so a value of 2 leaves them off, while Show
// accepts any value but 0.
TAutoConsoleVariable<int32> CVarAnisoPerItemAll("ks.GridFilter.Aniso.PerItemAll", 0, "Draw per-item test points and boxes.");
TAutoConsoleVariable<int32> CVarAnisoPerItemAccepted("ks.GridFilter.Aniso.PerItemAccepted", 0,
                                                     "Draw per-item test points and boxes.");
TAutoConsoleVariable<int32> CVarAnisoPerItemRejected("ks.GridFilter.Aniso.PerItemRejected", 0,
                                                     "Draw per-item test points and boxes.");

QD_IMPLEMENT_STRUCT(FQD_GridQueryItem, QDGridQuery) {
  QD_PROPERTY(R, ClassType, CPF_BlueprintVisible);
  QD_PROPERTY(R, BoundingBox, CPF_BlueprintVisible);
  QD_PROPERTY(R, ManagerID, CPF_BlueprintVisible);
  QD_PROPERTY(R, InstanceIndex, CPF_BlueprintVisible);
}
QD_IMPLEMENT_STRUCT(FIntArray, QDGridQuery) { QD_PROPERTY(R, Array, CPF_BlueprintVisible); }
QD_IMPLEMENT_CLASS(UQD_GridQuerySubsystem, QDGridQuery) { QD_PROPERTY(R, Managers, CPF_Transient); }
QD_IMPLEMENT_CLASS(UQD_GridQueryFunctionLibrary, QDGridQuery) {}

namespace {
// Ids are unique within the process, across worlds, and never reused.
int32 GNextGridManagerID = 0;
constexpr int32 MinResultSizeHint = 128;

// Moves the kept entries forward in order and then cuts off the tail. The predicate runs once per
// entry, which matters to FilterByDistance, as its predicate also draws.
template <typename PredT>
void RemoveInPlace(TArray<FQD_GridQueryItem>& Items, PredT&& ShouldRemove) {
  Items.erase(std::remove_if(Items.begin(), Items.end(), ShouldRemove), Items.end());
}
}  // namespace

// Constructor and destructor are defined here because the header only declares FQD_InstanceGrid,
// and the unique_ptr values in Grids need the full type to delete it.
UQD_GridQuerySubsystem::UQD_GridQuerySubsystem() = default;
UQD_GridQuerySubsystem::~UQD_GridQuerySubsystem() = default;

void UQD_GridQuerySubsystem::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // Being in the map keeps a manager referenced, and the manager in turn reports its owner.
  for (auto& [Id, Manager] : Managers) Collector.AddReferencedObject(Manager);
}

UQD_GridQueryManager* UQD_GridQuerySubsystem::AddNewManager(UObject* Owner, TSubclassOf<UQD_GridQueryManager> ManagerClass,
                                                            FGameplayTag GridTag) {
  if (!GridTag.IsValid()) return nullptr;
  if (!IsValid(Owner)) return nullptr;
  // Without a class the plain manager class is used.
  UClass* Class = ManagerClass.Get() ? ManagerClass.Get() : UQD_GridQueryManager::StaticClass();
  auto* Manager = NewObject<UQD_GridQueryManager>(this, Class);
  Manager->Owner = Owner;
  // Counting up before use makes 1 the first id, so 0 is never given out and -1 stays free to mark
  // a failed item.
  Manager->ManagerID = ++GNextGridManagerID;
  Manager->GridTag = GridTag;
  Managers[Manager->ManagerID] = Manager;
  return Manager;
}

// Only the map entry goes. From then on GetManager returns null for the id, and the conversions to
// actors or components skip items that still carry it.
void UQD_GridQuerySubsystem::RemoveManager(UQD_GridQueryManager* Manager) {
  if (!Manager) return;
  // Order does not matter here, and a long-running server adds and removes many managers.
  Managers.unordered_erase(Manager->GetManagerID());
}

UQD_GridQueryManager* UQD_GridQuerySubsystem::GetManager(int32 ManagerID) const {
  const auto Found = Managers.find(ManagerID);
  return Found != Managers.end() ? Found->second.Get() : nullptr;
}

// Each grid lives in its own allocation, so the returned reference stays good when the map grows
// for another tag.
FQD_InstanceGrid& UQD_GridQuerySubsystem::FindOrAddGrid(const FGameplayTag& GridTag) {
  std::unique_ptr<FQD_InstanceGrid>& Grid = Grids[GridTag];
  if (!Grid) Grid = std::make_unique<FQD_InstanceGrid>();
  return *Grid;
}

// Unlike FindOrAddGrid this creates nothing, so querying an unused tag leaves no empty grid
// behind.
const FQD_InstanceGrid* UQD_GridQuerySubsystem::FindGrid(const FGameplayTag& GridTag) const {
  const auto Found = Grids.find(GridTag);
  return Found != Grids.end() ? Found->second.get() : nullptr;
}

// Gives 0 for a tag that was not queried yet, and at least 128 afterwards, since QueryGrid raises
// the hint to that minimum.
int32 UQD_GridQuerySubsystem::GetResultSizeHint(const FGameplayTag& GridTag) const {
  const auto Found = ResultSizeHints.find(GridTag);
  return Found != ResultSizeHints.end() ? Found->second : 0;
}

void UQD_GridQuerySubsystem::QueryGrid(const FGameplayTag& GridTag, const FQD_InstanceGrid& Grid, const FBox& QueryBox,
                                       TArray<FQD_GridQueryItem>& OutResults) {
  // The reference writes straight into the map, so the new hint is kept for the next query of this
  // tag.
  int32& Hint = ResultSizeHints[GridTag];
  Hint = std::max(Hint, MinResultSizeHint);
  OutResults.reserve(OutResults.size() + static_cast<size_t>(Hint));
  Grid.Query(QueryBox, OutResults);
  const int32 Count = Num(OutResults);
  // Hints grow to a power of two and never shrink: a list of 300 entries raises 128 to 512, and a
  // later list of 400 leaves it there. Count is the length of the whole list, earlier entries
  // included.
  if (Count > Hint) Hint = std::max(Hint, static_cast<int32>(std::bit_ceil(static_cast<uint32>(Count))));
}

// The two modes differ for a distance of 0. The centre filter then leaves the list as it is, while
// the box filter keeps only items whose box touches or overlaps the query box.
void UQD_GridQuerySubsystem::FilterQueryResults(TArray<FQD_GridQueryItem>& OutResults, const FBox& QueryBox,
                                                float OptionalFilterDistance, bool UseAABBFiltering) const {
  if (UseAABBFiltering) FilterByAABBDistance(OutResults, QueryBox, OptionalFilterDistance);
  else FilterByDistance(GetWorld(), OutResults, QueryBox.GetCenter(), OptionalFilterDistance);
}

// Appends to OutResults and does not clear it. An invalid tag, or one without a grid, returns
// before the filter, so the list stays exactly as it was.
void UQD_GridQuerySubsystem::QueryByTag(const FBox& QueryBox, TArray<FQD_GridQueryItem>& OutResults, FGameplayTag GridTag,
                                        float OptionalFilterDistance, bool UseAABBFiltering) {
  if (!GridTag.IsValid()) return;
  const FQD_InstanceGrid* Grid = FindGrid(GridTag);
  if (!Grid) return;
  QueryGrid(GridTag, *Grid, QueryBox, OutResults);
  FilterQueryResults(OutResults, QueryBox, OptionalFilterDistance, UseAABBFiltering);
}

void UQD_GridQuerySubsystem::QueryByTags(const FBox& QueryBox, TArray<FQD_GridQueryItem>& OutResults,
                                         const FGameplayTagContainer& GridTags, float OptionalFilterDistance,
                                         bool UseAABBFiltering) {
  // Each tag filters the whole list again with the same box and distance. Entries kept for an
  // earlier tag pass again, so the result is the same as filtering once at the end.
  for (const FGameplayTag& Tag : GridTags) QueryByTag(QueryBox, OutResults, Tag, OptionalFilterDistance, UseAABBFiltering);
}

void UQD_GridQuerySubsystem::QueryAll(const FBox& QueryBox, TArray<FQD_GridQueryItem>& OutResults,
                                      float OptionalFilterDistance, const FGameplayTagContainer& IgnoredGrids,
                                      bool UseAABBFiltering) {
  // Adds up the hints of all tags queried so far, ignored ones too, so this is a generous guess
  // and not a limit.
  size_t Reserve = OutResults.size();
  for (const auto& [Tag, Hint] : ResultSizeHints) Reserve += static_cast<size_t>(std::max(Hint, 0));
  OutResults.reserve(Reserve);
  // A separate list per grid lets QueryGrid count that grid's candidates alone; counting in
  // OutResults would inflate the hints of grids visited later. Clearing it between grids lets its
  // memory be used again.
  TArray<FQD_GridQueryItem> GridResults;
  for (const auto& [Tag, Grid] : Grids) {
    // A container holding A.B also holds its parent A, not its child A.B.C.
    if (Tag.IsValid() && IgnoredGrids.HasTag(Tag)) continue;
    GridResults.clear();
    QueryGrid(Tag, *Grid, QueryBox, GridResults);
    OutResults.insert(OutResults.end(), GridResults.begin(), GridResults.end());
  }
  // Filtering waits until all grids are collected, so each entry is tested once.
  FilterQueryResults(OutResults, QueryBox, OptionalFilterDistance, UseAABBFiltering);
}

namespace {
// Accepts the subsystem itself as context, which is how QueryAllGetActors passes this; other
// objects are resolved through their world.
UQD_GridQuerySubsystem* FindSubsystem(const UObject* Context) {
  if (!IsValid(Context)) return nullptr;
  if (auto* Subsystem = Cast<UQD_GridQuerySubsystem>(const_cast<UObject*>(Context))) return Subsystem;
  return UWorld::GetSubsystem<UQD_GridQuerySubsystem>(Context->GetWorld());
}

bool IsActorClass(const UClass* Class) { return Class && Class->IsChildOf(AActor::StaticClass()); }
}  // namespace

TArray<AActor*> UQD_GridQuerySubsystem::ConvertResultsToActors(const UObject* WorldContextObject,
                                                               const TArray<FQD_GridQueryItem>& InQueryItems) {
  TArray<AActor*> Actors;
  const UQD_GridQuerySubsystem* Subsystem = FindSubsystem(WorldContextObject);
  if (!Subsystem) return Actors;
  for (const FQD_GridQueryItem& Item : InQueryItems) {
    // The class stored in the item rules out other owners before the manager lookup. An item
    // without a class is dropped here, while QueryByTagGetActors still looks up its manager.
    if (!IsActorClass(Item.ClassType.Get())) continue;
    const UQD_GridQueryManager* Manager = Subsystem->GetManager(Item.ManagerID);
    if (!IsValid(Manager)) continue;
    auto* Actor = Cast<AActor>(Manager->GetOwner());
    if (IsValid(Actor)) Actors.push_back(Actor);
  }
  return Actors;
}

TArray<AActor*> UQD_GridQueryFunctionLibrary::ConvertToActorArray(const UObject* WorldObjectContext,
                                                                  const TArray<FQD_GridQueryItem>& InQueryItems) {
  return UQD_GridQuerySubsystem::ConvertResultsToActors(WorldObjectContext, InQueryItems);
}

void UQD_GridQuerySubsystem::QueryByTagGetActors(const FBox& QueryBox, TArray<AActor*>& OutResults, FGameplayTag GridTag,
                                                 float OptionalFilterDistance, bool UseAABBFiltering) {
  TArray<FQD_GridQueryItem> Items;
  QueryByTag(QueryBox, Items, GridTag, OptionalFilterDistance, UseAABBFiltering);
  // Walks from the back, so the actors come out in the reverse order of the items.
  for (auto It = Items.rbegin(); It != Items.rend(); ++It) {
    const UClass* Class = It->ClassType.Get();
    if (Class && !IsActorClass(Class)) continue;
    const UQD_GridQueryManager* Manager = GetManager(It->ManagerID);
    if (!Manager) continue;
    OutResults.push_back(Cast<AActor>(Manager->GetOwner()));
  }
}

// Adds one entry per item found, so a component whose manager has three instances in range appears
// three times. Owners of another type are dropped by the cast.
void UQD_GridQuerySubsystem::QueryByTagGetStaticMeshComponent(const FBox& QueryBox, TArray<UStaticMeshComponent*>& OutResults,
                                                              FGameplayTag GridTag, float OptionalFilterDistance,
                                                              bool UseAABBFiltering) {
  TArray<FQD_GridQueryItem> Items;
  QueryByTag(QueryBox, Items, GridTag, OptionalFilterDistance, UseAABBFiltering);
  for (auto It = Items.rbegin(); It != Items.rend(); ++It) {
    const UQD_GridQueryManager* Manager = GetManager(It->ManagerID);
    if (!Manager) continue;
    auto* Component = Cast<UStaticMeshComponent>(Manager->GetOwner());
    if (IsValid(Component)) OutResults.push_back(Component);
  }
}

// Replaces the contents of OutResults, where the by-tag and by-class variants append. The distance
// is measured to the box centres, as it passes false for the box filter.
void UQD_GridQuerySubsystem::QueryAllGetActors(const FBox& QueryBox, TArray<AActor*>& OutResults,
                                               float OptionalFilterDistance, const FGameplayTagContainer& IgnoredGrids) {
  TArray<FQD_GridQueryItem> Items;
  QueryAll(QueryBox, Items, OptionalFilterDistance, IgnoredGrids, false);
  OutResults = ConvertResultsToActors(this, Items);
}

void UQD_GridQuerySubsystem::QueryByClassGetActors(const FBox& QueryBox, TArray<AActor*>& OutActors,
                                                   const TArray<TSubclassOf<AActor>>& ClassesFilter, FGameplayTag GridTag,
                                                   float OptionalFilterDistance, bool UseAABBFiltering) {
  // An empty class list matches nothing; it does not stand for all classes.
  if (ClassesFilter.empty()) return;
  TArray<FQD_GridQueryItem> Items;
  // A valid tag limits the search to its grid, and an invalid one searches all grids with none
  // ignored.
  if (GridTag.IsValid()) QueryByTag(QueryBox, Items, GridTag, OptionalFilterDistance, UseAABBFiltering);
  else QueryAll(QueryBox, Items, OptionalFilterDistance, FGameplayTagContainer(), UseAABBFiltering);
  for (auto It = Items.rbegin(); It != Items.rend(); ++It) {
    const UQD_GridQueryManager* Manager = GetManager(It->ManagerID);
    if (!Manager) continue;
    auto* Actor = Cast<AActor>(Manager->GetOwner());
    if (!IsValid(Actor)) continue;
    // Tests the owner's own class, not the one stored in the item. One match is enough, and null
    // entries in the list match nothing.
    const bool bMatches = std::any_of(ClassesFilter.begin(), ClassesFilter.end(), [Actor](const TSubclassOf<AActor>& Class) {
      return IsActorClass(Class.Get()) && Actor->IsA(Class.Get());
    });
    if (bMatches) OutActors.push_back(Actor);
  }
}

// Measures to the centre of each box, so a large box can be removed although its near side is
// within reach. World serves the debug drawing only.
void UQD_GridQuerySubsystem::FilterByDistance(const UWorld* World, TArray<FQD_GridQueryItem>& OutResults,
                                              const FVector& FromLocation, float FilterDistance) {
  // A distance of zero, a negative one or NaN means no limit, and the list is left alone.
  if (!(FilterDistance > 0.f)) return;
  const float MaxSquared = FilterDistance * FilterDistance;
  const bool bDebug = CVarGridDebugFilterByDistance.GetValueOnGameThread();
  RemoveInPlace(OutResults, [&](const FQD_GridQueryItem& Item) {
    const FVector Center = Item.BoundingBox.GetCenter();
    // The strict comparison keeps a centre exactly at the limit: with a distance of 500, an offset
    // of (300, 400, 0) gives 250000 against 250000 and stays.
    const bool bFails = static_cast<float>(FVector::DistSquared(FromLocation, Center)) > MaxSquared;
    if (bDebug) {
      DrawDebugDirectionalArrow(World, FromLocation, Center, 20.f, bFails ? FColor::Red : FColor::Green);
      const UClass* Class = Item.ClassType.Get();
      DrawDebugString(World, Center, Class ? Class->GetName() : FString("Invalid Item Class"),
                      bFails ? FColor::Red : FColor::Green);
    }
    return bFails;
  });
}

// Measures the gap between the faces of two boxes, so size counts and overlapping boxes are at
// distance 0. An invalid query box leaves the list unchanged.
void UQD_GridQuerySubsystem::FilterByAABBDistance(TArray<FQD_GridQueryItem>& OutResults, const FBox& QueryBox,
                                                  float FilterDistance) {
  if (!QueryBox.IsValid) return;
  const double MaxSquared = static_cast<double>(FilterDistance) * FilterDistance;
  const FVector QueryCenter = QueryBox.GetCenter();
  const FVector QueryExtent = QueryBox.GetExtent();
  RemoveInPlace(OutResults, [&](const FQD_GridQueryItem& Item) {
    const FVector Center = Item.BoundingBox.GetCenter();
    const FVector Extent = Item.BoundingBox.GetExtent();
    // The gap on an axis is the centre distance less both half sizes, or 0 when they overlap.
    // Centres 300 apart with half sizes 50 and 100 leave 150; if the other axes overlap, a
    // FilterDistance of 150 still keeps the item.
    const double GapX = std::max(0.0, std::abs(Center.X - QueryCenter.X) - (Extent.X + QueryExtent.X));
    const double GapY = std::max(0.0, std::abs(Center.Y - QueryCenter.Y) - (Extent.Y + QueryExtent.Y));
    const double GapZ = std::max(0.0, std::abs(Center.Z - QueryCenter.Z) - (Extent.Z + QueryExtent.Z));
    return GapX * GapX + GapY * GapY + GapZ * GapZ > MaxSquared;
  });
}

void UQD_GridQuerySubsystem::FilterByClassType(TArray<FQD_GridQueryItem>& OutResults, const UClass* InParentType) {
  // Without a valid parent type the list is emptied, in contrast to the distance filters, which
  // leave it alone when they have no usable limit.
  if (!IsValid(InParentType)) {
    OutResults.clear();
    return;
  }
  // Judges by the class stored when the item was made, so no manager is needed and items without a
  // class are removed. The parent type itself also counts as a match.
  RemoveInPlace(OutResults, [InParentType](const FQD_GridQueryItem& Item) {
    const UClass* Class = Item.ClassType.Get();
    return !IsValid(Class) || !Class->IsChildOf(InParentType);
  });
}
