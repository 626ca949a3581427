/*
 * Builds trace descriptions and runs them against the physics world. A creator fills in the world,
 * channel and responses, the setters change the shape, rotation or ignore lists in place, and
 * Trace or Overlap then reads the tracer without changing it, so one tracer can serve many
 * queries. The world is held weakly and checked on every run. A tracer without a world is a valid
 * value that gives empty results, which lets creators report failure without an error path.
 */
#include "KestruneGame/Foliage/QD_PhysTraceFunctionLibrary.h"

#include <bit>
#include <cmath>

#include "Core/Hash.h"
#include "Core/Math/Matrix.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Foliage/QD_FoliageStaticMeshActorSettings.h"
#include "KestruneGame/Foliage/QD_StaticMeshActorSettings.h"
#include "KestruneGame/Foliage/KestruneBlueprintValidationLibrary.h"
#include "KestruneGame/Foliage/MeshAndTraceLibrariesHelpers.h"
#include "KestruneGame/Foliage/QD_StaticMeshFunctionLibrary.h"
#include "Object/Reflection.h"
#include "Physics/BodySetup.h"
#include "Physics/CollisionQueries.h"
#include "Physics/ShapeComponent.h"
#include "World/World.h"

using namespace MeshAndTraceLibraries;

QD_IMPLEMENT_STRUCT(FQD_PhysTracer, KestruneGame) {}
QD_IMPLEMENT_STRUCT(FQD_HitResult, KestruneGame) {}
QD_IMPLEMENT_STRUCT(FQD_OverlapResult, KestruneGame) {}
// Abstract because the class holds only static functions. Each list names the parameters in the
// order the function declares them and has to follow any change to a signature.
QD_IMPLEMENT_CLASS(UQD_PhysTraceFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, CreateTraceForCollisionProfile, Pure,
             {"WorldContextObject", "CollisionProfile"});
  QD_FUNCTION(R, CreateTracerForCollisionChannel, Pure,
             {"WorldContextObject", "CollisionChannel"});
  QD_FUNCTION(R, CreateTracerForTraceType, Pure, {"WorldContextObject", "TraceType"});
  QD_FUNCTION(R, CreateTracerForPrimitive, Pure, {"PrimitiveComponent"});
  QD_FUNCTION(R, IgnoreActor, Callable, {"Tracer", "ActorToIgnore"});
  QD_FUNCTION(R, IgnoreComponent, Callable, {"Tracer", "ComponentToIgnore"});
  QD_FUNCTION(R, SetToLine, Callable, {"Tracer"});
  QD_FUNCTION(R, SetToBox, Callable, {"Tracer", "Extents"});
  QD_FUNCTION(R, SetToSphere, Callable, {"Tracer", "Radius"});
  QD_FUNCTION(R, SetToCapsule, Callable, {"Tracer", "HalfHeight", "Radius"});
  QD_FUNCTION(R, SetRotation, Callable, {"Tracer", "Rotation"});
  QD_FUNCTION(R, SetRotationFromFacingDirection, Callable,
             {"Tracer", "FacingDirection", "UpDirection"});
  QD_FUNCTION(R, Trace, Callable, {"Tracer", "From", "To"});
  QD_FUNCTION(R, TraceDelta, Callable, {"Tracer", "From", "Delta"});
  QD_FUNCTION(R, Overlap, Callable, {"Tracer", "Location"});
}
QD_IMPLEMENT_CLASS(UFO_OverlapResultFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, HasBlocks, Pure, {"Overlaps"});
}

// ---- Traces ----

