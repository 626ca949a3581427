/*
 * Maintains a tree of components, each with a relative transform and a cached world transform. The
 * setters write the relative fields and then call UpdateComponentToWorld, which rebuilds the cache
 * from the parent's and passes the change on to the children. World-space setters first convert
 * their input into the parent's space. Attachment is stored on both sides, as AttachParent in the
 * child and AttachChildren in the parent, and the two must change together. Cycles are refused,
 * since the tree walks rely on reaching an end.
 */
#include "World/SceneComponent.h"

#include "Object/CoreStructs.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/EngineLogs.h"

QD_IMPLEMENT_CLASS(USceneComponent, Engine) {
  QD_PROPERTY(R, RelativeLocation);
  QD_PROPERTY(R, RelativeRotation);
  QD_PROPERTY(R, RelativeScale3D);
  QD_PROPERTY(R, bVisible);
  QD_PROPERTY(R, bHiddenInGame);
}

USceneComponent::USceneComponent() = default;

void USceneComponent::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // The attachment links are not among the properties registered above, so they are reported to
  // the collector by hand.
  Collector.AddReferencedObject(AttachParent);
  Collector.AddReferencedObjects(AttachChildren);
}

// ---- Relative transform ---------------------------------------------------------------------

FTransform USceneComponent::GetRelativeTransform() const {
  return FTransform(RelativeRotation, RelativeLocation, RelativeScale3D);
}

void USceneComponent::SetRelativeLocation(const FVector& NewLocation, bool bSweep, FHitResult* OutSweepHitResult,
                                          ETeleportType Teleport) {
  (void)bSweep;
  (void)OutSweepHitResult;
  // The component is moved without a sweep, and OutSweepHitResult is never written, so a caller
  // finds in it whatever it held before. The other transform setters behave the same way.
  RelativeLocation = NewLocation;
  UpdateComponentToWorld(EUpdateTransformFlags::None, Teleport);
}

void USceneComponent::SetRelativeRotation(const FRotator& NewRotation, bool bSweep, FHitResult* OutSweepHitResult,
                                          ETeleportType Teleport) {
  (void)bSweep;
  (void)OutSweepHitResult;
  RelativeRotation = NewRotation;
  UpdateComponentToWorld(EUpdateTransformFlags::None, Teleport);
}

void USceneComponent::SetRelativeRotation(const FQuat& NewRotation, bool bSweep, FHitResult* OutSweepHitResult,
                                          ETeleportType Teleport) {
  SetRelativeRotation(NewRotation.Rotator(), bSweep, OutSweepHitResult, Teleport);
}

void USceneComponent::SetRelativeLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation,
                                                     bool bSweep, FHitResult* OutSweepHitResult,
                                                     ETeleportType Teleport) {
  (void)bSweep;
  (void)OutSweepHitResult;
  // Both fields are written before the one update, so listeners get a single event and never see
  // the new location with the old rotation.
  RelativeLocation = NewLocation;
  RelativeRotation = NewRotation;
  UpdateComponentToWorld(EUpdateTransformFlags::None, Teleport);
}

void USceneComponent::SetRelativeScale3D(const FVector& NewScale3D) {
  RelativeScale3D = NewScale3D;
  UpdateComponentToWorld();
}

void USceneComponent::SetRelativeTransform(const FTransform& NewTransform, bool bSweep,
                                           FHitResult* OutSweepHitResult, ETeleportType Teleport) {
  (void)bSweep;
  (void)OutSweepHitResult;
  RelativeLocation = NewTransform.GetLocation();
  RelativeRotation = NewTransform.Rotator();
  RelativeScale3D = NewTransform.GetScale3D();
  UpdateComponentToWorld(EUpdateTransformFlags::None, Teleport);
}

// The offset is in the parent's space; AddWorldOffset is the world-space counterpart.
void USceneComponent::AddRelativeLocation(const FVector& DeltaLocation) {
  SetRelativeLocation(RelativeLocation + DeltaLocation);
}

// ---- World transform ------------------------------------------------------------------------

