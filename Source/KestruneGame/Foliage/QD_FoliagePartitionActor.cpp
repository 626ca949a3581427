/*
 * Keeps a saved and replicated list of foliage instances that were taken out of the world.
 * AddInstance and RestoreAt edit the list and mark it for replication, while the replication
 * callbacks turn incoming changes into removals and restorations in the foliage subsystem. A map
 * from rounded location to list slot makes lookups quick; callbacks only flag it as stale, and the
 * next add or restore rebuilds it. The list reaches the world through Owner, which the actor sets
 * during initialisation.
 */
#include "KestruneGame/Foliage/QD_FoliagePartitionActor.h"

#include <cmath>
#include <limits>

#include "KestruneGame/Foliage/QD_FoliageReplacementWorldSubsystem.h"
#include "Net/NetSerialization.h"
#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_ReplacedInstance, KestruneGame) {
  QD_PROPERTY(R, Location, CPF_SaveGame);
  QD_PROPERTY(R, Rotation, CPF_SaveGame);
  QD_PROPERTY(R, Scale, CPF_SaveGame);
  QD_PROPERTY(R, Mesh, CPF_SaveGame);
}
QD_NET_SERIALIZER(FQD_ReplacedInstance)
QD_IMPLEMENT_STRUCT(FQD_ReplacedInstanceList, KestruneGame) { QD_PROPERTY(R, ReplacedInstanceList, CPF_SaveGame); }
QD_NET_DELTA_SERIALIZER(FQD_ReplacedInstanceList)
QD_IMPLEMENT_CLASS(AQD_FoliagePartitionActor, KestruneGame) {
  QD_PROPERTY(R, PartitionActorRoot, CPF_Transient);
  QD_PROPERTY(R, ReplacedInstances, CPF_SaveGame).Replicated();
}

// The location goes through a quantising serializer, so its result alone decides bOutSuccess.
// Rotation and scale are written component by component, and reading must keep this exact order.
bool FQD_ReplacedInstance::NetSerialize(FBitArchive& Ar, FNetPackageMap*, bool& bOutSuccess) {
  bOutSuccess = QD::Net::SerializeVectorQuantize10(Ar, Location);
  Ar << Rotation.Pitch << Rotation.Yaw << Rotation.Roll;
  Ar << Scale.X << Scale.Y << Scale.Z;
  FString Path = Mesh.ToString();
  Ar << Path;
  // The mesh travels as a path, so receiving an item does not need the mesh to be loaded. When
  // saving, the pointer stays untouched.
  if (Ar.IsLoading()) Mesh = TSoftObjectPtr<UStaticMesh>(FSoftObjectPath(Path));
  return true;
}

FIntVector FQD_ReplacedInstanceList::RoundLocation(const FVector& Location) {
  auto Round = [](double V) {
    // Halves round upwards: 12.5 becomes 13 and -12.5 becomes -12.
    const double R = std::floor(V + 0.5);
    // Only NaN differs from itself; it maps to 0 because converting it to an integer is undefined.
    // The clamp guards the same conversion against huge values.
    if (!(R == R)) return 0;
    return static_cast<int32>(std::clamp(R, static_cast<double>(std::numeric_limits<int32>::min()),
                                         static_cast<double>(std::numeric_limits<int32>::max())));
  };
  return FIntVector(Round(Location.X), Round(Location.Y), Round(Location.Z));
}

void FQD_ReplacedInstanceList::RebuildIndexIfDirty() {
  if (!bLocationIndexDirty) return;
  LocationIndex.clear();
  for (size_t I = 0; I < ReplacedInstanceList.size(); ++I) {
    // When two items round to the same location, the later slot wins.
    LocationIndex[RoundLocation(ReplacedInstanceList[I].Location)] = static_cast<int32>(I);
  }
  bLocationIndexDirty = false;
}

void FQD_ReplacedInstanceList::AddInstance(const FTransform& WorldTransform, UStaticMesh* Mesh) {
  RebuildIndexIfDirty();
  FQD_ReplacedInstance& Item = ReplacedInstanceList.emplace_back();
  Item.Location = WorldTransform.GetLocation();
  Item.Rotation = WorldTransform.Rotator();
  Item.Scale = WorldTransform.GetScale3D();
  Item.Mesh = TSoftObjectPtr<UStaticMesh>(Mesh);
  // Marked after all fields are filled in, so the item is complete when flagged for replication.
  MarkItemDirty(Item);
  LocationIndex[RoundLocation(Item.Location)] = static_cast<int32>(ReplacedInstanceList.size()) - 1;
}