FQD_PhysTracer UQD_PhysTraceFunctionLibrary::CreateTraceForCollisionProfile(const UObject* WorldContextObject,
                                                                           FName CollisionProfile) {
  // With no world or an unknown profile name the tracer keeps NoChannel and default responses. The
  // shape is left at its default, so the caller picks one with a setter.
  FQD_PhysTracer Tracer = TracerInWorldOf(WorldContextObject);
  FCollisionProfileTemplate Profile;
  if (Tracer.World.Get() && UCollisionProfile::Get()->GetProfileTemplate(CollisionProfile, Profile)) {
    Tracer.Channel = Profile.ObjectType;
    Tracer.ResponseParams = FCollisionResponseParams(Profile.Responses);
  }
  return Tracer;
}

FQD_PhysTracer UQD_PhysTraceFunctionLibrary::CreateTracerForCollisionChannel(const UObject* WorldContextObject,
                                                                            ECollisionChannel CollisionChannel) {
  FQD_PhysTracer Tracer = TracerInWorldOf(WorldContextObject);
  // The channel is set only beside a live world, so a tracer that cannot run also keeps NoChannel.
  if (Tracer.World.Get()) Tracer.Channel = CollisionChannel;
  return Tracer;
}

FQD_PhysTracer UQD_PhysTraceFunctionLibrary::CreateTracerForTraceType(const UObject* WorldContextObject,
                                                                     ETraceTypeQuery TraceType) {
  // Trace types are a separate numbering, so the value is converted to a channel first; the world
  // check is then the same as for a channel.
  return CreateTracerForCollisionChannel(WorldContextObject, QD::Physics::ConvertToCollisionChannel(TraceType));
}

FQD_PhysTracer UQD_PhysTraceFunctionLibrary::CreateTracerForPrimitive(const UPrimitiveComponent* PrimitiveComponent) {
  FQD_PhysTracer Tracer;
  // Both early returns leave World empty, so later Trace and Overlap calls on this tracer find
  // nothing.
  if (!IsLive(PrimitiveComponent)) return Tracer;
  Tracer.World = PrimitiveComponent->GetWorld();
  if (!Tracer.World.Get()) return Tracer;
  // Fills the query and response settings from the component. The two changes after it must stay
  // after it, or the component's own settings could replace them: the component would no longer be
  // ignored, or complex tracing could come back.
  QD::Physics::InitSweepCollisionParams(PrimitiveComponent, Tracer.QueryParams, Tracer.ResponseParams);
  Tracer.QueryParams.AddIgnoredComponent(PrimitiveComponent);
  Tracer.QueryParams.bTraceComplex = false;
  // Rotation and shape are taken once, here. If the component turns or changes size later, the
  // tracer keeps the old values.
  Tracer.Rotation = PrimitiveComponent->GetComponentTransform().GetRotation();
  Tracer.Shape = QD::Physics::GetCollisionShape(PrimitiveComponent, 0.f);
  // Left at the end of the range, the tracer would hit nothing: trace as the component would.
  Tracer.Channel = QD::Physics::GetCollisionObjectType(PrimitiveComponent);
  return Tracer;
}

void UQD_PhysTraceFunctionLibrary::IgnoreActor(FQD_PhysTracer& Tracer, const AActor* ActorToIgnore) {
  // Ignored actors add up over the tracer's life; this library has no call that takes one off
  // again, so build a new tracer for a different set.
  if (Tracer.World.Get() && ActorToIgnore) Tracer.QueryParams.AddIgnoredActor(ActorToIgnore);
}

void UQD_PhysTraceFunctionLibrary::IgnoreComponent(FQD_PhysTracer& Tracer, const UPrimitiveComponent* ComponentToIgnore) {
  if (Tracer.World.Get()) Tracer.QueryParams.AddIgnoredComponent(ComponentToIgnore);
}

// The default shape is the line shape, which Trace and Overlap test for.
void UQD_PhysTraceFunctionLibrary::SetToLine(FQD_PhysTracer& Tracer) { Tracer.Shape = FCollisionShape(); }

// The components are narrowed to float before the box is made, so digits a float cannot hold are
// rounded away: 16777217 becomes 16777216.
void UQD_PhysTraceFunctionLibrary::SetToBox(FQD_PhysTracer& Tracer, const FVector& Extents) {
  Tracer.Shape = FCollisionShape::MakeBox(
      FVector(float(Extents.X), float(Extents.Y), float(Extents.Z)));
}

