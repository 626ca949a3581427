#pragma once
// A trace description scripts build once and run many times: world, shape, rotation, channel
// and query settings together.

#include "Core/Math/Quat.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"
#include "Physics/CollisionTypes.h"

class UPrimitiveComponent;
class UWorld;

struct FQD_PhysTracer {
  QD_STRUCT(FQD_PhysTracer)
  // The end of the channel range: no usable channel until a creator sets one.
  static constexpr int32 NoChannel = 33;

  TWeakObjectPtr<UWorld> World;
  FCollisionShape Shape;
  FQuat Rotation = FQuat::Identity;
  int32 Channel = NoChannel;
  FCollisionQueryParams QueryParams;
  FCollisionResponseParams ResponseParams;
};

struct FQD_HitResult {
  QD_STRUCT(FQD_HitResult)
  FHitResult Hit;
};

struct FQD_OverlapResult {
  QD_STRUCT(FQD_OverlapResult)
  TArray<FOverlapResult> Overlaps;
};

class UQD_PhysTraceFunctionLibrary : public UObject {
  QD_CLASS(UQD_PhysTraceFunctionLibrary, UObject)

  static FQD_PhysTracer CreateTraceForCollisionProfile(const UObject* WorldContextObject, FName CollisionProfile);
  static FQD_PhysTracer CreateTracerForCollisionChannel(const UObject* WorldContextObject,
                                                        ECollisionChannel CollisionChannel);
  static FQD_PhysTracer CreateTracerForTraceType(const UObject* WorldContextObject, ETraceTypeQuery TraceType);
  // The component's own sweep settings, shape and rotation, ignoring itself; it traces on the
  // component's object channel.
  static FQD_PhysTracer CreateTracerForPrimitive(const UPrimitiveComponent* PrimitiveComponent);

  static void IgnoreActor(FQD_PhysTracer& Tracer, const AActor* ActorToIgnore);
  static void IgnoreComponent(FQD_PhysTracer& Tracer, const UPrimitiveComponent* ComponentToIgnore);

  static void SetToLine(FQD_PhysTracer& Tracer);
  static void SetToBox(FQD_PhysTracer& Tracer, const FVector& Extents);
  static void SetToSphere(FQD_PhysTracer& Tracer, float Radius);
  static void SetToCapsule(FQD_PhysTracer& Tracer, float HalfHeight, float Radius);
  static void SetRotation(FQD_PhysTracer& Tracer, const FQuat& Rotation);
  static void SetRotationFromFacingDirection(FQD_PhysTracer& Tracer, const FVector& FacingDirection,
                                             const FVector& UpDirection);

  // A line shape traces a line; other shapes sweep. An empty hit when the world has gone.
  static FQD_HitResult Trace(const FQD_PhysTracer& Tracer, const FVector& From, const FVector& To);
  static FQD_HitResult TraceDelta(const FQD_PhysTracer& Tracer, const FVector& From, const FVector& Delta);
  // Empty for a line shape: a line has no volume to overlap with.
  static FQD_OverlapResult Overlap(const FQD_PhysTracer& Tracer, const FVector& Location);
};

class UFO_OverlapResultFunctionLibrary : public UObject {
  QD_CLASS(UFO_OverlapResultFunctionLibrary, UObject)
  static bool HasBlocks(const TArray<FOverlapResult>& Overlaps);
};
