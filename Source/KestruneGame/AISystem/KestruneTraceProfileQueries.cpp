/*
 * Runs overlap, sweep and line trace queries as a trace profile describes them, trying the calling
 * thread's terrain snapshot before the physics scene. An entry point rejects an unusable world,
 * works out the bounds of the query and asks the snapshot about them; only a definite answer ends
 * the call there. Otherwise the query goes to physics, once or twice with the complex flag
 * flipped, and the two result lists are merged by component, for traces also by impact point. The
 * caller's array is only appended to.
 */
#include "KestruneGame/AISystem/KestruneTraceProfileQueries.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "KestruneGame/AISystem/RuzavTerrainField.h"
#include "Physics/CollisionQueries.h"
#include "World/World.h"

namespace RuzavTrace {
namespace {

bool IsUsable(const UWorld* World) { return World && !World->IsCleanedUp(); }

// Half size of the shape's axis-aligned box, used to widen query bounds. A capsule keeps its
// radius in Extent.X and its half height in Extent.Z; the max covers a half height smaller than
// the radius. Shapes not listed, such as a line, have no thickness and give zero.
FVector ShapeReach(const FCollisionShape& Shape) {
  switch (Shape.ShapeType) {
    case FCollisionShape::EShape::Box:
      return Shape.Extent;
    case FCollisionShape::EShape::Sphere:
      return FVector(Shape.Extent.X);
    case FCollisionShape::EShape::Capsule:
      return FVector(Shape.Extent.X, Shape.Extent.X, std::max(Shape.Extent.X, Shape.Extent.Z));
    default:
      return FVector::ZeroVector;
  }
}

// Half the length of the segment a sphere or capsule is grown from (0 for a sphere).
double CapsuleAxisHalf(const FCollisionShape& Shape) {
  // The half height includes the round caps, so the radius is taken off: radius 30 and half height
  // 90 leave 60. The clamp stops a half height below the radius from giving a negative axis.
  return Shape.ShapeType == FCollisionShape::EShape::Capsule ? std::max(0.0, Shape.Extent.Z - Shape.Extent.X) : 0.0;
}

// The terrain snapshot of the calling thread, when it can answer a query of this profile
// within these bounds.
const RuzavTerrain::FTerrainSnapshot* SnapshotFor(const FTraceProfile& Profile, const RuzavTerrain::FAabb& Bounds) {
  const RuzavTerrain::FTerrainSnapshot* Snapshot = RuzavTerrain::Current();
  // A null result means "ask physics", not "nothing there". Bounds must enclose the whole query,
  // since the snapshot is asked about that box alone.
  return Snapshot && Snapshot->Answers(Profile.CollisionProfile, Bounds) ? Snapshot : nullptr;
}

// True when the snapshot knows the query meets nothing.
bool IsClearSweep(const FTraceProfile& Profile, const FVector& Start, const FVector& End, const FVector& Reach) {
  // One box around the whole path: from (0,0,100) to (200,0,100) with reach 50 it spans
  // (-50,-50,50) to (250,50,150). It is larger than the volume really swept, so a false result
  // proves no hit.
  const RuzavTerrain::FAabb Bounds{Start.ComponentMin(End) - Reach, Start.ComponentMax(End) + Reach};
  const RuzavTerrain::FTerrainSnapshot* Snapshot = SnapshotFor(Profile, Bounds);
  if (!Snapshot) return false;
  const bool bClear = Snapshot->IsClearAbove(Bounds);
  RuzavTerrain::CountAnswered(bClear);
  return bClear;
}

// A line trace over open terrain, answered from the samples where the answer is certain: whether
// it hit (its hit added); unset when the physics scene must answer.
std::optional<bool> AnswerLineTrace(const FTraceProfile& Profile, TArray<FHitResult>& OutHits, const FVector& Start,
                                    const FVector& End) {
  const RuzavTerrain::FTerrainSnapshot* Snapshot = SnapshotFor(Profile, {Start.ComponentMin(End), Start.ComponentMax(End)});
  if (!Snapshot) return std::nullopt;
  // A terrain hit can be reported only for these trace types and only while blocks are wanted. For
  // the rest the snapshot may still prove that the path is empty.
  const bool bHits = !Profile.IgnoreBlocks && (Profile.TraceType == ETraceType::Single ||
                                               Profile.TraceType == ETraceType::Multi ||
                                               Profile.TraceType == ETraceType::Any);
  if (!bHits) {
    // IsClearSweep counts this attempt itself, so CountAnswered is not called again on this
    // branch.
    if (!IsClearSweep(Profile, Start, End, FVector::ZeroVector)) return std::nullopt;
    return false;
  }
  FHitResult Hit;
  const RuzavTerrain::EAnswer Answer = Snapshot->LineTraceHit(Start, End, Profile.FindInitialOverlaps, Hit);
  RuzavTerrain::CountAnswered(Answer != RuzavTerrain::EAnswer::Unknown);
  if (Answer == RuzavTerrain::EAnswer::Unknown) return std::nullopt;
  if (Answer == RuzavTerrain::EAnswer::Clear) return false;
  // An Any trace reports only that something was hit; its callers get true and an unchanged array.
  if (Profile.TraceType != ETraceType::Any) OutHits.push_back(Hit);
  return true;
}

}  // namespace

void AppendNewHits(TArray<FHitResult>& Out, const TArray<FHitResult>& First, const TArray<FHitResult>& Second) {
  // Hits are compared with First alone, not with Out or with each other, so hits the caller
  // already held in Out hide nothing and repeats inside Second are kept.
  for (const FHitResult& Hit : Second) {
    bool bSeen = false;
    for (const FHitResult& Old : First) {
      if (Old.Component.Get() != Hit.Component.Get()) continue;
      const FVector D = Old.ImpactPoint - Hit.ImpactPoint;
      if (std::abs(D.X) <= 0.0001 && std::abs(D.Y) <= 0.0001 && std::abs(D.Z) <= 0.0001) {
        bSeen = true;
        break;
      }
    }
    if (!bSeen) Out.push_back(Hit);
  }
}

namespace {

// A hit list from one query of a trace type; false with nothing for the types it does not run.
template <typename FSingle, typename FMulti>
bool TraceByType(ETraceType Type, TArray<FHitResult>& Out, FSingle&& Single, FMulti&& Multi) {
  switch (Type) {
    case ETraceType::Single: {
      FHitResult Hit;
      if (!Single(Hit)) return false;
      Out.push_back(Hit);
      return true;
    }
    case ETraceType::Multi:
      return Multi(Out);
    case ETraceType::Any: {
      FHitResult Hit;
      // Runs the single query and drops the hit, leaving Out untouched.
      return Single(Hit);
    }
    default:
      return false;
  }
}

// Runs the physics query once, or twice when the profile asks for complex and simple collision.
// Single and Multi are the caller's queries; TraceByType picks one of them. Separate lists for the
// two passes let AppendNewHits compare them without the caller's earlier hits getting in the way.
template <typename FSingle, typename FMulti>
bool MergedTrace(const FTraceProfile& Profile, TArray<FHitResult>& OutHits, FSingle&& Single, FMulti&& Multi) {
  TArray<FHitResult> First;
  TArray<FHitResult> Second;
  bool bFirst = false;
  bool bSecond = false;
  FCollisionQueryParams Params = MakeQueryParams(Profile);
  // The lambdas capture Params by reference, so the second pass sees the flag flipped below.
  bFirst = TraceByType(Profile.TraceType, First, [&](FHitResult& H) { return Single(Params, H); },
                       [&](TArray<FHitResult>& H) { return Multi(Params, H); });
  if (Profile.TraceComplexAndSimple) {
    // Flipping instead of setting the flag makes the second pass the opposite of whatever the
    // profile chose for the first.
    Params.bTraceComplex = !Params.bTraceComplex;
    bSecond = TraceByType(Profile.TraceType, Second, [&](FHitResult& H) { return Single(Params, H); },
                          [&](TArray<FHitResult>& H) { return Multi(Params, H); });
  }
  if (bFirst) OutHits.insert(OutHits.end(), First.begin(), First.end());
  if (bSecond) AppendNewHits(OutHits, First, Second);
  return bFirst || bSecond;
}

}  // namespace

FTraceShapeArgs MakeShapeArgs(const FTraceProfile& Profile, float Radius, float Extent) {
  FTraceShapeArgs Args;
  Args.CollisionShapeType = Profile.ShapeType;
  Args.Radius = Radius;
  // The exact comparison works because -1 is representable as a float and is the declared default.
  // With Radius 40 and no Extent, a box gets half size 40 and a capsule a half height equal to its
  // radius, which leaves it no straight part.
  Args.Extent = Extent == -1.f ? Radius : Extent;
  return Args;
}

FCollisionShape ToCollisionShape(const FTraceShapeArgs& Args) {
  switch (Args.CollisionShapeType) {
    case ETraceShape::Sphere:
      return FCollisionShape::MakeSphere(Args.Radius);
    case ETraceShape::Capsule:
      return FCollisionShape::MakeCapsule(Args.Radius, Args.Extent);
    case ETraceShape::Box:
      // A box is a cube with Extent as its half size on every axis; Radius plays no part except
      // through the default in MakeShapeArgs.
      return FCollisionShape::MakeBox(FVector(Args.Extent));
    default:
      return FCollisionShape();
  }
}

// Copies the profile's flags only. The collision profile and the shape are passed to the physics
// calls separately, and the two-pass callers flip bTraceComplex on their own copy.
FCollisionQueryParams MakeQueryParams(const FTraceProfile& Profile) {
  FCollisionQueryParams Params;
  Params.bTraceComplex = Profile.TraceComplex;
  Params.bFindInitialOverlaps = Profile.FindInitialOverlaps;
  Params.bReturnPhysicalMaterial = Profile.ReturnPhysicalMaterial;
  Params.bIgnoreBlocks = Profile.IgnoreBlocks;
  Params.bIgnoreTouches = Profile.IgnoreTouches;
  Params.bSkipNarrowPhase = Profile.SkipNarrowPhase;
  Params.MobilityType = Profile.QueryMobility;
  return Params;
}

bool OverlapWithTraceProfile(const UWorld* World, TArray<FOverlapResult>& OutOverlaps, const FVector& Position,
                             const FTraceProfile& Profile, const FTraceShapeArgs& ShapeArgs) {
  if (!IsUsable(World)) return false;
  const FCollisionShape Shape = ToCollisionShape(ShapeArgs);
  // A line has no volume to overlap with.
  if (Shape.ShapeType == FCollisionShape::EShape::Line) return false;
  const FVector Reach = ShapeReach(Shape);
  const RuzavTerrain::FAabb Bounds{Position - Reach, Position + Reach};
  if (const RuzavTerrain::FTerrainSnapshot* Snapshot = SnapshotFor(Profile, Bounds)) {
    RuzavTerrain::EAnswer Answer = RuzavTerrain::EAnswer::Unknown;
    if (Shape.ShapeType == FCollisionShape::EShape::Box) {
      // The box is never rotated here, so its bounds are the shape itself and the snapshot can
      // confirm an overlap as well as rule one out. Spheres and capsules can only be ruled out
      // below.
      Answer = Snapshot->OverlapBox(Bounds);
    } else if (Snapshot->IsClearAbove(Bounds)) {
      Answer = RuzavTerrain::EAnswer::Clear;
    } else if (Shape.ShapeType == FCollisionShape::EShape::Sphere ||
               Shape.ShapeType == FCollisionShape::EShape::Capsule) {
      // A sphere or an upright capsule is the set of points within its radius of its axis.
      const FVector Axis(0, 0, CapsuleAxisHalf(Shape));
      // Reached when the bounding box is not clear, whose corners stick out past the round shape;
      // measuring from the axis can still prove the shape itself clear.
      if (Snapshot->IsSphereSweepClear(Position - Axis, Position + Axis, Shape.Extent.X, 0.25)) {
        Answer = RuzavTerrain::EAnswer::Clear;
      }
    }
    // The comparison relies on the declared order of ETraceType, with Blocking as the last type
    // accepted. Terrain is reported as a blocking overlap, so IgnoreBlocks sends the query on to
    // physics.
    const bool bReportable = uint8(Profile.TraceType) <= uint8(ETraceType::Blocking) && !Profile.IgnoreBlocks;
    RuzavTerrain::CountAnswered(Answer == RuzavTerrain::EAnswer::Clear ||
                                (Answer == RuzavTerrain::EAnswer::Overlapping && bReportable));
    if (Answer == RuzavTerrain::EAnswer::Clear) return false;
    if (Answer == RuzavTerrain::EAnswer::Overlapping && bReportable) {
      UPrimitiveComponent* Terrain = Snapshot->GetTerrainComponent();
      if (Profile.TraceType == ETraceType::Single || Profile.TraceType == ETraceType::Multi) {
        FOverlapResult Result;
        Result.Component = Terrain;
        Result.OverlapObjectHandle = Terrain ? Terrain->GetOwner() : nullptr;
        Result.bBlockingHit = true;
        OutOverlaps.push_back(Result);
      }
      return true;
    }
  }
  const FQuat Identity = FQuat::Identity;
  // Any and Blocking give a bare yes or no, so their lists stay empty and only the returned flag
  // counts.
  auto Query = [&](const FCollisionQueryParams& Params, TArray<FOverlapResult>& Out) {
    switch (Profile.TraceType) {
      case ETraceType::Single:
      case ETraceType::Multi:
        return QD::Physics::OverlapMultiByProfile(World, Out, Position, Identity, Profile.CollisionProfile, Shape,
                                                  Params);
      case ETraceType::Any:
        return QD::Physics::OverlapAnyTestByProfile(World, Position, Identity, Profile.CollisionProfile, Shape,
                                                    Params);
      case ETraceType::Blocking:
        return QD::Physics::OverlapBlockingTestByProfile(World, Position, Identity, Profile.CollisionProfile, Shape,
                                                         Params);
      default:
        return false;
    }
  };
  TArray<FOverlapResult> First;
  TArray<FOverlapResult> Second;
  FCollisionQueryParams Params = MakeQueryParams(Profile);
  const bool bFirst = Query(Params, First);
  bool bSecond = false;
  if (Profile.TraceComplexAndSimple) {
    Params.bTraceComplex = !Params.bTraceComplex;
    bSecond = Query(Params, Second);
  }
  if (bFirst) OutOverlaps.insert(OutOverlaps.end(), First.begin(), First.end());
  if (bSecond) {
    for (const FOverlapResult& Overlap : Second) {
      // Overlaps carry no impact point here, so the component alone decides whether the first pass
      // already reported one.
      const bool bSeen = std::any_of(First.begin(), First.end(), [&](const FOverlapResult& Old) {
        return Old.Component.Get() == Overlap.Component.Get();
      });
      if (!bSeen) OutOverlaps.push_back(Overlap);
    }
  }
  return bFirst || bSecond;
}

bool TraceWithTraceProfile(const UWorld* World, TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                           const FTraceProfile& Profile, const FTraceShapeArgs& ShapeArgs) {
  if (!IsUsable(World)) return false;
  const FCollisionShape Shape = ToCollisionShape(ShapeArgs);
  // Exact equality: the slightest sideways movement sends a capsule to the coarser box test in the
  // last branch.
  const bool bUpright = Start.X == End.X && Start.Y == End.Y;
  if (Shape.ShapeType == FCollisionShape::EShape::Sphere ||
      (Shape.ShapeType == FCollisionShape::EShape::Capsule && bUpright)) {
    // A sphere's path, or an upright capsule's moved along its own axis, is the set of points
    // within the radius of one segment: measured against the terrain's triangles themselves.
    const FVector Axis(0, 0, CapsuleAxisHalf(Shape));
    // For an upright capsule with radius 30 and half height 90 moving from Z 200 to 100, the axis
    // half is 60, so Low is at Z 40 and High at 260; Reach then widens the bounds to 10 and 290.
    const FVector Low = Start.ComponentMin(End) - Axis, High = Start.ComponentMax(End) + Axis;
    const FVector Reach(Shape.Extent.X);
    if (const RuzavTerrain::FTerrainSnapshot* Snapshot = SnapshotFor(Profile, {Low - Reach, High + Reach})) {
      // A sphere's first touch of open terrain is computed too, where it is certain.
      const bool bHits = Shape.ShapeType == FCollisionShape::EShape::Sphere && !Profile.IgnoreBlocks &&
                         (Profile.TraceType == ETraceType::Single || Profile.TraceType == ETraceType::Multi ||
                          Profile.TraceType == ETraceType::Any);
      FHitResult Hit;
      // Only a sphere can come back as Overlapping, with Hit filled in. A capsule gets Clear or
      // Unknown, and Unknown falls through to physics.
      const RuzavTerrain::EAnswer Answer =
          bHits ? Snapshot->SphereSweepHit(Start, End, Shape.Extent.X, Hit, Profile.FindInitialOverlaps)
          : Snapshot->IsSphereSweepClear(Low, High, Shape.Extent.X, 0.25) ? RuzavTerrain::EAnswer::Clear
                                                                          : RuzavTerrain::EAnswer::Unknown;
      RuzavTerrain::CountAnswered(Answer != RuzavTerrain::EAnswer::Unknown);
      if (Answer == RuzavTerrain::EAnswer::Clear) return false;
      if (Answer == RuzavTerrain::EAnswer::Overlapping) {
        if (Profile.TraceType != ETraceType::Any) OutHits.push_back(Hit);
        return true;
      }
    }
  } else if (Shape.ShapeType == FCollisionShape::EShape::Line) {
    // The condition tests whether an answer exists, not its value: a stored false is a definite
    // miss and must return too.
    if (const std::optional<bool> Answered = AnswerLineTrace(Profile, OutHits, Start, End)) return *Answered;
  } else if (IsClearSweep(Profile, Start, End, ShapeReach(Shape))) {
    return false;
  }
  const FQuat Identity = FQuat::Identity;
  // Physics decides what the snapshot could not. The shape keeps the identity rotation along the
  // whole path, which the bounds above depend on.
  return MergedTrace(
      Profile, OutHits,
      [&](const FCollisionQueryParams& Params, FHitResult& Hit) {
        return QD::Physics::SweepSingleByProfile(World, Hit, Start, End, Identity, Profile.CollisionProfile, Shape,
                                                 Params);
      },
      [&](const FCollisionQueryParams& Params, TArray<FHitResult>& Hits) {
        return QD::Physics::SweepMultiByProfile(World, Hits, Start, End, Identity, Profile.CollisionProfile, Shape,
                                                Params);
      });
}

bool LineTraceWithTraceProfile(const UWorld* World, TArray<FHitResult>& OutHits, const FVector& Start,
                               const FVector& End, const FTraceProfile& Profile) {
  if (!IsUsable(World)) return false;
  // A snapshot answer replaces both physics passes, even when the profile asks for complex and
  // simple collision.
  if (const std::optional<bool> Answered = AnswerLineTrace(Profile, OutHits, Start, End)) return *Answered;
  return MergedTrace(
      Profile, OutHits,
      [&](const FCollisionQueryParams& Params, FHitResult& Hit) {
        return QD::Physics::LineTraceSingleByProfile(World, Hit, Start, End, Profile.CollisionProfile, Params);
      },
      [&](const FCollisionQueryParams& Params, TArray<FHitResult>& Hits) {
        return QD::Physics::LineTraceMultiByProfile(World, Hits, Start, End, Profile.CollisionProfile, Params);
      });
}

}  // namespace RuzavTrace
