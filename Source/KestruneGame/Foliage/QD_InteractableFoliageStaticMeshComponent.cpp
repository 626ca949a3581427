/*
 * Keeps instanced foliage, its grid items and the foliage replacement subsystem in step. BeginPlay
 * registers the component, caches the mesh bounds, gives a grid manager one box per instance and
 * then applies the recorded replacements. Later additions and removals pass through the overrides,
 * which make the matching change in the grid, and EndPlay undoes the registrations. The grid is
 * told of an instance by its box and index, so both must be worked out the same way when an item
 * goes in and when it comes out.
 */
#include "KestruneGame/Foliage/QD_InteractableFoliageStaticMeshComponent.h"

#include <algorithm>

#include "KestruneGame/Foliage/QD_FoliageReplacementWorldSubsystem.h"
#include "KestruneGame/Foliage/QD_StaticMeshFunctionLibrary.h"
#include "KestruneGame/Settings/KestruneTags.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "QD_GridQuerySubsystem.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_FoliageInstancedStaticMeshComponentBase, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_InteractableFoliageStaticMeshComponent, KestruneGame) {
  QD_PROPERTY(R, GridQueryManager, CPF_Transient);
}

void UQD_FoliageInstancedStaticMeshComponentBase::OnRegister() {
  Super::OnRegister();
  ApplyMeshSettings();
}

void UQD_FoliageInstancedStaticMeshComponentBase::InitializeComponent() {
  Super::InitializeComponent();
  ApplyMeshSettings();
}

void UQD_FoliageInstancedStaticMeshComponentBase::BeginPlay() {
  Super::BeginPlay();
  ApplyMeshSettings();
}

// Runs at three points because the mesh may arrive between them. The last argument also puts the
// mesh's collision profile on the component, replacing the one it had.
void UQD_FoliageInstancedStaticMeshComponentBase::ApplyMeshSettings() {
  // A component registers before a placed actor hands it its mesh; there is nothing to apply yet.
  if (GetStaticMesh()) UQD_StaticMeshFunctionLibrary::ApplyStaticMeshActorSettings(GetStaticMesh(), this, true);
}

namespace {
// An empty tag is the fallback when the tags object does not exist yet.
FGameplayTag FoliageGridTag() {
  const UKestruneTags* Tags = UKestruneTags::Get();
  return Tags ? Tags->TagGridQuery.GridQuery_InstancedFoliage : FGameplayTag();
}
}  // namespace

// Reports the manager to the collector so that it stays alive for as long as this component points
// at it.
void UQD_InteractableFoliageStaticMeshComponent::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(GridQueryManager);
}

// Needs CachedMeshBounds, which BeginPlay fills; a box made earlier would come from default
// bounds.
FBox UQD_InteractableFoliageStaticMeshComponent::GetInstanceGridBounds(const FTransform& InstanceWorldTransform) const {
  return CachedMeshBounds.GetBox(InstanceWorldTransform);
}

void UQD_InteractableFoliageStaticMeshComponent::BeginPlay() {
  Super::BeginPlay();
  UStaticMesh* Mesh = GetStaticMesh();
  // Without a mesh nothing below is set up. EndPlay copes with that: the flag is still false, the
  // manager null and the delegate handle empty.
  if (!IsValid(Mesh)) return;
  if (!IsNavigationRelevant()) SetCanEverAffectNavigation(false);

  UWorld* World = GetWorld();
  auto* Replacement = UQD_FoliageReplacementWorldSubsystem::Get(World);
  if (Replacement) {
    Replacement->RegisterComponentForReplacement(this);
    bRegisteredForReplacement = true;
  }
  if (UQD_StaticMeshFunctionLibrary::HasStaticMeshActorSettings(Mesh)) EnsureCustomDataFloats(RequiredCustomDataFloats);
  // Must come before the grid is filled, since the boxes are built from these bounds.
  CachedMeshBounds = Mesh->GetBounds();

  if (auto* Grid = UWorld::GetSubsystem<UQD_GridQuerySubsystem>(World)) {
    GridQueryManager = Grid->AddNewManager(this, UQD_GridQueryManager::StaticClass(), FoliageGridTag());
    if (UQD_GridQueryManager* Manager = GridQueryManager.Get()) {
      for (int32 Index = 0; Index < GetInstanceCount(); ++Index) {
        FTransform T;
        GetInstanceTransform(Index, T, true);
        Manager->AddInstance(GetInstanceGridBounds(T), Index);
      }
    }
  }
  // Comes after the grid is filled, so an instance that is taken out through RemoveInstance
  // already has a grid item to remove.
  if (Replacement) Replacement->ApplyReplacementsToComponent(this);
  TransformUpdatedHandle = TransformUpdated.AddUObject(this, &UQD_InteractableFoliageStaticMeshComponent::OnTransformUpdated);
}