void USceneComponent::UpdateComponentToWorld(EUpdateTransformFlags Flags, ETeleportType Teleport) {
  const FTransform Relative = GetRelativeTransform();
  const USceneComponent* Parent = AttachParent.Get();
  // The child's transform is on the left and is applied first. With an unrotated, unscaled parent
  // at X 100, a relative X of 10 gives a world X of 110. The parent's cached transform is used as
  // it stands, so the parent must be up to date before its children.
  ComponentToWorld = Parent ? Relative * Parent->GetComponentTransform() : Relative;
  PropagateTransformUpdate(Flags, Teleport);
}

void USceneComponent::PropagateTransformUpdate(EUpdateTransformFlags Flags, ETeleportType Teleport) {
  // The component's own hook and event run before the children are touched, so a listener here can
  // still find children at their old world transforms.
  OnUpdateTransform(Flags, Teleport);
  TransformUpdated.Broadcast(this, Flags, Teleport);
  // A copy: a listener may attach or detach.
  const TArray<TObjectPtr<USceneComponent>> Children = AttachChildren;
  for (const TObjectPtr<USceneComponent>& Child : Children) {
    // Each child rebuilds its cache and repeats this for its own children, so the whole subtree is
    // updated depth first. A child detached by a listener is still in the copy and gets an update
    // from whatever parent it has by then.
    if (USceneComponent* Raw = Child.Get()) Raw->UpdateComponentToWorld(EUpdateTransformFlags::PropagateFromParent, Teleport);
  }
}

// The axes come from the cached world transform, so they include the rotation of the parents.
// Without rotation, forward is (1, 0, 0).
FVector USceneComponent::GetForwardVector() const { return ComponentToWorld.GetUnitAxis(EAxis::X); }
FVector USceneComponent::GetRightVector() const { return ComponentToWorld.GetUnitAxis(EAxis::Y); }
FVector USceneComponent::GetUpVector() const { return ComponentToWorld.GetUnitAxis(EAxis::Z); }

void USceneComponent::SetWorldLocation(const FVector& NewLocation, bool bSweep, FHitResult* OutSweepHitResult,
                                       ETeleportType Teleport) {
  const USceneComponent* Parent = AttachParent.Get();
  // With an unrotated, unscaled parent at X 100, a requested world X of 110 is stored as a
  // relative X of 10. The parent's later moves then carry the component along.
  const FVector NewRelative = Parent ? Parent->GetComponentTransform().InverseTransformPosition(NewLocation) : NewLocation;
  SetRelativeLocation(NewRelative, bSweep, OutSweepHitResult, Teleport);
}

void USceneComponent::SetWorldRotation(const FRotator& NewRotation, bool bSweep, FHitResult* OutSweepHitResult,
                                       ETeleportType Teleport) {
  // Without a parent the rotator is stored as given. Going through a quaternion would normalise
  // the angles, and a yaw of 370 would come back as 10.
  if (!AttachParent.Get()) {
    SetRelativeRotation(NewRotation, bSweep, OutSweepHitResult, Teleport);
    return;
  }
  SetWorldRotation(NewRotation.Quaternion(), bSweep, OutSweepHitResult, Teleport);
}

void USceneComponent::SetWorldRotation(const FQuat& NewRotation, bool bSweep, FHitResult* OutSweepHitResult,
                                       ETeleportType Teleport) {
  const USceneComponent* Parent = AttachParent.Get();
  // The world rotation is the parent's times the relative one, so the parent's inverse goes on the
  // left. With the parent at yaw 90, a requested yaw of 120 becomes a relative yaw of 30.
  const FQuat NewRelative = Parent ? Parent->GetComponentQuat().Inverse() * NewRotation : NewRotation;
  SetRelativeRotation(NewRelative.Rotator(), bSweep, OutSweepHitResult, Teleport);
}

