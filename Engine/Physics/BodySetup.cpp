/*
 * Registers the collision types with the engine's reflection system and implements the small
 * operations on them. Each registration block lists the enum values or fields that reflection
 * sees, with flags deciding whether a field is editable or only visible to Blueprint. The geometry
 * functions work on the five shape arrays of one aggregate: convex bounds are computed from the
 * vertices on demand, and the usability test builds on them to accept or refuse the whole
 * aggregate. Body instance methods only store or copy settings.
 */
#include "Physics/BodySetup.h"

#include "Object/Reflection.h"

namespace {
constexpr EPropertyFlags Edit = CPF_Edit | CPF_BlueprintVisible;
}

// Names and enumerators are paired by hand, so a new channel is missing from reflection until it
// gets a line here. ECC_MAX is registered as well, so code listing the values meets it after the
// real channels.
QD_IMPLEMENT_ENUM(ECollisionChannel, QDPhysics) {
  E.Value("ECC_WorldStatic", ECC_WorldStatic);
  E.Value("ECC_WorldDynamic", ECC_WorldDynamic);
  E.Value("ECC_Pawn", ECC_Pawn);
  E.Value("ECC_Visibility", ECC_Visibility);
  E.Value("ECC_Camera", ECC_Camera);
  E.Value("ECC_PhysicsBody", ECC_PhysicsBody);
  E.Value("ECC_Vehicle", ECC_Vehicle);
  E.Value("ECC_Destructible", ECC_Destructible);
  E.Value("ECC_GameTraceChannel1", ECC_GameTraceChannel1);
  E.Value("ECC_GameTraceChannel2", ECC_GameTraceChannel2);
  E.Value("ECC_GameTraceChannel3", ECC_GameTraceChannel3);
  E.Value("ECC_GameTraceChannel4", ECC_GameTraceChannel4);
  E.Value("ECC_MAX", ECC_MAX);
}
using ECollisionEnabledType = ECollisionEnabled::Type;
// The alias gives the nested enum a plain one-word name for the macro, while the value strings
// keep the qualified spelling.
QD_IMPLEMENT_ENUM(ECollisionEnabledType, QDPhysics) {
  E.Value("ECollisionEnabled::NoCollision", ECollisionEnabled::NoCollision);
  E.Value("ECollisionEnabled::QueryOnly", ECollisionEnabled::QueryOnly);
  E.Value("ECollisionEnabled::PhysicsOnly", ECollisionEnabled::PhysicsOnly);
  E.Value("ECollisionEnabled::QueryAndPhysics", ECollisionEnabled::QueryAndPhysics);
  E.Value("ECollisionEnabled::ProbeOnly", ECollisionEnabled::ProbeOnly);
  E.Value("ECollisionEnabled::QueryAndProbe", ECollisionEnabled::QueryAndProbe);
}
QD_IMPLEMENT_ENUM(ETraceTypeQuery, QDPhysics) {
  E.Value("TraceTypeQuery1", TraceTypeQuery1);
  E.Value("TraceTypeQuery2", TraceTypeQuery2);
  E.Value("TraceTypeQuery3", TraceTypeQuery3);
  E.Value("TraceTypeQuery4", TraceTypeQuery4);
  E.Value("TraceTypeQuery_MAX", TraceTypeQuery_MAX);
}
// The empty body registers the type without exposing any field.
QD_IMPLEMENT_STRUCT(FCollisionResponseContainer, QDPhysics) {}
QD_IMPLEMENT_STRUCT(FHitResult, QDPhysics) {
  // Without CPF_Edit: hit results are visible to Blueprint but not marked editable, unlike the
  // shape fields below.
  const auto Script = CPF_BlueprintVisible;
  QD_PROPERTY(R, bBlockingHit, Script);
  QD_PROPERTY(R, bStartPenetrating, Script);
  QD_PROPERTY(R, Time, Script);
  QD_PROPERTY(R, Distance, Script);
  QD_PROPERTY(R, Location, Script);
  QD_PROPERTY(R, ImpactPoint, Script);
  QD_PROPERTY(R, Normal, Script);
  QD_PROPERTY(R, ImpactNormal, Script);
  QD_PROPERTY(R, TraceStart, Script);
  QD_PROPERTY(R, TraceEnd, Script);
  QD_PROPERTY(R, HitObjectHandle, Script);
  QD_PROPERTY(R, Component, Script);
}
QD_IMPLEMENT_STRUCT(FOverlapResult, QDPhysics) {
  QD_PROPERTY(R, bBlockingHit, CPF_BlueprintVisible);
}
QD_IMPLEMENT_STRUCT(FKSphereElem, QDPhysics) {
  QD_PROPERTY(R, Center, Edit);
  QD_PROPERTY(R, Radius, Edit);
}
QD_IMPLEMENT_STRUCT(FKBoxElem, QDPhysics) {
  QD_PROPERTY(R, Center, Edit);
  QD_PROPERTY(R, Rotation, Edit);
  QD_PROPERTY(R, X, Edit);
  QD_PROPERTY(R, Y, Edit);
  QD_PROPERTY(R, Z, Edit);
}
QD_IMPLEMENT_STRUCT(FKSphylElem, QDPhysics) {
  QD_PROPERTY(R, Center, Edit);
  QD_PROPERTY(R, Rotation, Edit);
  QD_PROPERTY(R, Radius, Edit);
  QD_PROPERTY(R, Length, Edit);
}
QD_IMPLEMENT_STRUCT(FKTaperedCapsuleElem, QDPhysics) {
  QD_PROPERTY(R, Center, Edit);
  QD_PROPERTY(R, Rotation, Edit);
  QD_PROPERTY(R, Radius0, Edit);
  QD_PROPERTY(R, Radius1, Edit);
  QD_PROPERTY(R, Length, Edit);
}
QD_IMPLEMENT_STRUCT(FKConvexElem, QDPhysics) { QD_PROPERTY(R, VertexData, Edit); }
QD_IMPLEMENT_STRUCT(FKAggregateGeom, QDPhysics) {
  QD_PROPERTY(R, SphereElems, Edit);
  QD_PROPERTY(R, BoxElems, Edit);
  QD_PROPERTY(R, SphylElems, Edit);
  QD_PROPERTY(R, ConvexElems, Edit);
  QD_PROPERTY(R, TaperedCapsuleElems, Edit);
}
QD_IMPLEMENT_CLASS(UPhysicalMaterial, QDPhysics) {
  QD_PROPERTY(R, Friction, Edit);
  QD_PROPERTY(R, Restitution, Edit);
}
// CollisionEnabled, ObjectType and Responses are not listed, so code that walks these properties
// does not see them; CopyBodyInstancePropertiesFrom does carry them.
QD_IMPLEMENT_STRUCT(FBodyInstance, QDPhysics) {
  QD_PROPERTY(R, CollisionProfileName, Edit);
  QD_PROPERTY(R, bSimulatePhysics, Edit);
  QD_PROPERTY(R, bNotifyRigidBodyCollision, Edit);
  QD_PROPERTY(R, PhysMaterialOverride, Edit);
}
QD_IMPLEMENT_CLASS(UBodySetup, QDPhysics) {
  QD_PROPERTY(R, AggGeom, Edit);
  QD_PROPERTY(R, DefaultInstance, Edit);
  QD_PROPERTY(R, PhysMaterial, Edit);
}

