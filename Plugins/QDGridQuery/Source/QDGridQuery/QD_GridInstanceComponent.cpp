/*
 * Keeps an actor, or one chosen component, in a query grid as a bounding box. RegisterInstance
 * measures the box, gets a manager from the subsystem and adds the box to it; TickComponent
 * watches the position and calls MoveInstance after enough movement; UnregisterInstance takes the
 * box out and returns the manager. CurrentBounds and GridItem have to match what the grid holds,
 * because moving and removing hand them back to the manager. LastLocation must be refreshed before
 * GetBoundingBox, which centres predefined extents on it.
 */
#include "QD_GridInstanceComponent.h"

#include "Framework/DebugDrawRecorder.h"
#include "Framework/StaticMeshComponent.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"
#include "QD_GridQueryConsoleVariables.h"
#include "QD_GridQuerySubsystem.h"
#include "World/Actor.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_GridInstanceComponent, QDGridQuery) {
  QD_PROPERTY(R, AutoRegisterInstance, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, AutoMove, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, GridTag, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, PredefinedExtents, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, MoveUpdateThreshold, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, OverrideComponent, CPF_BlueprintVisible);
  QD_PROPERTY(R, OverrideSocketName, CPF_BlueprintVisible);
  QD_PROPERTY(R, GridQuerySubsystem, CPF_Transient);
  QD_PROPERTY(R, GridQueryManager, CPF_Transient);
}

namespace {
constexpr const char* RegisterText = "UQD_GridInstanceComponent::RegisterInstance";
}

// Static meshes use their own bounds if those are valid and otherwise fall through to the physics
// bounds. A component that is no primitive yields a box of zero size at its location; null yields
// a default box.
FBox QD_GetComponentBounds(const USceneComponent* Component) {
  if (!Component) return FBox();
  if (const auto* Mesh = Cast<UStaticMeshComponent>(Component)) {
    const FBox Box = Mesh->CalcBounds();
    if (Box.IsValid) return Box;
  }
  if (const auto* Primitive = Cast<UPrimitiveComponent>(Component)) return QD::Physics::CalcBounds(Primitive);
  const FVector Location = Component->GetComponentLocation();
  return FBox(Location, Location);
}

// Joins the boxes of the actor's primitive components and skips invalid ones. With no usable
// primitive the box stays as constructed, and RegisterInstance refuses it if it is invalid.
FBox QD_GetActorComponentsBoundingBox(const AActor* Actor) {
  FBox Box;
  if (!Actor) return Box;
  TArray<UPrimitiveComponent*> Primitives;
  Actor->GetComponents(Primitives);
  for (const UPrimitiveComponent* Primitive : Primitives) {
    const FBox ComponentBox = QD_GetComponentBounds(Primitive);
    if (ComponentBox.IsValid) Box += ComponentBox;
  }
  return Box;
}

UQD_GridInstanceComponent::UQD_GridInstanceComponent() { PrimaryComponentTick.bCanEverTick = true; }

// Reports the held objects to the collector, so they are not collected while this component points
// to them.
void UQD_GridInstanceComponent::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(OverrideComponent);
  Collector.AddReferencedObject(GridQuerySubsystem);
  Collector.AddReferencedObject(GridQueryManager);
}

// Looks the subsystem up on first use and again if the cached one is no longer valid.
UQD_GridQuerySubsystem* UQD_GridInstanceComponent::FindSubsystem() {
  if (!IsValid(GridQuerySubsystem.Get())) GridQuerySubsystem = UWorld::GetSubsystem<UQD_GridQuerySubsystem>(GetWorld());
  return GridQuerySubsystem.Get();
}

// The override component wins, at its socket if one is named. Without it the owner's root is used,
// and without a root the identity transform.
FTransform UQD_GridInstanceComponent::GetInstanceTransform() const {
  if (const USceneComponent* Override = OverrideComponent.Get()) {
    return OverrideSocketName.IsNone() ? Override->GetComponentTransform() : Override->GetSocketTransform(OverrideSocketName);
  }
  const AActor* Actor = GetOwner();
  const USceneComponent* Root = Actor ? Actor->GetRootComponent() : nullptr;
  return Root ? Root->GetComponentTransform() : FTransform::Identity;
}

FBox UQD_GridInstanceComponent::GetBoundingBox() const {
  // The extents are half sizes: (100, 100, 50) around the origin spans -100 to 100 in X and Y and
  // -50 to 50 in Z. They take precedence over measured bounds.
  if (!PredefinedExtents.IsZero()) return FBox(LastLocation - PredefinedExtents, LastLocation + PredefinedExtents);
  if (const USceneComponent* Override = OverrideComponent.Get()) {
    const FBox Bounds = QD_GetComponentBounds(Override);
    return FBox::BuildAABB(Bounds.GetCenter(), Bounds.GetExtent());
  }
  return QD_GetActorComponentsBoundingBox(GetOwner());
}