void UQD_PhysTraceFunctionLibrary::SetToSphere(FQD_PhysTracer& Tracer, float Radius) {
  Tracer.Shape = FCollisionShape::MakeSphere(Radius);
}

void UQD_PhysTraceFunctionLibrary::SetToCapsule(FQD_PhysTracer& Tracer, float HalfHeight, float Radius) {
  // Each argument goes where its name says, so a tall capsule stays tall.
  Tracer.Shape = FCollisionShape::MakeCapsule(Radius, HalfHeight);
}

void UQD_PhysTraceFunctionLibrary::SetRotation(FQD_PhysTracer& Tracer, const FQuat& Rotation) {
  // Matters for sweeps and overlaps only; the line branch of Trace does not read it.
  Tracer.Rotation = Rotation;
}

void UQD_PhysTraceFunctionLibrary::SetRotationFromFacingDirection(FQD_PhysTracer& Tracer,
                                                                  const FVector& FacingDirection,
                                                                  const FVector& UpDirection) {
  // The facing direction becomes the X axis exactly, and the up direction only settles the roll
  // around it, so the two need not be at right angles. Facing (1, 0, 0) with up (0, 0, 1) gives
  // the identity rotation.
  Tracer.Rotation = FRotationMatrix::MakeFromXZ(FacingDirection.GetSafeNormal(), UpDirection).ToQuat();
}

FQD_HitResult UQD_PhysTraceFunctionLibrary::Trace(const FQD_PhysTracer& Tracer, const FVector& From, const FVector& To) {
  FQD_HitResult Result;
  const UWorld* World = Tracer.World.Get();
  if (!World) return Result;
  // The tracer stores a plain integer that may still be NoChannel, so it is converted before it
  // reaches a query.
  const ECollisionChannel Channel = UsableChannel(Tracer.Channel);
  // The outcome is read from Result.Hit; the return values of both queries are not used.
  if (Tracer.Shape.ShapeType == FCollisionShape::EShape::Line) {
    QD::Physics::LineTraceSingleByChannel(World, Result.Hit, From, To, Channel, Tracer.QueryParams,
                                          Tracer.ResponseParams);
  } else {
    QD::Physics::SweepSingleByChannel(World, Result.Hit, From, To, Tracer.Rotation, Channel, Tracer.Shape,
                                      Tracer.QueryParams, Tracer.ResponseParams);
  }
  return Result;
}

FQD_HitResult UQD_PhysTraceFunctionLibrary::TraceDelta(const FQD_PhysTracer& Tracer, const FVector& From,
                                                      const FVector& Delta) {
  // Delta is an offset, not an end point: from (100, 0, 0) with (0, 0, -50) the trace ends at
  // (100, 0, -50).
  return Trace(Tracer, From, From + Delta);
}

FQD_OverlapResult UQD_PhysTraceFunctionLibrary::Overlap(const FQD_PhysTracer& Tracer, const FVector& Location) {
  FQD_OverlapResult Result;
  const UWorld* World = Tracer.World.Get();
  if (!World || Tracer.Shape.ShapeType == FCollisionShape::EShape::Line) return Result;
  QD::Physics::OverlapMultiByChannel(World, Result.Overlaps, Location, Tracer.Rotation, UsableChannel(Tracer.Channel),
                                     Tracer.Shape, Tracer.QueryParams, Tracer.ResponseParams);
  return Result;
}

// A list can hold overlaps that do not block, so a list with entries may still give false. An
// empty list gives false.
bool UFO_OverlapResultFunctionLibrary::HasBlocks(const TArray<FOverlapResult>& Overlaps) {
  for (const FOverlapResult& Overlap : Overlaps) {
    if (Overlap.bBlockingHit) return true;
  }
  return false;
}
