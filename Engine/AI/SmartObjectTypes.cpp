/*
 * Registers the smart object types with the reflection system and does the geometry and parameter
 * work behind them. Transforms chain outward: the owner's transform places a slot through
 * GetSlotWorldTransform, and the slot's transform in turn places its annotations and their
 * colliders. Collider builders only append shapes to the caller's array; the overlap tests are
 * left to the caller. A definition can also hand out copies of itself with other parameter values,
 * which it keeps in its own list.
 */
#include "AI/SmartObjectTypes.h"

#include <algorithm>

#include "AI/NavigationSystem.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

DEFINE_LOG_CATEGORY(LogSmartObject)

QD_IMPLEMENT_ENUM(ESmartObjectEntrancePriority, QDAI) {
  // The names and numbers repeat the enumerators in the header, so the two lists have to change
  // together.
  E.Value("Lowest", 0);
  E.Value("Lower", 1);
  E.Value("Low", 2);
  E.Value("BelowNormal", 3);
  E.Value("Normal", 4);
  E.Value("AboveNormal", 5);
  E.Value("High", 6);
  E.Value("Higher", 7);
  E.Value("Highest", 8);
}

QD_IMPLEMENT_STRUCT(FSmartObjectHandle, QDAI) { QD_PROPERTY(R, ID); }
QD_IMPLEMENT_STRUCT(FSmartObjectSlotHandle, QDAI) {
  QD_PROPERTY(R, SmartObjectHandle);
  QD_PROPERTY(R, SlotIndex);
}
QD_IMPLEMENT_STRUCT(FSmartObjectClaimHandle, QDAI) {
  QD_PROPERTY(R, SmartObjectHandle);
  QD_PROPERTY(R, SlotHandle);
  QD_PROPERTY(R, UserId);
}
QD_IMPLEMENT_STRUCT(FSmartObjectActorUserData, QDAI) { QD_PROPERTY(R, UserActor); }
QD_IMPLEMENT_STRUCT(FSmartObjectUserCapsuleParams, QDAI) {
  QD_PROPERTY(R, Radius, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, Height, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, StepHeight, CPF_Edit | CPF_BlueprintVisible);
}
// This struct and the two after it have no fields of their own. They are registered so that
// concrete slot data can derive from them.
QD_IMPLEMENT_STRUCT(FSmartObjectDefinitionData, QDAI) {}
QD_IMPLEMENT_STRUCT(FSmartObjectSlotStateData, QDAI) {}
QD_IMPLEMENT_STRUCT(FSmartObjectSlotAnnotation, QDAI) {}
QD_IMPLEMENT_STRUCT(FSmartObjectSlotEntranceAnnotation, QDAI) {
  QD_PROPERTY(R, Offset, CPF_Edit);
  QD_PROPERTY(R, Rotation, CPF_Edit);
  QD_PROPERTY(R, Tags, CPF_Edit);
  QD_PROPERTY(R, SelectionPriority, CPF_Edit);
  QD_PROPERTY(R, bIsEntry, CPF_Edit);
  QD_PROPERTY(R, bIsExit, CPF_Edit);
  QD_PROPERTY(R, bTraceGroundLocation, CPF_Edit);
  QD_PROPERTY(R, bCheckTransitionTrajectory, CPF_Edit);
  QD_PROPERTY(R, TrajectoryRadius, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FSmartObjectAnnotation_SlotUserCollision, QDAI) {
  QD_PROPERTY(R, bUseUserCapsuleSize, CPF_Edit);
  QD_PROPERTY(R, Capsule, CPF_Edit);
}
QD_IMPLEMENT_CLASS(USmartObjectBehaviorDefinition, QDAI) {}
QD_IMPLEMENT_STRUCT(FSmartObjectSlotDefinition, QDAI) {
  QD_PROPERTY(R, Name, CPF_Edit);
  QD_PROPERTY(R, Offset, CPF_Edit);
  QD_PROPERTY(R, Rotation, CPF_Edit);
  QD_PROPERTY(R, bEnabled, CPF_Edit);
  QD_PROPERTY(R, ActivityTags, CPF_Edit);
  QD_PROPERTY(R, BehaviorDefinitions, CPF_Edit | CPF_InstancedReference);
  QD_PROPERTY(R, Data, CPF_Edit);
}
QD_IMPLEMENT_CLASS(USmartObjectDefinition, QDAI) {
  QD_PROPERTY(R, Slots, CPF_Edit);
  QD_PROPERTY(R, DefaultBehaviorDefinitions, CPF_Edit | CPF_InstancedReference);
  QD_PROPERTY(R, ActivityTags, CPF_Edit);
  QD_PROPERTY(R, Parameters, CPF_Edit);
  // Filled on demand by GetAssetVariation, so it is derived data and carries no edit flag.
  QD_PROPERTY(R, Variations, CPF_Transient);
}
QD_IMPLEMENT_STRUCT(FSmartObjectDefinitionReference, QDAI) {
  QD_PROPERTY(R, SmartObjectDefinition, CPF_Edit);
  QD_PROPERTY(R, Parameters, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FSmartObjectTraceParams, QDAI) {
  QD_PROPERTY(R, TraceChannel, CPF_Edit);
  QD_PROPERTY(R, CollisionProfile, CPF_Edit);
  QD_PROPERTY(R, bTraceComplex, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FSmartObjectSlotValidationParams, QDAI) {
  QD_PROPERTY(R, NavigationFilter, CPF_Edit);
  QD_PROPERTY(R, SearchExtents, CPF_Edit);
  QD_PROPERTY(R, GroundTraceParameters, CPF_Edit);
  QD_PROPERTY(R, TransitionTraceParameters, CPF_Edit);
  QD_PROPERTY(R, UserCapsule, CPF_Edit);
}
QD_IMPLEMENT_CLASS(USmartObjectSlotValidationFilter, QDAI) {
  QD_PROPERTY(R, EntryParameters, CPF_Edit);
  QD_PROPERTY(R, ExitParameters, CPF_Edit);
  // While this is set, GetExitValidationParams returns EntryParameters and the values in
  // ExitParameters have no effect.
  QD_PROPERTY(R, bUseEntryParametersForExit, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FSmartObjectSlotEntranceHandle, QDAI) {
  QD_PROPERTY(R, SlotHandle);
  QD_PROPERTY(R, Type);
  QD_PROPERTY(R, Index);
}
QD_IMPLEMENT_STRUCT(FSmartObjectSlotEntranceLocationRequest, QDAI) {
  QD_PROPERTY(R, UserActor);
  QD_PROPERTY(R, ValidationFilter);
  QD_PROPERTY(R, NavigationData);
  QD_PROPERTY(R, UserCapsuleParams);
  QD_PROPERTY(R, SearchLocation);
}
QD_IMPLEMENT_STRUCT(FSmartObjectSlotEntranceLocationResult, QDAI) {
  QD_PROPERTY(R, Location, CPF_BlueprintVisible);
  QD_PROPERTY(R, Rotation, CPF_BlueprintVisible);
  QD_PROPERTY(R, Tags, CPF_BlueprintVisible);
  QD_PROPERTY(R, EntranceHandle, CPF_BlueprintVisible);
  QD_PROPERTY(R, bIsValid, CPF_BlueprintVisible);
}

// A default-built handle: no object, slot index INDEX_NONE and user id 0, so IsValid is false.
const FSmartObjectClaimHandle FSmartObjectClaimHandle::InvalidHandle{};

// The lift is along world Z whatever Rotation is, so the capsule's bottom sits at the step height
// only for an upright rotation. With the default sizes (radius 35, height 180, step 50) the half
// height is 65 and the centre lies 115 above Location, covering 50 to 180. With height 100 the
// half height would be 25, so the radius 35 replaces it and the shape reaches 120, above the
// user's own height.
FSmartObjectAnnotationCollider MakeUserCapsuleCollider(const FSmartObjectUserCapsuleParams& Capsule, const FVector& Location,
                                                       const FQuat& Rotation) {
  const double Radius = Capsule.Radius;
  // The part above the step height; never thinner than a sphere of the radius.
  const double HalfHeight = std::max(Radius, (Capsule.Height - Capsule.StepHeight) * 0.5);
  FSmartObjectAnnotationCollider Collider;
  Collider.Location = Location + FVector(0.0, 0.0, Capsule.StepHeight + HalfHeight);
  Collider.Rotation = Rotation;
  Collider.Shape = FCollisionShape::MakeCapsule(static_cast<float>(Radius), static_cast<float>(HalfHeight));
  return Collider;
}

// The annotation's own transform comes first and the slot's second, so Offset turns with the slot.
// For a slot at (100, 0, 0) with yaw 90, an Offset of (50, 0, 0) ends at (100, 50, 0).
std::optional<FTransform> FSmartObjectSlotEntranceAnnotation::GetAnnotationWorldTransform(const FTransform& SlotTransform) const {
  return FTransform(Rotation, Offset) * SlotTransform;
}

void FSmartObjectSlotEntranceAnnotation::GetTrajectoryColliders(const FTransform& SlotTransform,
                                                                const FSmartObjectUserCapsuleParams& Capsule,
                                                                TArray<FSmartObjectAnnotationCollider>& Out) const {
  const FVector From = SlotTransform.TransformPosition(Offset);
  const FVector To = SlotTransform.GetLocation();
  // Adding the radius puts the underside of the lying capsule, not its axis, at the step height on
  // a level path.
  const FVector Lift(0.0, 0.0, Capsule.StepHeight + TrajectoryRadius);
  const FVector Delta = To - From;
  const double Length = Delta.Size();
  FSmartObjectAnnotationCollider Collider;
  Collider.Location = (From + To) * 0.5 + Lift;
  // A capsule along Z turned to lie along the path.
  if (Length > 1e-3) {
    const FVector Dir = Delta / Length;
    const FRotator Facing = Dir.Rotation();
    Collider.Rotation = FRotator(Facing.Pitch - 90.0, Facing.Yaw, 0.0).Quaternion();
  }
  // The half height is never below the radius, so a path shorter than twice the radius gives a
  // sphere that reaches past both ends. For an entrance 100 from the slot, radius 20 and step
  // height 50, the half height is 50 and a level capsule is centred midway, 70 up.
  Collider.Shape = FCollisionShape::MakeCapsule(TrajectoryRadius, static_cast<float>(std::max<double>(TrajectoryRadius, Length * 0.5)));
  Out.push_back(Collider);
}

void FSmartObjectAnnotation_SlotUserCollision::GetColliders(const FSmartObjectUserCapsuleParams& UserCapsule,
                                                            const FTransform& SlotTransform,
                                                            TArray<FSmartObjectAnnotationCollider>& Out) const {
  // The annotation's own Capsule is read only when bUseUserCapsuleSize is off; otherwise the
  // caller's size decides.
  Out.push_back(MakeUserCapsuleCollider(bUseUserCapsuleSize ? UserCapsule : Capsule, SlotTransform.GetLocation(),
                                        SlotTransform.GetRotation()));
}

// The pointer leads into Slots, so it must not be kept across a change to that array.
const FSmartObjectSlotDefinition* USmartObjectDefinition::GetSlot(int32 Index) const {
  return Index >= 0 && Index < Num(Slots) ? &Slots[Index] : nullptr;
}

// Gives nothing for an index outside Slots. A disabled slot still gets a transform, since bEnabled
// is not looked at here.
std::optional<FTransform> USmartObjectDefinition::GetSlotWorldTransform(int32 SlotIndex, const FTransform& OwnerTransform) const {
  const FSmartObjectSlotDefinition* Slot = GetSlot(SlotIndex);
  if (!Slot) return std::nullopt;
  return FTransform(Slot->Rotation, Slot->Offset) * OwnerTransform;
}

const USmartObjectDefinition* USmartObjectDefinition::GetAssetVariation(const TMap<FName, FString>& InParameters) const {
  // Only a declared parameter with a different value counts as a change. If the definition
  // declares Size as Big, then a request for Size as Big plus an undeclared name still returns
  // this definition.
  bool bChanges = false;
  for (const auto& [Name, Value] : InParameters) {
    auto It = Parameters.find(Name);
    if (It != Parameters.end() && It->second != Value) bChanges = true;
  }
  if (!bChanges) return this;
  for (const TObjectPtr<USmartObjectDefinition>& Variation : Variations) {
    bool bSame = true;
    for (const auto& [Name, Value] : InParameters) {
      auto It = Variation->Parameters.find(Name);
      if (It != Variation->Parameters.end() && It->second != Value) bSame = false;
    }
    if (bSame) return Variation.Get();
  }
  // The cast is needed because the new object takes this definition as its outer while the method
  // is const; Variations is mutable for the same reason.
  auto* Variation = NewObject<USmartObjectDefinition>(const_cast<USmartObjectDefinition*>(this));
  // The variation is a copy taken now: later edits to this definition do not reach it. The
  // behavior definitions are copied as pointers, so both definitions share the same behavior
  // objects.
  Variation->Slots = Slots;
  Variation->DefaultBehaviorDefinitions = DefaultBehaviorDefinitions;
  Variation->ActivityTags = ActivityTags;
  Variation->Parameters = Parameters;
  // Only parameters the definition declares take a value.
  for (const auto& [Name, Value] : InParameters) {
    // Undeclared names are skipped, so a variation has exactly the parameter names of its source.
    if (auto It = Variation->Parameters.find(Name); It != Variation->Parameters.end()) It.value() = Value;
  }
  Variations.push_back(Variation);
  return Variation;
}
