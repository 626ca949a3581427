/*
 * Holds mesh settings and instance lists, and tracks whether their bodies count as being in the
 * physics scene. Registering a component, or adding an instance, leads to CreatePhysicsState,
 * which asks the virtual ShouldCreatePhysicsState and then runs the creation hook; unregistering
 * runs the matching removal hook. One flag, bPhysicsStateCreated, pairs the two so that neither
 * hook runs twice in a row. The instanced class tightens the test and extends the removal, while
 * the hierarchical class only adds bookkeeping for an outdated tree. Material overrides and custom
 * float slots are arrays that grow on write up to a fixed bound.
 */
#include "Framework/StaticMeshComponent.h"

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

QD_IMPLEMENT_CLASS(UStaticMesh, QDFramework) {
  R.Interface<UInterface_AssetUserData>();
  QD_PROPERTY(R, BodySetup, CPF_Edit);
  QD_PROPERTY(R, bGenerateMeshDistanceField, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UInstancedStaticMeshComponent, QDFramework) {
  QD_PROPERTY(R, InstanceStartCullDistance, CPF_Edit);
  QD_PROPERTY(R, InstanceEndCullDistance, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UHierarchicalInstancedStaticMeshComponent, QDFramework) {}
QD_IMPLEMENT_STRUCT(FCustomPrimitiveData, QDFramework) { QD_PROPERTY(R, Data, CPF_Edit); }
QD_IMPLEMENT_CLASS(UStaticMeshComponent, QDFramework) {
  R.Interface<UInterface_AssetUserData>();
  QD_PROPERTY(R, StaticMesh, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, CustomPrimitiveData, CPF_Edit);
  QD_PROPERTY(R, BodyInstance, CPF_Edit);
}

void UStaticMesh::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObjects(UserData.Entries);
}

void UStaticMeshComponent::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObjects(UserData.Entries);
  Collector.AddReferencedObjects(OverrideMaterials);
}

UBodySetup* UStaticMesh::CreateBodySetup() {
  // The new body setup gets this mesh as its outer; later calls return the same object for as long
  // as it stays valid.
  if (!IsValid(BodySetup.Get())) BodySetup = NewObject<UBodySetup>(this, "BodySetup");
  return BodySetup.Get();
}

namespace {
// Writes one slot, filling any gap with zeros: index 5 on an empty array leaves six floats, the
// first five 0. Indices outside 0 to 255 are dropped silently.
void SetSlot(FCustomPrimitiveData& Target, int32 DataIndex, float Value) {
  // Slots are few (the materials read at most a few dozen); a negative index is no slot.
  constexpr int32 MaxSlots = 256;
  if (DataIndex < 0 || DataIndex >= MaxSlots) return;
  if (Num(Target.Data) <= DataIndex) Target.Data.resize(static_cast<size_t>(DataIndex) + 1, 0.f);
  Target.Data[static_cast<size_t>(DataIndex)] = Value;
}
// Spreads a colour over four consecutive slots, each checked on its own: starting at 254, R and G
// are stored while B and A are dropped.
void SetSlots(FCustomPrimitiveData& Target, int32 DataIndex, const FLinearColor& Value) {
  SetSlot(Target, DataIndex, Value.R);
  SetSlot(Target, DataIndex + 1, Value.G);
  SetSlot(Target, DataIndex + 2, Value.B);
  SetSlot(Target, DataIndex + 3, Value.A);
}
}  // namespace

// Run-time values live apart from the defaults, so writing here leaves CustomPrimitiveData as it
// was.
void UStaticMeshComponent::SetCustomPrimitiveDataFloat(int32 DataIndex, float Value) {
  SetSlot(CustomPrimitiveDataInternal, DataIndex, Value);
}
void UStaticMeshComponent::SetCustomPrimitiveDataVector4(int32 DataIndex, const FLinearColor& Value) {
  SetSlots(CustomPrimitiveDataInternal, DataIndex, Value);
}
void UStaticMeshComponent::SetDefaultCustomPrimitiveDataFloat(int32 DataIndex, float Value) {
  SetSlot(CustomPrimitiveData, DataIndex, Value);
}
void UStaticMeshComponent::SetDefaultCustomPrimitiveDataVector4(int32 DataIndex, const FLinearColor& Value) {
  SetSlots(CustomPrimitiveData, DataIndex, Value);
}

FBodyInstance* UStaticMeshComponent::GetBodyInstance(FName BoneName, bool bGetWelded, int32 Index) {
  (void)BoneName;
  (void)bGetWelded;
  // A plain component has a single body, so only -1 finds one; 0 already gives null.
  return Index == -1 ? &BodyInstance : nullptr;
}

FBox UStaticMeshComponent::CalcBounds() const {
  const UStaticMesh* Mesh = GetStaticMesh();
  if (!Mesh || !Mesh->LocalBounds.IsValid) return FBox();
  const FTransform& T = GetComponentTransform();
  FBox Result;
  // All eight corners are transformed because a rotation can make any of them the extreme one. The
  // bits of Corner pick Max or Min for X, Y and Z: 5 (binary 101) takes Max.X, Min.Y, Max.Z.
  for (int32 Corner = 0; Corner < 8; ++Corner) {
    const FVector Local((Corner & 1) ? Mesh->LocalBounds.Max.X : Mesh->LocalBounds.Min.X,
                        (Corner & 2) ? Mesh->LocalBounds.Max.Y : Mesh->LocalBounds.Min.Y,
                        (Corner & 4) ? Mesh->LocalBounds.Max.Z : Mesh->LocalBounds.Min.Z);
    Result += T.TransformPosition(Local);
  }
  return Result;
}