void USceneComponent::SetWorldScale3D(const FVector& NewScale) {
  const USceneComponent* Parent = AttachParent.Get();
  if (!Parent) {
    SetRelativeScale3D(NewScale);
    return;
  }
  const FVector ParentScale = Parent->GetComponentScale();
  // Each axis is divided on its own: a requested 3 under a parent scale of 2 is stored as 1.5.
  // Under a parent scale of 0 no relative value could reach the request, so 0 is stored and the
  // division is avoided.
  auto SafeDivide = [](double A, double B) { return B != 0.0 ? A / B : 0.0; };
  SetRelativeScale3D(FVector(SafeDivide(NewScale.X, ParentScale.X), SafeDivide(NewScale.Y, ParentScale.Y),
                             SafeDivide(NewScale.Z, ParentScale.Z)));
}

void USceneComponent::SetWorldLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation,
                                                  bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport) {
  (void)bSweep;
  (void)OutSweepHitResult;
  const USceneComponent* Parent = AttachParent.Get();
  if (!Parent) {
    SetRelativeLocationAndRotation(NewLocation, NewRotation, false, nullptr, Teleport);
    return;
  }
  const FTransform& ParentWorld = Parent->GetComponentTransform();
  // Writes the fields directly, unlike SetWorldLocation and SetWorldRotation, so the two parts
  // share one update and one event.
  RelativeLocation = ParentWorld.InverseTransformPosition(NewLocation);
  RelativeRotation = (ParentWorld.GetRotation().Inverse() * NewRotation.Quaternion()).Rotator();
  UpdateComponentToWorld(EUpdateTransformFlags::None, Teleport);
}

void USceneComponent::SetWorldTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutSweepHitResult,
                                        ETeleportType Teleport) {
  const USceneComponent* Parent = AttachParent.Get();
  if (!Parent) {
    SetRelativeTransform(NewTransform, bSweep, OutSweepHitResult, Teleport);
    return;
  }
  // Gives the relative transform that, multiplied by the parent's world transform in
  // UpdateComponentToWorld, yields NewTransform again.
  SetRelativeTransform(NewTransform.GetRelativeTransform(Parent->GetComponentTransform()), bSweep, OutSweepHitResult,
                       Teleport);
}

void USceneComponent::AddWorldOffset(const FVector& DeltaLocation) {
  SetWorldLocation(GetComponentLocation() + DeltaLocation);
}

FTransform USceneComponent::GetSocketTransform(FName SocketName, ERelativeTransformSpace TransformSpace) const {
  (void)SocketName;
  // The socket name is ignored, so a socket sits exactly on the component. That is why component
  // space is the identity and parent-bone space is the relative transform. Without an owner, actor
  // space falls back to the world transform.
  switch (TransformSpace) {
    case ERelativeTransformSpace::RTS_Actor: {
      const AActor* Owner = GetOwner();
      return Owner ? ComponentToWorld.GetRelativeTransform(Owner->GetTransform()) : ComponentToWorld;
    }
    case ERelativeTransformSpace::RTS_Component:
      return FTransform::Identity;
    case ERelativeTransformSpace::RTS_ParentBoneSpace:
      return GetRelativeTransform();
    case ERelativeTransformSpace::RTS_World:
      break;
  }
  return ComponentToWorld;
}

// ---- Attachment -----------------------------------------------------------------------------

USceneComponent* USceneComponent::GetAttachParent() const { return AttachParent.Get(); }

// Null without a parent. The result can be the component's own actor when both components belong
// to it.
AActor* USceneComponent::GetAttachParentActor() const {
  const USceneComponent* Parent = AttachParent.Get();
  return Parent ? Parent->GetOwner() : nullptr;
}

USceneComponent* USceneComponent::GetChildComponent(int32 ChildIndex) const {
  // A negative or too large index gives null and not an out-of-range access.
  return IsValidIndex(AttachChildren, ChildIndex) ? AttachChildren[static_cast<std::size_t>(ChildIndex)].Get()
                                                   : nullptr;
}

