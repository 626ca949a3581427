/*
 * Answers whether a capsule can pass between two surface points, using sweeps, line traces or
 * terrain height samples. TestWalkableStep makes one sweep and falls back to a side step, with
 * ground probes confirming either. TraceMoveSimulation instead advances in small steps, correcting
 * its position after each hit. WalkOverTerrain can settle easy ground without physics queries, and
 * TestClimbTrace checks the way along or onto a surface. Nothing is kept between calls; the
 * context carries the world and the cancel flag.
 */
#include "KestruneGame/AISystem/RuzavConnectionTests.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Core/Threading.h"
#include "KestruneGame/AISystem/KestruneTraceProfileQueries.h"
#include "KestruneGame/AISystem/RuzavSurfaceAnalysis.h"
#include "KestruneGame/AISystem/RuzavTerrainField.h"
#include "Object/WeakObjectPtr.h"
#include "World/World.h"

namespace RuzavConnectionTests {
namespace {

const FVector Up(0, 0, 1);

// Degrees below the walkable slope within which the height samples answer a walk alone.
constexpr double WalkSlopeMargin = 10.0;

double Slope(const FVector& Normal) { return RuzavSurfaceAnalysis::SlopeDegrees(Normal); }

FTraceShapeArgs Capsule(float Radius, float HalfHeight) {
  FTraceShapeArgs Shape;
  Shape.CollisionShapeType = ETraceShape::Capsule;
  Shape.Radius = Radius;
  Shape.Extent = HalfHeight;
  return Shape;
}

bool Sweep(const FContext& Context, bool bAsync, TArray<FHitResult>& Hits, const FVector& Start, const FVector& End,
           const FTraceProfile& Profile, const FTraceShapeArgs& Shape) {
  if (bAsync) return SweepFromGameThread(Context, Hits, Start, End, Profile, Shape);
  return RuzavTrace::TraceWithTraceProfile(Context.World, Hits, Start, End, Profile, Shape);
}

}  // namespace

// The result points into Hits, so it is valid only while that array stays unchanged.
const FHitResult* EarliestHit(const TArray<FHitResult>& Hits) {
  const FHitResult* Best = nullptr;
  for (const FHitResult& Hit : Hits) {
    if (!Best || Hit.Time < Best->Time) Best = &Hit;
  }
  return Best;
}

// The rise is measured from the start of the trace to the shape's position at the hit. With
// MaxStep 45, a start at height 100 and a hit position at 140 pass; a drop gives a negative rise
// and passes the step test at any depth.
bool IsWalkableHit(const FHitResult& Hit, float MaxStep, float MaxSlope) {
  return Slope(Hit.ImpactNormal) <= MaxSlope && Hit.Location.Z - Hit.TraceStart.Z <= MaxStep;
}

bool TestGroundAlongSegment(const FContext& Context, const FVector& A, const FVector& B, const FTraceProfile& Profile,
                            float MaxSlope, float MaxStep, float HalfHeight) {
  // Only the points at one and two thirds are probed, so a segment of 300 is tested at about 100
  // and 200 and its ends are left to the caller. With MaxStep 45 and HalfHeight 88 each probe
  // reaches 135 down; finding no ground there fails the segment like a steep slope does.
  for (int32 K = 1; K <= 2; ++K) {
    const FVector P = A + (B - A) * double(float(K) * 0.33333334f);
    TArray<FHitResult> Hits;
    RuzavTrace::LineTraceWithTraceProfile(Context.World, Hits, P,
                                          P - Up * (double(MaxStep) + HalfHeight + 2.0), Profile);
    const FHitResult* Hit = EarliestHit(Hits);
    if (!Hit || Slope(Hit->Normal) > MaxSlope) return false;
  }
  return true;
}

namespace {

// SweptToEnd: the hits of the same capsule swept from Start to End, when the caller has them.
bool SideStep(const FContext& Context, const FVector& Start, const FVector& End, const FHitResult& Hit,
              const FTraceProfile& Profile, float MaxSlope, float MaxStep, float Radius, float HalfHeight,
              const TArray<FHitResult>* SweptToEnd) {
  // The cross product gives a level direction along the obstacle's face: a normal of (1,0,0)
  // yields (0,-1,0). Both offsets go to this one side, 20 and 80 for a radius of 40.
  const FVector Cross = FVector::CrossProduct(Hit.Normal, Up);
  const FVector D = Cross.SizeSquared() < 1e-8 ? FVector::ZeroVector : Cross / Cross.Size();
  // Without a side direction (a hit facing straight up, as on flat ground) both offsets end at
  // End: one try answers for both, and it repeats the caller's sweep.
  const bool bNoSide = D.IsZero();
  for (const double Offset : {0.5 * Radius, 2.0 * Radius}) {
    FVector E = End + D * Offset;
    TArray<FHitResult> Swept;
    const TArray<FHitResult>* Hits = &Swept;
    if (bNoSide && SweptToEnd) {
      Hits = SweptToEnd;
    } else {
      RuzavTrace::TraceWithTraceProfile(Context.World, Swept, Start, E, Profile, Capsule(Radius, HalfHeight));
    }
    if (const FHitResult* First = EarliestHit(*Hits)) {
      if (!IsWalkableHit(*First, MaxStep, MaxSlope)) {
        if (bNoSide) break;
        continue;
      }
      // A walkable hit is treated as a step up. Raising the end by MaxStep lifts the probes in
      // proportion, by 15 and 30 for a MaxStep of 45.
      E.Z += MaxStep;
    }
    if (TestGroundAlongSegment(Context, Start, E, Profile, MaxSlope, MaxStep, HalfHeight)) return true;
    if (bNoSide) break;
  }
  return false;
}

}  // namespace

bool TestSideStep(const FContext& Context, const FVector& Start, const FVector& End, const FHitResult& Hit,
                  const FTraceProfile& Profile, float MaxSlope, float MaxStep, float Radius, float HalfHeight) {
  return SideStep(Context, Start, End, Hit, Profile, MaxSlope, MaxStep, Radius, HalfHeight, nullptr);
}

bool TestWalkableStep(const FContext& Context, const FVector& A, const FVector& B, const FTraceProfile& Profile,
                      float MaxSlope, float MaxStep, float Radius, float HalfHeight) {
  const FVector Start = A + Up * 2.0;
  const FVector End = B + Up * 2.0;
  // The height limit is tested before any physics query, so hopeless pairs cost no sweep.
  if (std::abs(B.Z - A.Z) > MaxStep) return false;
  TArray<FHitResult> Hits;
  RuzavTrace::TraceWithTraceProfile(Context.World, Hits, Start, End, Profile, Capsule(Radius, HalfHeight));
  const FHitResult* Hit = EarliestHit(Hits);
  if (!Hit) return TestGroundAlongSegment(Context, Start, End, Profile, MaxSlope, MaxStep, HalfHeight);
  const double Length = (End - Start).Size();
  const double F = Length > 0.0 ? Hit->Distance / Length : 0.0;
  // A walkable hit in the last fifth of the way still counts as arrival if the ground holds: 85 of
  // 100 qualifies, 80 does not. Coincident points give a fraction of 0 and go on to the side step.
  if (F > 0.8 && IsWalkableHit(*Hit, MaxStep, MaxSlope) &&
      TestGroundAlongSegment(Context, Start, FVector(End.X, End.Y, End.Z + MaxStep), Profile, MaxSlope, MaxStep,
                             HalfHeight)) {
    return true;
  }
  return SideStep(Context, Start, End, *Hit, Profile, MaxSlope, MaxStep, Radius, HalfHeight, &Hits);
}

namespace {

// Half a radius towards End, level with P unless a step up was asked for (which it consumes);
// End itself once the step would pass it.
FVector GetNextSimulationStep(const FVector& P, const FVector& End, float Radius, bool& bStepUp) {
  FVector Aim = End;
  if (!bStepUp) {
    Aim.Z = P.Z;
  } else {
    bStepUp = false;
  }
  const FVector Delta = Aim - P;
  const FVector Dir = Delta.SizeSquared() < 1e-8 ? FVector::ZeroVector : Delta / Delta.Size();
  const FVector Q = P + Dir * (0.5 * Radius);
  const FVector Ahead = Aim - Q;
  const FVector AheadDir = Ahead.SizeSquared() < 1e-8 ? FVector::ZeroVector : Ahead / Ahead.Size();
  // Passing the aim turns the remaining direction round. With a radius of 40 the step is 20: an
  // aim 50 ahead leaves a dot product of 1 and returns Q, while an aim 15 ahead gives -1 and
  // returns End. Landing exactly on the aim gives 0, which also returns End.
  return std::abs((AheadDir | Dir) - 1.0) > 1e-4 ? End : Q;
}

// Settles P on the ground under it; false when that ground is too steep and higher than the
// reference height. Nothing under P is acceptable.
bool SnapToGroundAfterStep(const FContext& Context, bool bAsyncSweeps, FVector& P, const FTraceProfile& Profile,
                           const FTraceShapeArgs& Shape, float MaxSlope, float HalfHeight, double Reference) {
  TArray<FHitResult> Down;
  Sweep(Context, bAsyncSweeps, Down, P, P - Up * double(HalfHeight), Profile, Shape);
  const FHitResult* Ground = EarliestHit(Down);
  if (!Ground) return true;
  // The extra unit keeps the capsule clear of the ground, so that the next level sweep does not
  // start in contact with it.
  P = Ground->Location + Up;
  // One walkable normal of the two is enough. Steep ground is accepted when it is no higher than
  // the reference, which lets the capsule go down but not up it.
  return Slope(Ground->Normal) <= MaxSlope || Slope(Ground->ImpactNormal) <= MaxSlope || P.Z <= Reference;
}

}  // namespace

// Moves the capsule until it comes within the threshold of End. Running out of steps, climbing too
// steeply or straying more than MaxStep from the reference height fails the move.
bool TraceMoveSimulation(const FContext& Context, const FVector& A, const FVector& B, const FTraceProfile& Profile,
                         float DistanceThreshold, float MaxSlope, float MaxStep, float Radius, float HalfHeight,
                         int32 StepCount, bool bAsyncSweeps) {
  const FTraceShapeArgs Shape = Capsule(Radius, HalfHeight);
  // P, Start and End are capsule centres, so the surface points are raised by the half height plus
  // one unit of clearance.
  const FVector Start = A + Up * (double(HalfHeight) + 1.0);
  const FVector End = B + Up * (double(HalfHeight) + 1.0);
  constexpr int32 MaxSteps = 1024;
  int32 Count = StepCount;
  if (Count == -1) {
    // A radius of zero or less never moves the capsule.
    if (!(Radius > 0.f)) return false;
    // A distance of 200 with a radius of 40 gives 20 steps. Free steps cover half a radius, so a
    // straight walk needs about 10 and the rest is spare for hits. The cap is applied before the
    // cast, so a huge quotient cannot overflow int32.
    const double Steps = std::ceil(4.0 * (End - Start).Size() / Radius);
    Count = int32(std::min<double>(Steps, MaxSteps));
  }
  Count = std::min(Count, MaxSteps);
  if (Count < 1) return false;
  const double Threshold2 = double(DistanceThreshold) * DistanceThreshold;
  FVector P = Start;
  double Reference = Start.Z;
  double Travelled = 0.0;
  bool bStepUp = false;
  TArray<FHitResult> Hits;
  for (int32 Step = 0; Step < Count; ++Step) {
    if ((End - P).SizeSquared() <= Threshold2) return true;
    const FVector Q = GetNextSimulationStep(P, End, Radius, bStepUp);
    Hits.clear();
    Sweep(Context, bAsyncSweeps, Hits, P, Q, Profile, Shape);
    if (Hits.empty()) {
      P = Q;
      // Arrival is tested before snapping, because settling on the ground changes the height and
      // so the distance to End.
      if ((End - P).SizeSquared() <= Threshold2) return true;
      if (!SnapToGroundAfterStep(Context, bAsyncSweeps, P, Profile, Shape, MaxSlope, HalfHeight, Reference)) {
        return false;
      }
      // Free steps add to Travelled but leave Reference alone. With a radius of 40, two of them
      // reach 20, so the next hit that passes the height test renews the reference.
      Travelled += 0.25 * Radius;
      continue;
    }
    const FHitResult& Hit = Hits.front();
    const FVector P0 = P;
    P = Hit.Location;
    if ((End - P).SizeSquared() <= Threshold2) return true;
    const double Horizontal = FVector::Dist2D(P0, P);
    // Only rises are limited: 20 up over 20 across is 45 degrees. A purely vertical move is
    // skipped, as it has no horizontal distance to divide by.
    if (P.Z > P0.Z && Horizontal != 0.0) {
      const double Climb = std::atan(std::abs(P.Z - P0.Z) / Horizontal) * 57.295776;
      if (Climb > MaxSlope) return false;
    }
    const double S = Slope(Hit.Normal);
    double Lift = 0.0;
    if (S > MaxSlope) {
      // Contact is the obstacle's height above the capsule's bottom. With HalfHeight 88, a centre
      // at 190 and an impact at 132 it is 30; within a MaxStep of 45 that gives a lift of 31, and
      // the next step may aim at End's own height.
      const double Contact = Hit.ImpactPoint.Z - (P.Z - HalfHeight);
      if (Contact > 0.0 && Contact <= MaxStep) {
        Lift = Contact + 1.0;
        bStepUp = true;
      }
    } else {
      // On walkable ground the lift follows the slope: a step of 20 at 30 degrees rises about
      // 11.5. A lift beyond MaxStep is dropped rather than shortened.
      Lift = (Q - P0).Size() * std::tan(S * 3.14159265358979323846 / 180.0);
      if (std::abs(Lift) > MaxStep) {
        Lift = 0.0;
      } else if (Lift > 0.0) {
        bStepUp = true;
      }
    }
    // Upright or overhanging faces push the capsule back along their normal, so that the next
    // sweep does not start against them. For a radius of 40 the push stays between 4 and 20; an
    // impact 50 away gives 10.
    if (Hit.Normal.Z <= 1e-4) {
      const double W = std::clamp(FVector::Dist2D(P0, Hit.ImpactPoint) - Radius, 0.1 * Radius, 0.5 * Radius);
      P.X += W * Hit.Normal.X;
      P.Y += W * Hit.Normal.Y;
    }
    P.Z += Lift;
    // This must come before the reference is renewed below; otherwise the height would be compared
    // with itself and the limit would never apply.
    if (std::abs(Reference - P.Z) > MaxStep) return false;
    if (0.5 * Radius <= Travelled + Hit.Distance) {
      Reference = P.Z;
      Travelled = 0.0;
    } else {
      Travelled += Hit.Distance;
    }
  }
  return false;
}

bool TestClimbTrace(const FContext& Context, TArray<FHitResult>& OutHits, const FVector& A, const FVector& B,
                    const FVector& NormalA, const FVector& NormalB, ETileSurfaceType TypeB, float Offset,
                    const FTraceProfile& Profile, FTraceShapeArgs Shape) {
  const FVector A1 = A + NormalA * double(Offset);
  const FVector B1 = B + NormalB * double(Offset);
  // The two cases read their trace in opposite ways. Towards a surface that is not walkable, the
  // half-radius sweep must hit nothing, and OutHits is left untouched. Towards a walkable one, the
  // line must hit something, and OutHits receives it.
  if (TypeB != ETileSurfaceType::Walkable) {
    Shape.Radius *= 0.5f;
    TArray<FHitResult> Hits;
    return !RuzavTrace::TraceWithTraceProfile(Context.World, Hits, A1, B1, Profile, Shape);
  }
  // With an Offset of 50 and an upright NormalB, the line ends 50 below B, so it crosses the
  // surface there instead of stopping short.
  return RuzavTrace::LineTraceWithTraceProfile(Context.World, OutHits, A1 + Up * 2.0, B1 - Up * (2.0 * Offset),
                                               Profile);
}

std::optional<double> SteepestSlopeAlong(const RuzavTerrain::FTerrainSnapshot& Terrain, const FVector& A,
                                         const FVector& B, float Radius) {
  // The area is an axis-aligned box, so a diagonal way also takes in corner cells the capsule
  // never crosses. That can only raise the reported slope.
  return Terrain.SteepestSlopeIn(std::min(A.X, B.X) - Radius, std::max(A.X, B.X) + Radius,
                                 std::min(A.Y, B.Y) - Radius, std::max(A.Y, B.Y) + Radius);
}

std::optional<bool> WalkOverTerrain(const RuzavTerrain::FTerrainSnapshot& Terrain, const FVector& A,
                                    const FVector& B, float MaxSlope, float MaxStep, float Radius, float HalfHeight) {
  // The answer is true or unset, never false: an unset result means undecided, not blocked.
  if (!Terrain.IsValid() || std::abs(B.Z - A.Z) > MaxStep) return std::nullopt;
  const double Reach = double(Radius) + Terrain.GetSpacing();
  const RuzavTerrain::FAabb Corridor{
      FVector(std::min(A.X, B.X) - Reach, std::min(A.Y, B.Y) - Reach, std::min(A.Z, B.Z) - MaxStep - 2.0 * HalfHeight),
      FVector(std::max(A.X, B.X) + Reach, std::max(A.Y, B.Y) + Reach, std::max(A.Z, B.Z) + MaxStep + 4.0 * HalfHeight)};
  if (!Terrain.Answers(Terrain.GetProfile(), Corridor) || Terrain.HasOtherCollider(Corridor)) return std::nullopt;
  // With MaxSlope 45, terrain up to 35 degrees is accepted here and 40 is left undecided.
  const std::optional<double> Steepest = SteepestSlopeAlong(Terrain, A, B, Radius);
  // Ground well within the walkable slope everywhere under the capsule's way, and the ends within a
  // step of each other: the stepped move walks it. Anything steeper is left to the physics tests.
  if (!Steepest || *Steepest > double(MaxSlope) - WalkSlopeMargin) return std::nullopt;
  return true;
}

// In a game world this must not be called on the game thread: the wait would hold up the very task
// it waits for until the time runs out.
bool SweepFromGameThread(const FContext& Context, TArray<FHitResult>& OutHits, const FVector& Start,
                         const FVector& End, const FTraceProfile& Profile, const FTraceShapeArgs& Shape) {
  const UWorld* World = Context.World;
  if (!World || World->IsCleanedUp() || World->bIsTearingDown) return false;
  if (!World->IsGameWorld()) return RuzavTrace::TraceWithTraceProfile(World, OutHits, Start, End, Profile, Shape);
  // Shared ownership keeps the flags and hits alive for whichever side finishes last. The task
  // writes to its own array, never to the caller's, which may be gone by then.
  struct FPending {
    std::atomic<bool> bStarted = false;
    std::atomic<bool> bDone = false;
    bool bResult = false;
    TArray<FHitResult> Hits;
  };
  auto Pending = std::make_shared<FPending>();
  // The task may run after the worker gave up, even after the world is gone: it resolves the
  // world again on the game thread.
  const TWeakObjectPtr<UWorld> WeakWorld(const_cast<UWorld*>(World));
  AsyncTask(ENamedThreads::GameThread, [Pending, WeakWorld, Start, End, Profile, Shape] {
    Pending->bStarted = true;
    const UWorld* World = WeakWorld.Get();
    if (World && !World->IsCleanedUp() && !World->bIsTearingDown) {
      Pending->bResult = RuzavTrace::TraceWithTraceProfile(World, Pending->Hits, Start, End, Profile, Shape);
    }
    // The release store pairs with the acquire load in Wait, so a worker that sees bDone also sees
    // the finished result and hits.
    Pending->bDone.store(true, std::memory_order_release);
  });
  // Measured on the platform's high-resolution clock, which tests can hold still or move.
  auto Wait = [&](const std::atomic<bool>& Flag) {
    // Each wait starts its own clock, so the start and the result each have a full second. The
    // flag is checked first, so a finished step counts even if the job has just been cancelled.
    const double Start = FPlatformTime::Seconds();
    while (!Flag.load(std::memory_order_acquire)) {
      if (World->IsCleanedUp() || World->bIsTearingDown) return false;
      if (Context.KeepRunning && !Context.KeepRunning->load(std::memory_order_acquire)) return false;
      if (FPlatformTime::Seconds() - Start >= 1.0) return false;
      FPlatformProcess::YieldThread();
    }
    return true;
  };
  if (!Wait(Pending->bStarted) || !Wait(Pending->bDone)) return false;
  // Hits are appended, so a caller that reuses its array must clear it first, as
  // TraceMoveSimulation does.
  OutHits.insert(OutHits.end(), Pending->Hits.begin(), Pending->Hits.end());
  return Pending->bResult && !Pending->Hits.empty();
}

}  // namespace RuzavConnectionTests