void UQD_GridInstanceComponent::RegisterInstance(UObject* OptionalOwner) {
  // Registering again first removes the old entry; otherwise the pointer to its manager would be
  // overwritten while the box is still in that grid.
  if (IsValid(GridQueryManager.Get())) UnregisterInstance();
  LastLocation = GetInstanceTransform().GetTranslation();
  CurrentBounds = GetBoundingBox();
  if (!CurrentBounds.IsValid) {
    UE_LOG(LogQDGridQuery, Error, "%s Failed to get bounding box for instance. %s", RegisterText, *GetNameSafe(GetOwner()));
    return;
  }
  UObject* Owner = OptionalOwner ? OptionalOwner : GetOwner();
  UQD_GridQuerySubsystem* Subsystem = FindSubsystem();
  GridQueryManager = Subsystem ? Subsystem->AddNewManager(Owner, UQD_GridQueryManager::StaticClass(), GridTag) : nullptr;
  if (!IsValid(GridQueryManager.Get())) {
    GridQueryManager = nullptr;
    UE_LOG(LogQDGridQuery, Error, "%s Failed to create grid manager. %s", RegisterText, *GetNameSafe(Owner));
    return;
  }
  GridItem = GridQueryManager->AddInstance(CurrentBounds, -1);
  // A negative manager ID means the grid did not take the box. The manager stays set, so
  // UnregisterInstance still gives it back.
  if (GridItem.ManagerID < 0) {
    UE_LOG(LogQDGridQuery, Error, "%s Instance wasn't added to grid. Was the bounds too big? %s", RegisterText,
           *GetNameSafe(GetOwner()));
  }
}

void UQD_GridInstanceComponent::UnregisterInstance() {
  UQD_GridQueryManager* Manager = GridQueryManager.Get();
  if (!IsValid(Manager)) return;
  // Removal needs the bounds and the index the box was added with, so the fields are cleared only
  // after the manager has been returned.
  Manager->RemoveInstance(CurrentBounds, GridItem.InstanceIndex);
  if (UQD_GridQuerySubsystem* Subsystem = GridQuerySubsystem.Get(); IsValid(Subsystem)) Subsystem->RemoveManager(Manager);
  GridQueryManager = nullptr;
  CurrentBounds = FBox(ForceInit);
  GridItem = FQD_GridQueryItem();
  LastLocation = FVector::ZeroVector;
}

void UQD_GridInstanceComponent::MoveInstance() {
  UQD_GridQueryManager* Manager = GridQueryManager.Get();
  if (!IsValid(Manager)) return;
  // Has to come before GetBoundingBox, or a box from predefined extents would stay at the old
  // place.
  LastLocation = GetInstanceTransform().GetTranslation();
  const FBox NewBounds = GetBoundingBox();
  FQD_GridQueryItem NewItem;
  NewItem.ClassType = GridItem.ClassType;
  NewItem.BoundingBox = NewBounds;
  NewItem.ManagerID = Manager->GetManagerID();
  NewItem.InstanceIndex = GridItem.InstanceIndex;
  // The manager gets both the old and the new item and bounds, so the members are overwritten only
  // after the call.
  Manager->Move(GridItem, NewItem, CurrentBounds, NewBounds);
  GridItem = NewItem;
  CurrentBounds = NewBounds;
}

// Moves the existing entry to the new component's bounds within the same manager. When nothing is
// registered, only the component is stored.
void UQD_GridInstanceComponent::SetOverrideComponentAndReregister(USceneComponent* InOverrideComponent) {
  OverrideComponent = InOverrideComponent;
  MoveInstance();
}

void UQD_GridInstanceComponent::BeginPlay() {
  Super::BeginPlay();
  // Ticking serves just the automatic move and the debug box, so it stays off when neither is
  // wanted as play begins.
  SetComponentTickEnabled(AutoMove || CVarGridDebugBounds.GetValueOnGameThread());
  if (AutoRegisterInstance) RegisterInstance(nullptr);
}

void UQD_GridInstanceComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  Super::EndPlay(EndPlayReason);
  UnregisterInstance();
}

void UQD_GridInstanceComponent::TickComponent(float DeltaTime, ELevelTick TickType,
                                              FActorComponentTickFunction* ThisTickFunction) {
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  const FVector Location = GetInstanceTransform().GetTranslation();
  const FVector Delta = Location - LastLocation;
  // Compares each axis separately: with a threshold of 50, a step of (40, 40, 0) does not move the
  // box, but (51, 0, 0) does. LastLocation changes only with a move, so small steps add up until
  // one axis passes the threshold.
  if (std::abs(Delta.X) > MoveUpdateThreshold || std::abs(Delta.Y) > MoveUpdateThreshold ||
      std::abs(Delta.Z) > MoveUpdateThreshold) {
    MoveInstance();
  }
  if (CVarGridDebugBounds.GetValueOnGameThread() && CurrentBounds.IsValid) {
    DrawDebugBox(GetWorld(), CurrentBounds.GetCenter(), CurrentBounds.GetExtent(), FColor::Yellow);
  }
}