void USceneComponent::GetChildrenComponents(bool bIncludeAllDescendants, TArray<USceneComponent*>& Children) const {
  Children.clear();
  // A work list replaces recursion and is taken from its end. If A has children B and C, B has D
  // and C has E, the result is B, C, E, D: parents come before their children, but it is not
  // strictly level by level.
  TArray<const USceneComponent*> Pending{this};
  while (!Pending.empty()) {
    const USceneComponent* Current = Pending.back();
    Pending.pop_back();
    for (const TObjectPtr<USceneComponent>& Child : Current->AttachChildren) {
      USceneComponent* Raw = Child.Get();
      if (!Raw) continue;
      Children.push_back(Raw);
      // Without the flag nothing more is queued, so the loop ends after the direct children.
      if (bIncludeAllDescendants) Pending.push_back(Raw);
    }
  }
}

void USceneComponent::GetParentComponents(TArray<USceneComponent*>& Parents) const {
  Parents.clear();
  // Runs from the nearest parent up to the root, so the root is last in the list.
  for (USceneComponent* Parent = AttachParent.Get(); Parent; Parent = Parent->AttachParent.Get()) {
    Parents.push_back(Parent);
  }
}

bool USceneComponent::IsAttachedTo(const USceneComponent* TestComp) const {
  if (!TestComp) return false;
  // The walk starts at the parent, so a component is not attached to itself. Callers that must
  // rule out self-attachment compare the pointers separately.
  for (const USceneComponent* Parent = AttachParent.Get(); Parent; Parent = Parent->AttachParent.Get()) {
    if (Parent == TestComp) return true;
  }
  return false;
}

// This and RemoveAttachChild edit only the parent's list. The caller must set the child's
// AttachParent as well, or the two sides disagree.
void USceneComponent::AddAttachChild(USceneComponent* Child) { AddUnique(AttachChildren, Child); }

void USceneComponent::RemoveAttachChild(USceneComponent* Child) { RemoveAll(AttachChildren, Child); }

void USceneComponent::SetupAttachment(USceneComponent* InParent, FName InSocketName) {
  // A null parent, the component itself or one of its own descendants is ignored silently, leaving
  // the attachment as it was.
  if (!InParent || InParent == this || InParent->IsAttachedTo(this)) return;
  if (USceneComponent* Old = AttachParent.Get()) Old->RemoveAttachChild(this);
  AttachParent = InParent;
  AttachSocketName = InSocketName;
  InParent->AddAttachChild(this);
  // The relative fields are kept, so the component moves to that offset from its new parent.
  // AttachToComponent offers the choice of keeping the world transform.
  UpdateComponentToWorld();
}

bool USceneComponent::AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& AttachmentRules,
                                        FName SocketName) {
  if (!Parent || Parent == this) return false;
  // Attaching to a descendant would close a loop, and both the transform updates and the walks up
  // the parents would never end.
  if (Parent->IsAttachedTo(this)) {
    UE_LOG(LogActorComponent, Warning, "AttachToComponent: %s cannot attach to %s, which is attached below it",
           *GetPathName(), *Parent->GetPathName());
    return false;
  }
  // Nothing is done when parent and socket are the same, so the attachment rules are not applied
  // either: SnapToTarget does not snap a component that is already attached there.
  if (AttachParent.Get() == Parent && AttachSocketName == SocketName) return true;

  // Taken before the links change, because the update at the end overwrites the cache.
  const FTransform OldWorld = ComponentToWorld;
  if (USceneComponent* Old = AttachParent.Get()) Old->RemoveAttachChild(this);
  AttachParent = Parent;
  AttachSocketName = SocketName;
  Parent->AddAttachChild(this);

  // The old world transform expressed in the new parent's space, used by the KeepWorld rules. Take
  // a component at world X 110 with relative X 50, and a plain parent at X 100: KeepWorld stores
  // 10 and it stays at 110, KeepRelative puts it at 150, and SnapToTarget at 100.
  const FTransform KeptWorld = OldWorld.GetRelativeTransform(Parent->GetComponentTransform());
  switch (AttachmentRules.LocationRule) {
    case EAttachmentRule::KeepRelative: break;
    case EAttachmentRule::KeepWorld: RelativeLocation = KeptWorld.GetLocation(); break;
    case EAttachmentRule::SnapToTarget: RelativeLocation = FVector::ZeroVector; break;
  }
  // Location, rotation and scale each follow their own rule, so one call can keep the world
  // location and still snap the rotation.
  switch (AttachmentRules.RotationRule) {
    case EAttachmentRule::KeepRelative: break;
    case EAttachmentRule::KeepWorld: RelativeRotation = KeptWorld.Rotator(); break;
    case EAttachmentRule::SnapToTarget: RelativeRotation = FRotator::ZeroRotator; break;
  }
  switch (AttachmentRules.ScaleRule) {
    case EAttachmentRule::KeepRelative: break;
    case EAttachmentRule::KeepWorld: RelativeScale3D = KeptWorld.GetScale3D(); break;
    case EAttachmentRule::SnapToTarget: RelativeScale3D = FVector::OneVector; break;
  }
  UpdateComponentToWorld();
  return true;
}

