/*
 * Registers the spawning configuration classes and implements the arithmetic of the cell grid.
 * Archetype data is read from class default objects, so a class can be queried without creating an
 * instance. Grid functions take the current cell size on each call and build on one another:
 * location to cell, cell to centre, centre to bounds, bounds to count. Cells computed under one
 * cell size therefore do not match bounds computed after the size has changed.
 */
#include "QD_SpawningSettings.h"

#include <cmath>
#include <limits>

#include "Object/Reflection.h"
#include "QD_DynamicSpawningLog.h"
#include "QD_SpawningExtensions.h"

// SpawnDistanceSquared is not registered, so it is not stored with the asset and has to be rebuilt
// from SpawnDistance.
QD_IMPLEMENT_CLASS(UQD_ActorStreamingSettings, QDDynamicSpawning) {
  QD_PROPERTY(R, CullDistance, CPF_Edit);
  QD_PROPERTY(R, SpawnDistance, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UQD_ActorTypeSettings, QDDynamicSpawning) {
  constexpr EPropertyFlags Edit = CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly;
  QD_PROPERTY(R, Enabled, Edit);
  QD_PROPERTY(R, Tag, Edit);
  QD_PROPERTY(R, StreamingSettings, Edit);
}

QD_IMPLEMENT_CLASS(UQD_ActorArchetypeSettings, QDDynamicSpawning) {
  constexpr EPropertyFlags Edit = CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly;
  QD_PROPERTY(R, ActorTypeSettings, Edit);
  QD_PROPERTY(R, SpawnHandler, Edit);
  QD_PROPERTY(R, SpawnConditions, Edit);
  QD_PROPERTY(R, CanRespawn);
  QD_PROPERTY(R, RespawnTime, Edit);
  QD_PROPERTY(R, BudgetScalers, Edit | CPF_InstancedReference);
}

QD_IMPLEMENT_CLASS(UQD_ActorPopulationSettings, QDDynamicSpawning) { R.ClassFlags(CLASS_Abstract); }

QD_IMPLEMENT_STRUCT(FQD_PopulatorArchetypeEntry, QDDynamicSpawning) {
  QD_PROPERTY(R, ArchetypeSettings, CPF_Edit);
  QD_PROPERTY(R, ArchetypeHandle, CPF_Edit | CPF_EditConst);
}

QD_IMPLEMENT_CLASS(UQD_ActorGridBlueprintFunctionLibrary, QDDynamicSpawning) {
  QD_FUNCTION(R, GetCellSize, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, GetCellSampleRadius, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable | FUNC_BlueprintPure);
}

void UQD_ActorStreamingSettings::PostLoad() {
  Super::PostLoad();
  // The default 10000 gives 100000000, which can be compared with a squared distance without a
  // square root. Writing SpawnDistance directly later on leaves this value stale; SetSpawnDistance
  // updates both.
  SpawnDistanceSquared = SpawnDistance * SpawnDistance;
}

void UQD_ActorStreamingSettings::SetSpawnDistance(float InSpawnDistance) {
  SpawnDistance = InSpawnDistance;
  SpawnDistanceSquared = SpawnDistance * SpawnDistance;
}

FPrimaryAssetId UQD_ActorTypeSettings::GetPrimaryAssetId() const {
  // The id follows the object's name, so renaming the asset changes its id.
  return FPrimaryAssetId(PrimaryAssetType, GetFName());
}

FGameplayTag UQD_ActorArchetypeSettings::GetActorTypeTag() const {
  return ActorTypeSettings ? ActorTypeSettings->Tag : FGameplayTag();
}

bool UQD_ActorArchetypeSettings::HasActorTypeTag(TSubclassOf<UQD_ActorArchetypeSettings> ArchetypeClass,
                                                 const FGameplayTag& Tag) {
  UClass* Class = ArchetypeClass.Get();
  if (!Class || !Class->IsChildOf(UQD_ActorArchetypeSettings::StaticClass())) return false;
  const auto* Defaults = Cast<UQD_ActorArchetypeSettings>(Class->GetDefaultObject(true));
  // An archetype without type settings answers false even for the empty tag, although
  // GetActorTypeTag returns the empty tag for it.
  return Defaults && Defaults->ActorTypeSettings && Defaults->ActorTypeSettings->Tag == Tag;
}

namespace QD_DynamicSpawning {
namespace {
int32 SaturateToInt32(double Value) {
  // Only NaN differs from itself. It becomes 0 because it would pass both range checks below and
  // reach a cast that is undefined for it.
  if (!(Value == Value)) return 0;
  if (Value >= static_cast<double>(std::numeric_limits<int32>::max())) return std::numeric_limits<int32>::max();
  if (Value <= static_cast<double>(std::numeric_limits<int32>::min())) return std::numeric_limits<int32>::min();
  return static_cast<int32>(Value);
}
}  // namespace

FIntPoint GetCellForLocation(double X, double Y, int32 CellSize) {
  // CellSize must be positive. It goes through float as in GetLocationForGridCoordinates, so both
  // directions use the same size.
  const double Inverse = 1.0 / static_cast<double>(static_cast<float>(CellSize));
  // Floor rather than truncation keeps cells equally wide across zero. With size 1000, X = 2500
  // falls in column 2 and X = -1 in column -1; truncation would put -1 in column 0.
  return FIntPoint(SaturateToInt32(std::floor(X * Inverse)), SaturateToInt32(std::floor(Y * Inverse)));
}
}  // namespace QD_DynamicSpawning

int32 UQD_ActorGridBlueprintFunctionLibrary::GetCellSize() { return QD_DynamicSpawning::GetEffectiveCellSize(); }

int32 UQD_ActorGridBlueprintFunctionLibrary::GetCellSampleRadius() {
  // Read through the game thread accessor, so call this from the game thread.
  return QD_DynamicSpawning::CVarCellSampleRadius.GetValueOnGameThread();
}

FIntPoint UQD_ActorGridBlueprintFunctionLibrary::GetGridCoordinatesForLocation(const FVector& Location) {
  return QD_DynamicSpawning::GetCellForLocation(Location.X, Location.Y, GetCellSize());
}

FVector2D UQD_ActorGridBlueprintFunctionLibrary::GetLocationForGridCoordinates(const FIntPoint& GridCoordinates) {
  const float Size = static_cast<float>(GetCellSize());
  // Half a cell is added to reach the centre, not the corner: with size 1000, column 2 gives 2500
  // and column -1 gives -500.
  return FVector2D((static_cast<float>(GridCoordinates.X) + 0.5f) * Size,
                   (static_cast<float>(GridCoordinates.Y) + 0.5f) * Size);
}

FBox2D UQD_ActorGridBlueprintFunctionLibrary::MakeCellBoundsForGridCoordinates(const FIntPoint& GridCoordinates) {
  const FVector2D Centre = GetLocationForGridCoordinates(GridCoordinates);
  const double Half = static_cast<double>(static_cast<float>(GetCellSize()) * 0.5f);
  // With size 1000, column 2 has its centre at 2500 and spans 2000 to 3000.
  return FBox2D(FVector2D(Centre.X - Half, Centre.Y - Half), FVector2D(Centre.X + Half, Centre.Y + Half));
}

int32 UQD_ActorGridBlueprintFunctionLibrary::GetLocationCountInCell(const FIntPoint& GridCoordinates,
                                                                     const TArray<FVector>& Locations) {
  const FBox2D Bounds = MakeCellBoundsForGridCoordinates(GridCoordinates);
  int32 Count = 0;
  for (const FVector& L : Locations) {
    // X = 2000 belongs to column 2 by GetGridCoordinatesForLocation but is not counted here, so
    // counts summed over all cells can be lower than the number of locations. Z is ignored, and
    // repeated locations count each time.
    if (Bounds.Min.X < L.X && L.X < Bounds.Max.X && Bounds.Min.Y < L.Y && L.Y < Bounds.Max.Y) ++Count;
  }
  return Count;
}