void FQD_ReplacedInstanceList::RestoreAt(const FVector& Location) {
  RebuildIndexIfDirty();
  const auto Found = LocationIndex.find(RoundLocation(Location));
  if (Found == LocationIndex.end()) return;
  const int32 Index = Found->second;
  // A slot outside the list means the index is out of step; this call gives up and the next one
  // rebuilds it.
  if (!IsValidIndex(ReplacedInstanceList, Index)) {
    bLocationIndexDirty = true;
    return;
  }
  // Copied because the slot is overwritten or removed below.
  const FQD_ReplacedInstance Item = ReplacedInstanceList[static_cast<size_t>(Index)];
  if (AQD_FoliagePartitionActor* Actor = Owner.Get()) {
    if (auto* Subsystem = UQD_FoliageReplacementWorldSubsystem::Get(Actor->GetWorld())) {
      Subsystem->RestoreInstance(Item.GetTransform(), Item.Mesh);
    }
  }
  LocationIndex.erase(Found);
  const size_t Last = ReplacedInstanceList.size() - 1;
  // Fills the gap with the last item instead of shifting the rest. With five items and Index 1,
  // item 4 moves to slot 1 and the size becomes 4.
  if (static_cast<size_t>(Index) != Last) ReplacedInstanceList[static_cast<size_t>(Index)] = std::move(ReplacedInstanceList[Last]);
  ReplacedInstanceList.pop_back();
  MarkArrayDirty();
  // The moved item needs its index entry redirected. If the last item itself was removed, Index
  // equals the new size and nothing is written.
  if (static_cast<size_t>(Index) < ReplacedInstanceList.size()) {
    LocationIndex[RoundLocation(ReplacedInstanceList[static_cast<size_t>(Index)].Location)] = Index;
  }
}

namespace {
UQD_FoliageReplacementWorldSubsystem* SubsystemOf(const TWeakObjectPtr<AQD_FoliagePartitionActor>& Owner) {
  AQD_FoliagePartitionActor* Actor = Owner.Get();
  return Actor ? UQD_FoliageReplacementWorldSubsystem::Get(Actor->GetWorld()) : nullptr;
}
}  // namespace

void FQD_ReplacedInstanceList::PostReplicatedAdd(const TArray<int32>& AddedIndices, int32) {
  // Set before the early return, so the index is refreshed even when there is no subsystem.
  bLocationIndexDirty = true;
  UQD_FoliageReplacementWorldSubsystem* Subsystem = SubsystemOf(Owner);
  if (!Subsystem) return;
  for (const int32 Index : AddedIndices) {
    if (!IsValidIndex(ReplacedInstanceList, Index)) continue;
    const FQD_ReplacedInstance& Item = ReplacedInstanceList[static_cast<size_t>(Index)];
    Subsystem->RemoveReplicatedInstance(Item.Location, Item.Mesh);
  }
}

void FQD_ReplacedInstanceList::PostReplicatedChange(const TArray<int32>& ChangedIndices, int32 FinalSize) {
  // A changed item is handled like a new one: its current location and mesh are removed again.
  PostReplicatedAdd(ChangedIndices, FinalSize);
}

// Runs while the items are still in the list, so their transforms and meshes can be read to put
// the plants back.
void FQD_ReplacedInstanceList::PreReplicatedRemove(const TArray<int32>& RemovedIndices, int32) {
  bLocationIndexDirty = true;
  UQD_FoliageReplacementWorldSubsystem* Subsystem = SubsystemOf(Owner);
  if (!Subsystem) return;
  for (const int32 Index : RemovedIndices) {
    if (!IsValidIndex(ReplacedInstanceList, Index)) continue;
    const FQD_ReplacedInstance& Item = ReplacedInstanceList[static_cast<size_t>(Index)];
    Subsystem->RestoreInstance(Item.GetTransform(), Item.Mesh);
  }
}

AQD_FoliagePartitionActor::AQD_FoliagePartitionActor() {
  PrimaryActorTick.bCanEverTick = false;
  bReplicates = true;
  // Removed plants must reach every client wherever it stands, as streamed-in cells apply them.
  bAlwaysRelevant = true;
  PartitionActorRoot = CreateDefaultSubobject<USceneComponent>("PartitionActorRoot");
  SetRootComponent(PartitionActorRoot.Get());
}

void AQD_FoliagePartitionActor::PostInitProperties() {
  Super::PostInitProperties();
  // Without this link RestoreAt would still drop the entry but could not bring the plant back.
  ReplacedInstances.Owner = this;
}

void AQD_FoliagePartitionActor::BeginPlay() {
  Super::BeginPlay();
  if (!HasAuthority()) return;
  // A partition actor loaded from a save removes its instances again from the components here.
  auto* Subsystem = UQD_FoliageReplacementWorldSubsystem::Get(GetWorld());
  if (!Subsystem) return;
  // Loops over a copy, so changes to the list during these calls cannot invalidate the iteration.
  for (const FQD_ReplacedInstance& Item : TArray<FQD_ReplacedInstance>(ReplacedInstances.ReplacedInstanceList)) {
    Subsystem->RemoveReplicatedInstance(Item.Location, Item.Mesh);
  }
}

void AQD_FoliagePartitionActor::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  // Clients drop removals still waiting for this actor's items; the list itself is not changed.
  if (!HasAuthority()) {
    if (auto* Subsystem = UQD_FoliageReplacementWorldSubsystem::Get(GetWorld())) {
      for (const FQD_ReplacedInstance& Item : ReplacedInstances.ReplacedInstanceList) Subsystem->ClearPendingRemoval(Item.Location, Item.Mesh);
    }
  }
  Super::EndPlay(EndPlayReason);
}