// Replaced instances are looked up by world location, so after a move the records may cover
// different instances and have to be applied again. The flag is set here too because the subsystem
// may have been absent at BeginPlay, and EndPlay unregisters only when it is set.
void UQD_InteractableFoliageStaticMeshComponent::OnTransformUpdated(USceneComponent*, EUpdateTransformFlags, ETeleportType) {
  auto* Replacement = UQD_FoliageReplacementWorldSubsystem::Get(GetWorld());
  if (!Replacement) return;
  Replacement->RegisterComponentForReplacement(this);
  bRegisteredForReplacement = true;
  Replacement->ApplyReplacementsToComponent(this);
}

void UQD_InteractableFoliageStaticMeshComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  TransformUpdated.Remove(TransformUpdatedHandle);
  TransformUpdatedHandle = FDelegateHandle();
  if (bRegisteredForReplacement) {
    if (auto* Replacement = UQD_FoliageReplacementWorldSubsystem::Get(GetWorld())) Replacement->UnregisterComponentForReplacement(this);
    bRegisteredForReplacement = false;
  }
  // Items come out while the instances and their transforms can still be read, which is why this
  // precedes the base EndPlay.
  if (UQD_GridQueryManager* Manager = GridQueryManager.Get(); IsValid(Manager)) {
    for (int32 Index = 0; Index < GetInstanceCount(); ++Index) {
      FTransform T;
      GetInstanceTransform(Index, T, true);
      Manager->RemoveInstance(GetInstanceGridBounds(T), Index);
    }
    // A streamed-out cell must not leave its manager (and through it this component) behind.
    if (auto* Grid = UWorld::GetSubsystem<UQD_GridQuerySubsystem>(GetWorld())) Grid->RemoveManager(Manager);
    GridQueryManager = nullptr;
  }
  Super::EndPlay(EndPlayReason);
}