int32 UInstancedStaticMeshComponent::AddInstance(const FTransform& InstanceTransform) {
  PerInstanceTransforms.push_back(InstanceTransform);
  // Only marks the tree as outdated; the rebuild waits for BuildTreeIfOutdated, so many instances
  // can be added for one build.
  if (auto* Tree = Cast<UHierarchicalInstancedStaticMeshComponent>(this)) Tree->bIsOutOfDate = true;
  // The first instance gives a registered component something to put in the scene.
  CreatePhysicsState();
  return GetInstanceCount() - 1;
}

FBodyInstance* UInstancedStaticMeshComponent::GetBodyInstance(FName BoneName, bool bGetWelded, int32 Index) {
  if (Index == -1) return UStaticMeshComponent::GetBodyInstance(BoneName, bGetWelded, Index);
  return Index >= 0 && Index < Num(InstanceBodies) ? InstanceBodies[static_cast<size_t>(Index)].get() : nullptr;
}

// Without instances no state is created at registration, which is why AddInstance tries again.
bool UInstancedStaticMeshComponent::ShouldCreatePhysicsState() const {
  return UStaticMeshComponent::ShouldCreatePhysicsState() && GetInstanceCount() > 0;
}

void UInstancedStaticMeshComponent::OnDestroyPhysicsState() {
  UStaticMeshComponent::OnDestroyPhysicsState();
  // Instance bodies are marked as removed but stay in the array, so pointers handed out by
  // GetBodyInstance remain valid.
  for (const std::unique_ptr<FBodyInstance>& Body : InstanceBodies) {
    if (!Body) continue;
    Body->bHasPhysicsActor = false;
    Body->SceneState = EBodyInstanceSceneState::Removed;
  }
}

void UInstancedStaticMeshComponent::InitInstanceBody(int32 InstanceIndex, FBodyInstance* Body) {
  if (!Body) return;
  // Settings come from the component's main body first; the index and scene state follow so that
  // the copy cannot overwrite them. Body is not stored in InstanceBodies here.
  Body->CopyBodyInstancePropertiesFrom(BodyInstance);
  Body->InstanceBodyIndex = InstanceIndex;
  Body->bHasPhysicsActor = true;
  Body->SceneState = EBodyInstanceSceneState::Added;
}

void UHierarchicalInstancedStaticMeshComponent::BuildTreeIfOutdated(bool Async, bool ForceUpdate) {
  if (!ForceUpdate && !bIsOutOfDate) return;
  // A build is pure bookkeeping: it is counted, its mode is remembered and the tree is marked
  // current.
  ++TreeBuildCount;
  bLastBuildAsync = Async;
  bIsOutOfDate = false;
}

void UStaticMeshComponent::OnRegister() {
  UPrimitiveComponent::OnRegister();
  // Must follow the base call, since ShouldCreatePhysicsState requires the component to be
  // registered.
  CreatePhysicsState();
}

void UStaticMeshComponent::OnUnregister() {
  DestroyPhysicsState();
  UPrimitiveComponent::OnUnregister();
}

bool UStaticMeshComponent::ShouldCreatePhysicsState() const {
  return IsRegistered() && !IsBeingDestroyed() && GetBodyCollisionEnabled() != ECollisionEnabled::NoCollision;
}

void UStaticMeshComponent::CreatePhysicsState(bool bAllowDeferral) {
  (void)bAllowDeferral;
  // Makes repeated calls harmless, as when AddInstance runs for a second instance.
  if (bPhysicsStateCreated || !ShouldCreatePhysicsState()) return;
  OnCreatePhysicsState();
  bPhysicsStateCreated = true;
}

void UStaticMeshComponent::DestroyPhysicsState() {
  if (!bPhysicsStateCreated) return;
  OnDestroyPhysicsState();
  bPhysicsStateCreated = false;
}

void UStaticMeshComponent::OnCreatePhysicsState() {
  BodyInstance.bHasPhysicsActor = true;
  BodyInstance.SceneState = EBodyInstanceSceneState::Added;
}

void UStaticMeshComponent::OnDestroyPhysicsState() {
  BodyInstance.bHasPhysicsActor = false;
  BodyInstance.SceneState = EBodyInstanceSceneState::Removed;
}

void UStaticMeshComponent::SetMaterial(int32 ElementIndex, UObject* Material) {
  // A slot index comes from content: refuse what no mesh could have.
  if (ElementIndex < 0 || ElementIndex >= 256) return;
  // Slots skipped by the growth stay null, so GetMaterial answers null for them just as for an
  // index out of range.
  if (Num(OverrideMaterials) <= ElementIndex) OverrideMaterials.resize(static_cast<size_t>(ElementIndex) + 1);
  OverrideMaterials[static_cast<size_t>(ElementIndex)] = Material;
}

UObject* UStaticMeshComponent::GetMaterial(int32 ElementIndex) const {
  if (ElementIndex < 0 || ElementIndex >= Num(OverrideMaterials)) return nullptr;
  return OverrideMaterials[static_cast<size_t>(ElementIndex)].Get();
}