// Grows an axis-aligned box vertex by vertex, in the space the vertices are stored in. With no
// vertices the box stays invalid, so callers must check IsValid before using Min and Max.
FBox FKConvexElem::GetBounds() const {
  FBox Box;
  for (const FVector& Vertex : VertexData) Box += Vertex;
  return Box;
}

// Counts shapes of every kind, so two spheres and one box give 3. A new shape array has to be
// added here and in HasUsableCollisionBounds.
int32 FKAggregateGeom::GetElementCount() const {
  return Num(SphereElems) + Num(BoxElems) + Num(SphylElems) + Num(ConvexElems) + Num(TaperedCapsuleElems);
}

void FBodyInstance::SetCollisionEnabled(ECollisionEnabled::Type NewType, bool bUpdatePhysicsFilterData) {
  (void)bUpdatePhysicsFilterData;
  CollisionEnabled = NewType;
}

// Stores the name alone; CollisionEnabled, ObjectType and Responses keep their values.
void FBodyInstance::SetCollisionProfileName(FName InCollisionProfileName) {
  CollisionProfileName = InCollisionProfileName;
}

// Copies field by field, so a setting added to the struct keeps the target's old value until it is
// added here too.
void FBodyInstance::CopyBodyInstancePropertiesFrom(const FBodyInstance& From) {
  CollisionEnabled = From.CollisionEnabled;
  CollisionProfileName = From.CollisionProfileName;
  ObjectType = From.ObjectType;
  Responses = From.Responses;
  bSimulatePhysics = From.bSimulatePhysics;
  bNotifyRigidBodyCollision = From.bNotifyRigidBodyCollision;
  PhysMaterialOverride = From.PhysMaterialOverride;
}

FName GetCustomCollisionProfileName() { return FName("Custom"); }

namespace QD::Physics {

// One shape that is too small refuses the whole aggregate, while an aggregate without shapes
// passes. Comparisons are strict and written as a negated "greater than", so a size equal to
// Threshold fails, and so does NaN, which "less or equal" would let through.
bool HasUsableCollisionBounds(const FKAggregateGeom& Geometry, float Threshold) {
  for (const FKSphereElem& Sphere : Geometry.SphereElems) {
    if (!(Sphere.Radius > Threshold)) return false;
  }
  for (const FKConvexElem& Convex : Geometry.ConvexElems) {
    const FBox Box = Convex.GetBounds();
    // A hull without vertices counts as zero-sized, so it is refused for any Threshold of zero or
    // more.
    const FVector Size = Box.IsValid ? Box.Max - Box.Min : FVector::ZeroVector;
    if (!(Size.X > Threshold && Size.Y > Threshold && Size.Z > Threshold)) return false;
  }
  for (const FKBoxElem& Box : Geometry.BoxElems) {
    // All three sides must pass: with Threshold 1, a box of 10 by 10 by 1 is refused.
    if (!(Box.X > Threshold && Box.Y > Threshold && Box.Z > Threshold)) return false;
  }
  for (const FKSphylElem& Capsule : Geometry.SphylElems) {
    // Length is not tested, so a capsule of zero length passes on its radius alone.
    if (!(Capsule.Radius > Threshold)) return false;
  }
  for (const FKTaperedCapsuleElem& Capsule : Geometry.TaperedCapsuleElems) {
    // Both end radii must exceed Threshold, so a capsule tapering to a point is refused at
    // Threshold 0.
    if (!(Capsule.Radius0 > Threshold && Capsule.Radius1 > Threshold)) return false;
  }
  return true;
}

}  // namespace QD::Physics