TArray<int32> UQD_InteractableFoliageStaticMeshComponent::AddInstancesInternal(const TArray<FTransform>& InstanceTransforms,
                                                                               bool bShouldReturnIndices, bool bWorldSpace,
                                                                               const TArray<float>* CustomData) {
  auto* Replacement = UQD_FoliageReplacementWorldSubsystem::Get(GetWorld());
  // While the subsystem is restoring an instance the filter is off, otherwise the instance being
  // put back would be dropped as replaced.
  const bool bFilter = Replacement && !Replacement->IsRestoringInstance();
  const FTransform& ComponentTransform = GetComponentTransform();
  TArray<FTransform> Kept;
  TArray<FTransform> KeptWorld;
  TArray<int32> Dropped;
  Kept.reserve(InstanceTransforms.size());
  for (size_t I = 0; I < InstanceTransforms.size(); ++I) {
    const FTransform& T = InstanceTransforms[I];
    // The replacement lookup and the grid work in world space, while the base call below gets the
    // transforms in the space the caller used.
    const FTransform WorldT = bWorldSpace ? T : T * ComponentTransform;
    if (bFilter && Replacement->IsInstanceReplaced(WorldT.GetLocation(), GetStaticMesh())) {
      Dropped.push_back(static_cast<int32>(I));
      continue;
    }
    Kept.push_back(T);
    KeptWorld.push_back(WorldT);
  }
  TArray<float> KeptData;
  if (CustomData) {
    KeptData = *CustomData;
    const size_t Floats = static_cast<size_t>(std::max(NumCustomDataFloats, 0));
    // Erases from the back so that earlier offsets stay valid. With 2 floats per instance and
    // instances 0 and 2 of 3 dropped, floats 4 and 5 go first, then 0 and 1, leaving the pair of
    // instance 1. Data too short to hold a dropped instance's floats is left alone.
    for (auto It = Dropped.rbegin(); It != Dropped.rend(); ++It) {
      const size_t Start = static_cast<size_t>(*It) * Floats;
      if (Start + Floats <= KeptData.size()) {
        KeptData.erase(KeptData.begin() + static_cast<std::ptrdiff_t>(Start),
                       KeptData.begin() + static_cast<std::ptrdiff_t>(Start + Floats));
      }
    }
  }
  // Read before the base call raises the count: the kept instances are expected at the end, so
  // with 10 present the first new grid item gets index 10.
  const int32 Before = GetInstanceCount();
  if (UQD_GridQueryManager* Manager = GridQueryManager.Get(); IsValid(Manager)) {
    for (size_t K = 0; K < KeptWorld.size(); ++K) Manager->AddInstance(GetInstanceGridBounds(KeptWorld[K]), Before + static_cast<int32>(K));
  }
  // The base sees only the kept transforms, so returned indices do not line up with the input once
  // something was dropped.
  TArray<int32> Result = Super::AddInstancesInternal(Kept, bShouldReturnIndices, bWorldSpace, CustomData ? &KeptData : nullptr);
  // The script mixin fills per-instance bodies on demand: every instance has an entry.
  InstanceBodies.resize(static_cast<size_t>(GetInstanceCount()));
  return Result;
}

// Both transforms are read first, because after the base call the indices mean something else. The
// grid update relies on the last instance filling the gap: removing 1 of 5 takes out item 1, then
// moves item 4 to index 1 with its box unchanged. Removing the last instance moves nothing.
bool UQD_InteractableFoliageStaticMeshComponent::RemoveInstance(int32 InstanceIndex) {
  const int32 LastIndex = GetInstanceCount() - 1;
  FTransform Removed, Last;
  const bool bHadRemoved = GetInstanceTransform(InstanceIndex, Removed, true);
  const bool bMovesLast = InstanceIndex != LastIndex && GetInstanceTransform(LastIndex, Last, true);
  if (!Super::RemoveInstance(InstanceIndex)) return false;
  if (UQD_GridQueryManager* Manager = GridQueryManager.Get(); IsValid(Manager) && bHadRemoved) {
    Manager->RemoveInstance(GetInstanceGridBounds(Removed), InstanceIndex);
    if (bMovesLast) {
      const FBox LastBox = GetInstanceGridBounds(Last);
      Manager->RemoveInstance(LastBox, LastIndex);
      Manager->AddInstance(LastBox, InstanceIndex);
    }
  }
  return true;
}

float UQD_InteractableFoliageStaticMeshComponent::GetCustomDataValue(int32 InstanceIndex, int32 CustomDataIndex) const {
  // Computed in 64 bits so that a large index cannot overflow: instance 2 with 12 floats each and
  // data index 3 gives position 27.
  const int64 Position = static_cast<int64>(InstanceIndex) * NumCustomDataFloats + CustomDataIndex;
  if (Position < 0 || Position >= static_cast<int64>(PerInstanceSMCustomData.size())) return 0.f;
  return PerInstanceSMCustomData[static_cast<size_t>(Position)];
}

// Only ever raises the float count. A component without instances, or one tagged as PCG generated,
// keeps the count it has.
void UQD_InteractableFoliageStaticMeshComponent::EnsureCustomDataFloats(int32 Count) {
  if (NumCustomDataFloats >= Count || GetInstanceCount() == 0) return;
  if (Contains(ComponentTags, FName("PCG Generated Component"))) return;
  SetNumCustomDataFloats(Count);
}