void USceneComponent::DetachFromComponent(const FDetachmentTransformRules& DetachmentRules) {
  USceneComponent* Parent = AttachParent.Get();
  // Without a parent there is nothing to undo, so no transform event is raised either.
  if (!Parent) return;
  const FTransform OldWorld = ComponentToWorld;
  Parent->RemoveAttachChild(this);
  AttachParent = nullptr;
  AttachSocketName = NAME_None;
  // Once detached, relative and world space are the same, so the saved world values can be stored
  // without conversion. Parts not kept in world space retain their relative numbers and now count
  // from the world origin.
  if (DetachmentRules.LocationRule == EDetachmentRule::KeepWorld) RelativeLocation = OldWorld.GetLocation();
  if (DetachmentRules.RotationRule == EDetachmentRule::KeepWorld) RelativeRotation = OldWorld.Rotator();
  if (DetachmentRules.ScaleRule == EDetachmentRule::KeepWorld) RelativeScale3D = OldWorld.GetScale3D();
  UpdateComponentToWorld();
}

// ---- Visibility -----------------------------------------------------------------------------

void USceneComponent::SetVisibility(bool bNewVisibility, bool bPropagateToChildren) {
  bVisible = bNewVisibility;
  if (!bPropagateToChildren) return;
  TArray<USceneComponent*> Descendants;
  GetChildrenComponents(true, Descendants);
  // The flag is written directly on each descendant and earlier values are not remembered. Hiding
  // and then showing with propagation also shows a child that was hidden on its own before.
  for (USceneComponent* Child : Descendants) Child->bVisible = bNewVisibility;
}

void USceneComponent::SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren) {
  // Independent of bVisible: neither setter changes the other's flag, and propagation works as in
  // SetVisibility.
  bHiddenInGame = bNewHidden;
  if (!bPropagateToChildren) return;
  TArray<USceneComponent*> Descendants;
  GetChildrenComponents(true, Descendants);
  for (USceneComponent* Child : Descendants) Child->bHiddenInGame = bNewHidden;
}

void USceneComponent::OnRegister() {
  Super::OnRegister();
  // The relative fields may have been filled in without a setter, so the cached world transform is
  // rebuilt here.
  UpdateComponentToWorld();
}

void USceneComponent::OnComponentDestroyed(bool bDestroyingHierarchy) {
  // The children stay where they are in the world; this component leaves its parent.
  const TArray<TObjectPtr<USceneComponent>> Children = AttachChildren;
  // Walks a copy, because each detach removes the child from AttachChildren through
  // RemoveAttachChild and would disturb a loop over the list itself.
  for (const TObjectPtr<USceneComponent>& Child : Children) {
    if (USceneComponent* Raw = Child.Get()) Raw->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
  }
  // Runs after the children have left, so the update it triggers no longer reaches them. It does
  // nothing for a component without a parent.
  DetachFromComponent(FDetachmentTransformRules::KeepRelativeTransform);
  // Clears the actor's root when it is this component, so the actor does not go on using a
  // destroyed one. Components that are not the root leave it alone.
  if (AActor* Owner = GetOwner(); Owner && Owner->GetRootComponent() == this) Owner->SetRootComponent(nullptr);
  Super::OnComponentDestroyed(bDestroyingHierarchy);
}
