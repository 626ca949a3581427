/*
 * Answers sphere sweeps, box overlaps and line traces from a copied patch of terrain heights, so
 * that many queries need not go to the physics scene. A build asks the scene once for the height
 * field of a region and for the bounding boxes of everything else there, and marks the snapshot
 * valid at its end. The queries then compare exact geometry against safety margins and give a firm
 * answer only outside them; a doubtful case comes back as Unknown, for the caller to put to the
 * scene. FScope publishes a snapshot to the current thread, and the atomic counters tally how
 * queries were answered across all threads.
 */
#include "KestruneGame/AISystem/RuzavTerrainField.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <tuple>

#include "Physics/CollisionQueries.h"
#include "Physics/HeightFieldComponent.h"
#include "Physics/ShapeComponent.h"
#include "World/World.h"

namespace RuzavTerrain {
namespace {

// A process-wide switch that the snapshot's queries do not consult themselves, so a caller has to
// check UsesPhysicsReference before it asks a snapshot.
std::atomic<bool> GPhysicsReference = false;
// One pointer per thread, not owned: the snapshot must outlive the scope that set it. Work handed
// to another thread sees null there until it opens a scope of its own.
thread_local const FTerrainSnapshot* GCurrent = nullptr;

// Plain tallies that guard no other data, which is why relaxed increments are enough.
std::atomic<int64> GAnswered = 0;
std::atomic<int64> GPhysics = 0;
std::atomic<int64> GWalksAnswered = 0;
std::atomic<int64> GWalksPhysics = 0;

// Farther than the physics scene's contact and penetration tolerances, so that an answer never
// sits on the edge of what the scene would report.
constexpr double Band = 2.0;

}  // namespace

void SetPhysicsReference(bool bReference) { GPhysicsReference.store(bReference, std::memory_order_release); }
bool UsesPhysicsReference() { return GPhysicsReference.load(std::memory_order_acquire); }

// Keeping the previous pointer lets scopes nest, provided they end in reverse order on the thread
// that opened them. A null or invalid snapshot sets the current one to null, so it hides an outer
// snapshot instead of falling back to it.
FScope::FScope(const FTerrainSnapshot* Snapshot) : Previous(GCurrent) {
  GCurrent = Snapshot && Snapshot->IsValid() ? Snapshot : nullptr;
}
FScope::~FScope() { GCurrent = Previous; }
const FTerrainSnapshot* Current() { return GCurrent; }

// The four counters are read one after another, so while other threads are counting the figures
// may not belong to the same instant.
FStats GetStats() {
  return {GAnswered.load(), GPhysics.load(), GWalksAnswered.load(), GWalksPhysics.load()};
}
void ResetStats() { GAnswered = GPhysics = GWalksAnswered = GWalksPhysics = 0; }
void CountAnswered(bool bAnswered) { (bAnswered ? GAnswered : GPhysics).fetch_add(1, std::memory_order_relaxed); }
void CountWalk(bool bAnswered) {
  (bAnswered ? GWalksAnswered : GWalksPhysics).fetch_add(1, std::memory_order_relaxed);
}

// Shares Gather with BuildForChannel; the two lambdas differ only in asking the scene by profile.
// The reset comes first, so whatever was set on the snapshot before the build is lost, and a
// failed build leaves it invalid.
bool FTerrainSnapshot::Build(const UWorld* World, FName CollisionProfile, const FAabb& InRegion) {
  *this = FTerrainSnapshot();
  if (CollisionProfile.IsNone()) return false;
  const bool bBuilt = Gather(
      World, InRegion,
      [&](TArray<FOverlapResult>& Out, const FVector& At, const FCollisionShape& Shape,
          const FCollisionQueryParams& Params) {
        QD::Physics::OverlapMultiByProfile(World, Out, At, FQuat::Identity, CollisionProfile, Shape, Params);
      },
      [&](TArray<FHitResult>& Out, const FVector& From, const FVector& To, const FCollisionQueryParams& Params) {
        QD::Physics::LineTraceMultiByProfile(World, Out, From, To, CollisionProfile, Params);
      });
  // Set even when Gather failed, which has no effect because Answers tests bValid before it
  // compares the profile.
  Profile = CollisionProfile;
  return bBuilt;
}

// Leaves Profile at its default, as a channel has no profile name. Answers compares names, so it
// will not match this snapshot to the profile a caller collides with.
bool FTerrainSnapshot::BuildForChannel(const UWorld* World, ECollisionChannel Channel, const FAabb& InRegion) {
  *this = FTerrainSnapshot();
  return Gather(
      World, InRegion,
      [&](TArray<FOverlapResult>& Out, const FVector& At, const FCollisionShape& Shape,
          const FCollisionQueryParams& Params) {
        QD::Physics::OverlapMultiByChannel(World, Out, At, FQuat::Identity, Channel, Shape, Params);
      },
      [&](TArray<FHitResult>& Out, const FVector& From, const FVector& To, const FCollisionQueryParams& Params) {
        QD::Physics::LineTraceMultiByChannel(World, Out, From, To, Channel, Params);
      });
}

// Works in three passes: find the height field, collect the boxes of the other colliders, copy the
// heights. Each early return leaves bValid unset, so a half-filled snapshot answers no sweep or
// trace.
bool FTerrainSnapshot::Gather(const UWorld* World, const FAabb& InRegion, const FOverlapFunction& Overlap,
                              const FTraceFunction& Trace) {
  if (!World || World->IsCleanedUp()) return false;
  Region = InRegion;
  const FVector Centre = (Region.Min + Region.Max) * 0.5;
  const FVector Half = (Region.Max - Region.Min) * 0.5;
  // The terrain under the region: vertical rays through its middle and its corners meet the
  // height field wherever it lies, above or below.
  const UHeightFieldComponent* Field = nullptr;
  // Field is shared by both trace kinds while bMet belongs to one, which lets the second kind be
  // checked against the terrain the first one found. Meeting no terrain at all is not a failure; a
  // second height field or a non-blocking one is.
  auto Note = [&Field](const TArray<FHitResult>& Results, bool& bMet) {
    for (const FHitResult& Result : Results) {
      if (const auto* Found = Cast<UHeightFieldComponent>(Result.Component.Get())) {
        // One terrain a region, and it must block.
        if ((Field && Field != Found) || !Result.bBlockingHit) return false;
        Field = Found;
        bMet = true;
      }
    }
    return true;
  };
  const FVector Columns[] = {Centre, FVector(Region.Min.X, Region.Min.Y, Centre.Z),
                             FVector(Region.Max.X, Region.Min.Y, Centre.Z), FVector(Region.Min.X, Region.Max.Y, Centre.Z),
                             FVector(Region.Max.X, Region.Max.Y, Centre.Z)};
  // Complex and simple collision can use different shapes, so a snapshot that stands in for both
  // has to look at both.
  for (const bool bComplex : {true, false}) {
    FCollisionQueryParams Params;
    Params.bTraceComplex = bComplex;
    bool bMet = false;
    for (const FVector& At : Columns) {
      TArray<FHitResult> Column;
      Trace(Column, At + FVector(0, 0, 200000.0), At - FVector(0, 0, 200000.0), Params);
      if (!Note(Column, bMet)) return false;
    }
    // Both kinds of query must meet the same terrain.
    if (Field && !bMet) return false;
  }
  // Everything else in the region, the terrain left out.
  for (const bool bComplex : {true, false}) {
    FCollisionQueryParams Params;
    Params.bTraceComplex = bComplex;
    // Without this the overlap below would report the terrain itself, and the height field test in
    // its loop would reject every region that has ground.
    if (Field) Params.AddIgnoredComponent(Field);
    TArray<FOverlapResult> Others;
    Overlap(Others, Centre, FCollisionShape::MakeBox(Half), Params);
    for (const FOverlapResult& Result : Others) {
      const UPrimitiveComponent* Component = Result.GetComponent();
      if (!Component) continue;
      // A terrain the columns missed (a patch inside the region, or a second field): not
      // answered here.
      if (Cast<UHeightFieldComponent>(Component)) return false;
      const FBox Box = QD::Physics::CalcBounds(Component);
      // The box stands for the whole shape, so a query near an empty corner of it counts as near
      // the collider: too cautious, but not wrong. A component found by both passes is stored
      // twice, which only repeats a test.
      Colliders.push_back({Box.Min, Box.Max});
    }
  }
  if (Field) {
    // The queries turn a world position into a sample index by one subtraction and one division
    // per axis, which holds only for an unrotated field.
    if (!Field->HasHeights() || !Field->GetComponentQuat().IsIdentity(1e-9)) return false;
    const FVector Location = Field->GetComponentLocation();
    const double S = Field->GetSpacing();
    // The component's location is the middle of the field, so half its size is taken off to reach
    // sample 0.
    const double FX0 = Location.X - Field->GetHalfSizeX();
    const double FY0 = Location.Y - Field->GetHalfSizeY();
    // The samples that cover the region, one more on each side.
    const int32 I0 = std::clamp(int32(std::floor((Region.Min.X - FX0) / S)) - 1, 0, Field->GetNumX() - 1);
    // With the field starting at X 1000, a spacing of 100 and a region from 1030 to 1290, the
    // first index is floor(0.3) - 1 = -1, clamped to 0, and the last is ceil(2.9) + 1 = 4: five
    // samples, if the field has that many.
    const int32 I1 = std::clamp(int32(std::ceil((Region.Max.X - FX0) / S)) + 1, 0, Field->GetNumX() - 1);
    const int32 J0 = std::clamp(int32(std::floor((Region.Min.Y - FY0) / S)) - 1, 0, Field->GetNumY() - 1);
    const int32 J1 = std::clamp(int32(std::ceil((Region.Max.Y - FY0) / S)) + 1, 0, Field->GetNumY() - 1);
    // A cell needs two samples on each axis. A region well beside the field has both indices
    // clamped to the same end and stops here.
    if (I1 <= I0 || J1 <= J0) return false;
    NumX = I1 - I0 + 1;
    NumY = J1 - J0 + 1;
    Spacing = S;
    // World position of the first copied sample in X and Y. Heights stay relative to the
    // component's Z, so each reader adds Origin.Z.
    Origin = FVector(FX0 + I0 * S, FY0 + J0 * S, Location.Z);
    const TArray<float>& Source = Field->GetHeights();
    Heights.resize(size_t(NumX) * size_t(NumY));
    for (int32 J = 0; J < NumY; ++J) {
      // Samples are stored row by row along X. In a field 100 samples wide with J0 = 3 and I0 = 5,
      // row J = 2 of the copy starts at index 5 * 100 + 5 = 505.
      const float* Row = Source.data() + size_t(J0 + J) * size_t(Field->GetNumX()) + size_t(I0);
      std::copy(Row, Row + NumX, Heights.begin() + ptrdiff_t(size_t(J) * size_t(NumX)));
    }
    // Kept so that a hit made up from the snapshot can name the component and its owner as a scene
    // hit does.
    TerrainComponent = const_cast<UHeightFieldComponent*>(Field);
    bTerrainResponds = true;
  }
  // A region without terrain is valid too, with Heights empty: OverlapBox and IsClearAbove can
  // still answer Clear, while the queries that fill in a hit return Unknown.
  bValid = true;
  return true;
}

// Builds from given samples without a world. No component is set, so hits from such a snapshot
// carry none, and Profile keeps its default.
void FTerrainSnapshot::BuildFromSamples(const FAabb& InRegion, const FVector& InOrigin, double InSpacing,
                                        int32 InNumX, int32 InNumY, TArray<float> InHeights,
                                        TArray<FAabb> InColliders) {
  *this = FTerrainSnapshot();
  // Bad input leaves the snapshot invalid without any other sign, so callers should check IsValid.
  // The negated comparison also turns away a NaN spacing. A 3 by 4 grid needs exactly 12 heights.
  if (InNumX < 2 || InNumY < 2 || !(InSpacing > 0.0) || InHeights.size() != size_t(InNumX) * size_t(InNumY)) return;
  Region = InRegion;
  Origin = InOrigin;
  Spacing = InSpacing;
  NumX = InNumX;
  NumY = InNumY;
  Heights = std::move(InHeights);
  Colliders = std::move(InColliders);
  bTerrainResponds = true;
  bValid = true;
}

bool FTerrainSnapshot::Answers(FName CollisionProfile, const FAabb& Bounds) const {
  if (!bValid || CollisionProfile != Profile) return false;
  // Colliders were gathered only inside Region, and HasOtherCollider looks Band beyond the bounds
  // it is given. Shrinking by Band keeps that wider look inside the gathered space: a region from
  // 0 to 1000 answers for bounds within 2 to 998.
  const FAabb Inner{Region.Min + FVector(Band), Region.Max - FVector(Band)};
  return Inner.Contains(Bounds);
}

bool FTerrainSnapshot::HasOtherCollider(const FAabb& Bounds) const {
  const FAabb Grown{Bounds.Min - FVector(Band), Bounds.Max + FVector(Band)};
  return std::any_of(Colliders.begin(), Colliders.end(), [&](const FAabb& C) { return C.Intersects(Grown); });
}

// Gives the lowest and highest sample around a rectangle. The surface is flat within each
// triangle, so it cannot leave the range of its corners and the result bounds it. A rectangle
// partly off the grid is clamped and judged by the part on it; false means that it lies wholly
// outside or that there are no heights.
bool FTerrainSnapshot::SampleRange(double X0, double X1, double Y0, double Y1, float& OutLow, float& OutHigh) const {
  if (Heights.empty()) return false;
  const double GX0 = (X0 - Origin.X) / Spacing, GX1 = (X1 - Origin.X) / Spacing;
  const double GY0 = (Y0 - Origin.Y) / Spacing, GY1 = (Y1 - Origin.Y) / Spacing;
  if (GX1 < 0.0 || GY1 < 0.0 || GX0 > NumX - 1 || GY0 > NumY - 1) return false;
  // Rounding outward takes in every corner of the cells touched: grid positions 1.3 to 2.1 read
  // samples 1 to 3.
  const int32 I0 = std::clamp(int32(std::floor(GX0)), 0, NumX - 1);
  const int32 I1 = std::clamp(int32(std::ceil(GX1)), 0, NumX - 1);
  const int32 J0 = std::clamp(int32(std::floor(GY0)), 0, NumY - 1);
  const int32 J1 = std::clamp(int32(std::ceil(GY1)), 0, NumY - 1);
  float Low = At(I0, J0), High = Low;
  for (int32 J = J0; J <= J1; ++J) {
    for (int32 I = I0; I <= I1; ++I) {
      const float H = At(I, J);
      Low = std::min(Low, H);
      High = std::max(High, H);
    }
  }
  OutLow = float(Low + Origin.Z);
  OutHigh = float(High + Origin.Z);
  return true;
}

namespace {
// Each cell is split along the diagonal from (x + 1, y) to (x, y + 1), as the physics scene's
// height field is.
struct FCellPoint {
  int32 I = 0, J = 0;
  double U = 0.0, V = 0.0;
};
}  // namespace

bool FTerrainSnapshot::HeightAt(double X, double Y, double& OutHeight) const {
  if (Heights.empty()) return false;
  const double GX = (X - Origin.X) / Spacing, GY = (Y - Origin.Y) / Spacing;
  // Written as negated comparisons so that a NaN coordinate fails as well; the conversion to an
  // integer index below relies on that.
  if (!(GX >= 0.0) || !(GY >= 0.0) || GX > NumX - 1 || GY > NumY - 1) return false;
  // A point on the last sample belongs to the last cell, not to one past the grid: with five
  // samples, position 4 gives cell 3 with U = 1.
  const int32 I = std::min(int32(GX), NumX - 2), J = std::min(int32(GY), NumY - 2);
  const double U = GX - I, V = GY - J;
  const double H00 = At(I, J), H10 = At(I + 1, J), H01 = At(I, J + 1), H11 = At(I + 1, J + 1);
  // Both formulas give the same height on the diagonal, so it does not matter which side takes it.
  // With corners H00 = 0, H10 = 10, H01 = 20 and H11 = 40, the point (0.5, 0.25) gives 0 + 5 + 5 =
  // 10 and (0.75, 0.5) gives 40 - 5 - 15 = 20.
  if (U + V <= 1.0) {
    OutHeight = H00 + (H10 - H00) * U + (H01 - H00) * V;
  } else {
    OutHeight = H11 + (H01 - H11) * (1.0 - U) + (H10 - H11) * (1.0 - V);
  }
  OutHeight += Origin.Z;
  return true;
}

// Uses the same cell and triangle choice as HeightAt, so the two agree on which triangle lies
// under a point. The normal is constant over a triangle and jumps at its edges.
bool FTerrainSnapshot::NormalAt(double X, double Y, FVector& OutNormal) const {
  if (Heights.empty()) return false;
  const double GX = (X - Origin.X) / Spacing, GY = (Y - Origin.Y) / Spacing;
  if (!(GX >= 0.0) || !(GY >= 0.0) || GX > NumX - 1 || GY > NumY - 1) return false;
  const int32 I = std::min(int32(GX), NumX - 2), J = std::min(int32(GY), NumY - 2);
  const double U = GX - I, V = GY - J;
  const double H00 = At(I, J), H10 = At(I + 1, J), H01 = At(I, J + 1), H11 = At(I + 1, J + 1);
  double DX, DY;  // height change per unit along X and Y on the triangle
  if (U + V <= 1.0) {
    DX = (H10 - H00) / Spacing;
    DY = (H01 - H00) / Spacing;
  } else {
    DX = (H11 - H01) / Spacing;
    DY = (H11 - H10) / Spacing;
  }
  // The upward normal of a surface z = h(x, y). A slope of 0.75 along X alone gives (-0.75, 0, 1),
  // of length 1.25, and so (-0.6, 0, 0.8).
  OutNormal = FVector(-DX, -DY, 1.0);
  OutNormal /= OutNormal.Size();
  return true;
}

// Returns the angle in degrees. Unlike SampleRange it refuses a rectangle that sticks out of the
// grid even partly, since a slope outside could be steeper. Expects X0 <= X1 and Y0 <= Y1.
std::optional<double> FTerrainSnapshot::SteepestSlopeIn(double X0, double X1, double Y0, double Y1) const {
  if (Heights.empty()) return std::nullopt;
  const double GX0 = (X0 - Origin.X) / Spacing, GX1 = (X1 - Origin.X) / Spacing;
  const double GY0 = (Y0 - Origin.Y) / Spacing, GY1 = (Y1 - Origin.Y) / Spacing;
  if (!(GX0 >= 0.0) || !(GY0 >= 0.0) || GX1 > NumX - 1 || GY1 > NumY - 1) return std::nullopt;
  const int32 I0 = std::min(int32(GX0), NumX - 2), I1 = std::min(int32(GX1), NumX - 2);
  const int32 J0 = std::min(int32(GY0), NumY - 2), J1 = std::min(int32(GY1), NumY - 2);
  // The largest squared gradient of the two triangles of each cell (rise per unit run).
  double Steepest = 0.0;
  for (int32 J = J0; J <= J1; ++J) {
    // Whole cells count even where the rectangle only clips a corner, so the result can exceed the
    // true slope inside the rectangle but does not fall below it.
    for (int32 I = I0; I <= I1; ++I) {
      const double H00 = At(I, J), H10 = At(I + 1, J), H01 = At(I, J + 1), H11 = At(I + 1, J + 1);
      const double Lower = (H10 - H00) * (H10 - H00) + (H01 - H00) * (H01 - H00);
      const double Upper = (H11 - H01) * (H11 - H01) + (H11 - H10) * (H11 - H10);
      Steepest = std::max({Steepest, Lower, Upper});
    }
  }
  // The square root and the division by Spacing wait until here, once instead of per cell. Rises
  // of 30 and 40 over a spacing of 50 give 2500, then 50 / 50 = 1, which is 45 degrees.
  return std::atan(std::sqrt(Steepest) / Spacing) * 57.29577951308232;
}

// True is a firm answer; false only means that this quick test could not tell. It looks at neither
// bValid nor Region, which IsSphereSweepClear checks before calling.
bool FTerrainSnapshot::IsClearAbove(const FAabb& Bounds) const {
  if (HasOtherCollider(Bounds)) return false;
  float Low = 0.f, High = 0.f;
  if (!SampleRange(Bounds.Min.X - Band, Bounds.Max.X + Band, Bounds.Min.Y - Band, Bounds.Max.Y + Band, Low, High)) {
    // Beside the terrain there is nothing to meet, unless the terrain lies right at the edge.
    return Heights.empty() || !SampleRange(Bounds.Min.X - 2.0 * Spacing, Bounds.Max.X + 2.0 * Spacing,
                                           Bounds.Min.Y - 2.0 * Spacing, Bounds.Max.Y + 2.0 * Spacing, Low, High);
  }
  // Compares with the highest sample under the widened footprint, not with the ground directly
  // below, so a box over a valley beside a ridge can fail although nothing touches it.
  return Bounds.Min.Z > double(High) + Band;
}

namespace {

// The closest point of triangle ABC to P (after Ericson, Real-Time Collision Detection 5.1.5).
FVector ClosestOnTriangle(const FVector& P, const FVector& A, const FVector& B, const FVector& C) {
  // Finds which part of the triangle is nearest by testing the corners and edges in turn, and
  // falls through to the face. The operator | is the dot product. The triangle must have an area;
  // terrain triangles do, because their corners are Spacing apart in X and Y.
  const FVector AB = B - A, AC = C - A, AP = P - A;
  const double D1 = AB | AP, D2 = AC | AP;
  if (D1 <= 0.0 && D2 <= 0.0) return A;
  const FVector BP = P - B;
  const double D3 = AB | BP, D4 = AC | BP;
  if (D3 >= 0.0 && D4 <= D3) return B;
  // VC, VB and VA are the unscaled barycentric weights of C, B and A. One that is zero or negative
  // puts the projected point on or beyond the edge opposite that corner.
  const double VC = D1 * D4 - D3 * D2;
  if (VC <= 0.0 && D1 >= 0.0 && D3 <= 0.0) return A + AB * (D1 / (D1 - D3));
  const FVector CP = P - C;
  const double D5 = AB | CP, D6 = AC | CP;
  if (D6 >= 0.0 && D5 <= D6) return C;
  const double VB = D5 * D2 - D1 * D6;
  if (VB <= 0.0 && D2 >= 0.0 && D6 <= 0.0) return A + AC * (D2 / (D2 - D6));
  const double VA = D3 * D6 - D5 * D4;
  if (VA <= 0.0 && (D4 - D3) >= 0.0 && (D5 - D6) >= 0.0) return B + (C - B) * ((D4 - D3) / ((D4 - D3) + (D5 - D6)));
  const double Denom = 1.0 / (VA + VB + VC);
  return A + AB * (VB * Denom) + AC * (VC * Denom);
}

// Squared distance between segments P1Q1 and P2Q2 (Ericson 5.1.9).
double SegmentSegmentDistSq(const FVector& P1, const FVector& Q1, const FVector& P2, const FVector& Q2) {
  const FVector D1 = Q1 - P1, D2 = Q2 - P2, R = P1 - P2;
  const double A = D1 | D1, E = D2 | D2, F = D2 | R;
  double S = 0.0, T = 0.0;
  // Segments shorter than about 1e-6 are treated as points, which keeps the divisions by A and E
  // below from blowing up.
  if (A <= 1e-12 && E <= 1e-12) return R.SizeSquared();
  if (A <= 1e-12) {
    T = std::clamp(F / E, 0.0, 1.0);
  } else {
    const double C = D1 | R;
    if (E <= 1e-12) {
      S = std::clamp(-C / A, 0.0, 1.0);
    } else {
      const double B = D1 | D2, Denom = A * E - B * B;
      // Parallel segments make Denom zero. Any S then serves as a start, since T is worked out
      // from it and S is corrected again if T has to be clamped.
      S = Denom != 0.0 ? std::clamp((B * F - C * E) / Denom, 0.0, 1.0) : 0.0;
      T = (B * S + F) / E;
      // Once T is pinned to an end of the second segment, the earlier S no longer belongs to it
      // and is solved again for that end.
      if (T < 0.0) {
        T = 0.0;
        S = std::clamp(-C / A, 0.0, 1.0);
      } else if (T > 1.0) {
        T = 1.0;
        S = std::clamp((B - C) / A, 0.0, 1.0);
      }
    }
  }
  return ((P1 + D1 * S) - (P2 + D2 * T)).SizeSquared();
}

bool SegmentCrossesTriangle(const FVector& P, const FVector& Q, const FVector& A, const FVector& B, const FVector& C) {
  const FVector N = FVector::CrossProduct(B - A, C - A);
  const double DP = (P - A) | N, DQ = (Q - A) | N;
  // Both ends strictly on one side cannot cross. Equal distances mean a segment parallel to the
  // plane or lying in it; SegmentTriangleDistSq then finds a contact through its end point and
  // edge distances.
  if ((DP > 0.0 && DQ > 0.0) || (DP < 0.0 && DQ < 0.0) || DP == DQ) return false;
  const FVector X = P + (Q - P) * (DP / (DP - DQ));
  // The point on the plane is inside the triangle when its closest point on the triangle is
  // itself, to within 1e-6 units.
  return (ClosestOnTriangle(X, A, B, C) - X).SizeSquared() < 1e-12;
}

double SegmentTriangleDistSq(const FVector& P, const FVector& Q, const FVector& A, const FVector& B, const FVector& C) {
  if (SegmentCrossesTriangle(P, Q, A, B, C)) return 0.0;
  // If the segment does not pass through the triangle, the shortest distance involves an end of
  // the segment or an edge of the triangle, so two point tests and three edge tests cover every
  // case.
  double D = std::min((ClosestOnTriangle(P, A, B, C) - P).SizeSquared(), (ClosestOnTriangle(Q, A, B, C) - Q).SizeSquared());
  D = std::min(D, SegmentSegmentDistSq(P, Q, A, B));
  D = std::min(D, SegmentSegmentDistSq(P, Q, B, C));
  D = std::min(D, SegmentSegmentDistSq(P, Q, C, A));
  return D;
}

}  // namespace

// Proves that a sphere of Radius + Clearance moved along the path stays off the terrain and away
// from other colliders. False covers everything unproved, including a start off the samples when
// the quick test fails.
bool FTerrainSnapshot::IsSphereSweepClear(const FVector& Start, const FVector& End, double Radius,
                                          double Clearance) const {
  const FAabb Bounds{Start.ComponentMin(End) - FVector(Radius), Start.ComponentMax(End) + FVector(Radius)};
  if (!bValid || !Region.Contains(Bounds) || HasOtherCollider(Bounds)) return false;
  if (IsClearAbove(Bounds)) return true;
  if (Heights.empty()) return false;
  // A sweep that starts under the surface starts inside the terrain.
  double Ground = 0.0;
  // The distances below only see the surface as a thin sheet, so a path wholly underground would
  // pass them. Testing the start is enough: a path that goes under later crosses a triangle and
  // has distance zero there.
  if (!HeightAt(Start.X, Start.Y, Ground) || Start.Z <= Ground) return false;
  const double Reach = Radius + Clearance;
  const int32 I0 = std::clamp(int32(std::floor((Bounds.Min.X - Band - Origin.X) / Spacing)), 0, NumX - 1);
  const int32 I1 = std::clamp(int32(std::ceil((Bounds.Max.X + Band - Origin.X) / Spacing)), 0, NumX - 1);
  const int32 J0 = std::clamp(int32(std::floor((Bounds.Min.Y - Band - Origin.Y) / Spacing)), 0, NumY - 1);
  const int32 J1 = std::clamp(int32(std::ceil((Bounds.Max.Y + Band - Origin.Y) / Spacing)), 0, NumY - 1);
  const double Low = Bounds.Min.Z - Band;
  auto Vertex = [&](int32 I, int32 J) {
    return FVector(Origin.X + I * Spacing, Origin.Y + J * Spacing, Origin.Z + At(I, J));
  };
  for (int32 J = J0; J < J1; ++J) {
    for (int32 I = I0; I < I1; ++I) {
      const FVector V00 = Vertex(I, J), V10 = Vertex(I + 1, J), V01 = Vertex(I, J + 1), V11 = Vertex(I + 1, J + 1);
      // Cells that end more than Band below the lowest point of the sphere are skipped. The skip,
      // like the cell range above, holds for a Clearance of no more than Band.
      if (std::max({V00.Z, V10.Z, V01.Z, V11.Z}) < Low) continue;
      if (SegmentTriangleDistSq(Start, End, V00, V01, V10) <= Reach * Reach) return false;
      if (SegmentTriangleDistSq(Start, End, V10, V01, V11) <= Reach * Reach) return false;
    }
  }
  return true;
}

// A result equal to Within means that nothing nearer was found, not that the terrain is exactly
// that far away.
double FTerrainSnapshot::DistanceToTerrain(const FVector& Point, double Within) const {
  FVector Closest;
  return ClosestOnTerrain(Point, Within, Closest);
}

// Searches only the cells within reach, so the cost grows with Within. Both sweep queries check
// that Heights is not empty first, which the index clamps here depend on.
double FTerrainSnapshot::ClosestOnTerrain(const FVector& Point, double Within, FVector& OutClosest) const {
  const int32 I0 = std::clamp(int32(std::floor((Point.X - Within - Origin.X) / Spacing)), 0, NumX - 1);
  const int32 I1 = std::clamp(int32(std::ceil((Point.X + Within - Origin.X) / Spacing)), 0, NumX - 1);
  const int32 J0 = std::clamp(int32(std::floor((Point.Y - Within - Origin.Y) / Spacing)), 0, NumY - 1);
  const int32 J1 = std::clamp(int32(std::ceil((Point.Y + Within - Origin.Y) / Spacing)), 0, NumY - 1);
  auto Vertex = [&](int32 I, int32 J) {
    return FVector(Origin.X + I * Spacing, Origin.Y + J * Spacing, Origin.Z + At(I, J));
  };
  // Starting from the limit itself means that OutClosest is written only for a point nearer than
  // Within; otherwise it keeps what the caller had in it.
  double Best = Within * Within;
  auto Consider = [&](const FVector& Q) {
    const double D = (Q - Point).SizeSquared();
    if (D < Best) {
      Best = D;
      OutClosest = Q;
    }
  };
  for (int32 J = J0; J < J1; ++J) {
    for (int32 I = I0; I < I1; ++I) {
      const FVector V00 = Vertex(I, J), V10 = Vertex(I + 1, J), V01 = Vertex(I, J + 1), V11 = Vertex(I + 1, J + 1);
      // A triangle whose highest corner lies farther below, or lowest farther above, cannot be nearer.
      const double Low = std::min({V00.Z, V10.Z, V01.Z, V11.Z}), High = std::max({V00.Z, V10.Z, V01.Z, V11.Z});
      if (Low - Point.Z >= Within || Point.Z - High >= Within) continue;
      Consider(ClosestOnTriangle(Point, V00, V01, V10));
      Consider(ClosestOnTriangle(Point, V10, V01, V11));
    }
  }
  return std::sqrt(Best);
}

namespace {
// Declared ahead because FirstTouch uses it before its definition. A result between 1 and 2 is a
// touch beyond the end of the path, which callers have to discard.
double SphereHitsTriangle(const FVector& S, const FVector& D, const FVector& A, const FVector& B, const FVector& C,
                          double R, FVector& OutPoint);
}  // namespace

// Adds a firm Overlapping to the Clear of IsSphereSweepClear, without saying where the hit is. The
// start distance picks one of three cases: sunk in, touching, or free.
EAnswer FTerrainSnapshot::SphereSweep(const FVector& Start, const FVector& End, double Radius, double Clearance) const {
  if (IsSphereSweepClear(Start, End, Radius, Clearance)) return EAnswer::Clear;
  const FAabb Bounds{Start.ComponentMin(End) - FVector(Radius), Start.ComponentMax(End) + FVector(Radius)};
  if (!bValid || Heights.empty() || !bTerrainResponds || !Region.Contains(Bounds) || HasOtherCollider(Bounds)) {
    return EAnswer::Unknown;
  }
  // A start sunk into the ground beyond the scene's tolerance is a hit; one touching it could
  // fall either way.
  const double Start0 = DistanceToTerrain(Start, Radius + Clearance + 1.0);
  // With a radius of 30 and a clearance of 0.25, a start nearer than 29.70 is a hit, one from
  // there up to 30.25 is a touching start, and one farther off goes on to FirstTouch.
  if (Start0 < Radius - Clearance - 0.05) return EAnswer::Overlapping;
  const double Length = (End - Start).Size();
  if (Start0 <= Radius + Clearance) {
    // From a touching start, only a sphere that sinks deep into the ground further on surely
    // meets it.
    const int32 Steps = std::max(1, int32(std::ceil(Length / 10.0)));
    // Samples the path at steps of at most 10 units: a length of 35 gives four steps of 8.75.
    // Ground missed between two samples costs only an Unknown, because this loop never leads to
    // Clear.
    for (int32 K = 1; K <= Steps; ++K) {
      const FVector P = Start + (End - Start) * (double(K) / Steps);
      if (DistanceToTerrain(P, Radius) < Radius - Clearance - 0.05) return EAnswer::Overlapping;
    }
    return EAnswer::Unknown;
  }
  // Otherwise the first touch on the way, well before its end, is a hit; none at all with the
  // path grazing the ground is left to the scene.
  const double First = FirstTouch(Start, End, Radius);
  // A touch in the last stretch before the end could go either way in the scene. With a length of
  // 100 and a clearance of 0.25, a touch at 0.999 lies at 99.9, past 99.75, and stays Unknown.
  if (First <= 1.0) return First * Length < Length - Clearance ? EAnswer::Overlapping : EAnswer::Unknown;
  return EAnswer::Unknown;
}

// Returns the earliest touch as a fraction of the path, or a value above 1 if there is none on it.
// The touched points are dropped; SphereSweepHit runs its own loop to keep them.
double FTerrainSnapshot::FirstTouch(const FVector& Start, const FVector& End, double Radius) const {
  const FAabb Bounds{Start.ComponentMin(End) - FVector(Radius), Start.ComponentMax(End) + FVector(Radius)};
  const int32 I0 = std::clamp(int32(std::floor((Bounds.Min.X - Origin.X) / Spacing)), 0, NumX - 1);
  const int32 I1 = std::clamp(int32(std::ceil((Bounds.Max.X - Origin.X) / Spacing)), 0, NumX - 1);
  const int32 J0 = std::clamp(int32(std::floor((Bounds.Min.Y - Origin.Y) / Spacing)), 0, NumY - 1);
  const int32 J1 = std::clamp(int32(std::ceil((Bounds.Max.Y - Origin.Y) / Spacing)), 0, NumY - 1);
  auto Vertex = [&](int32 I, int32 J) {
    return FVector(Origin.X + I * Spacing, Origin.Y + J * Spacing, Origin.Z + At(I, J));
  };
  const FVector D = End - Start;
  double Best = 2.0;
  for (int32 J = J0; J < J1; ++J) {
    for (int32 I = I0; I < I1; ++I) {
      const FVector V00 = Vertex(I, J), V10 = Vertex(I + 1, J), V01 = Vertex(I, J + 1), V11 = Vertex(I + 1, J + 1);
      FVector Q;
      const double T1 = SphereHitsTriangle(Start, D, V00, V01, V10, Radius, Q);
      const double T2 = SphereHitsTriangle(Start, D, V10, V01, V11, Radius, Q);
      if (T1 >= 0.0) Best = std::min(Best, T1);
      if (T2 >= 0.0) Best = std::min(Best, T2);
    }
  }
  return Best;
}

namespace {

// The first time in [0, 1] at which a sphere of radius R moving from S by D touches the point V.
double SphereHitsPoint(const FVector& S, const FVector& D, const FVector& V, double R) {
  // Solves |W + D * t| = R for the smaller root, the moment of entry. Moving 20 along X towards a
  // point 10 away with radius 2 gives A = 400, B = -400, C = 96 and t = (400 - 80) / 800 = 0.4,
  // that is 8 units along. The root is negative for a touch behind the start, which callers drop.
  const FVector W = S - V;
  const double A = D | D, B = 2.0 * (W | D), C = (W | W) - R * R;
  const double Disc = B * B - 4.0 * A * C;
  if (A <= 0.0 || Disc < 0.0) return 2.0;
  return (-B - std::sqrt(Disc)) / (2.0 * A);
}

// The same for the segment E0-E1; OutPoint the touched point of the segment.
double SphereHitsEdge(const FVector& S, const FVector& D, const FVector& E0, const FVector& E1, double R,
                      FVector& OutPoint) {
  const FVector E = E1 - E0;
  const double L = E.Size();
  if (L <= 0.0) return 2.0;
  const FVector U = E / L;
  const FVector W = S - E0;
  // Removing the parts along the edge reduces the problem to a sphere against an endless line. A
  // path parallel to the edge has no part left and returns 2; the corner tests catch the edge's
  // ends.
  const FVector WP = W - U * (W | U), DP = D - U * (D | U);
  const double A = DP | DP, B = 2.0 * (WP | DP), C = (WP | WP) - R * R;
  const double Disc = B * B - 4.0 * A * C;
  if (A <= 1e-12 || Disc < 0.0) return 2.0;
  const double T = (-B - std::sqrt(Disc)) / (2.0 * A);
  const double Along = ((W + D * T) | U);
  // The touch lies on the endless line but beyond this edge, where a corner or a neighbouring edge
  // decides.
  if (Along < 0.0 || Along > L) return 2.0;
  OutPoint = E0 + U * Along;
  return T;
}

// The first touch of the sphere with triangle ABC (its face, edges or corners); 2 for none.
double SphereHitsTriangle(const FVector& S, const FVector& D, const FVector& A, const FVector& B, const FVector& C,
                          double R, FVector& OutPoint) {
  double Best = 2.0;
  FVector N = FVector::CrossProduct(B - A, C - A);
  const double NL = N.Size();
  if (NL > 0.0) {
    N /= NL;
    const double S0 = (S - A) | N, DN = D | N;
    // A path that stays farther than the radius on one side of the plane touches nothing of it.
    if ((S0 > R && S0 + DN > R) || (S0 < -R && S0 + DN < -R)) return 2.0;
    // The face, from whichever side the sphere comes.
    if (DN != 0.0) {
      // The face is touched when the centre is R from the plane on the side it came from. From 50
      // above, moving 100 down with radius 10, T = (50 - 10) / 100 = 0.4.
      const double Side = S0 > 0.0 ? 1.0 : -1.0;
      const double T = (S0 - Side * R) / -DN;
      // A centre that already starts within R of the plane cannot arrive at the face from outside,
      // so its first touch is left to the edges and corners.
      if (T >= 0.0 && T <= 1.0 && std::abs(S0) > R) {
        const FVector Q = S + D * T - N * (Side * R);
        if ((ClosestOnTriangle(Q, A, B, C) - Q).SizeSquared() < 1e-12) {
          Best = T;
          OutPoint = Q;
        }
      }
    }
  }
  const FVector* Corners[3] = {&A, &B, &C};
  for (int32 K = 0; K < 3; ++K) {
    FVector Q;
    // Edges and corners are tried even after a face touch, and the smallest time wins. Negative
    // times are touches behind the start.
    const double TE = SphereHitsEdge(S, D, *Corners[K], *Corners[(K + 1) % 3], R, Q);
    if (TE >= 0.0 && TE < Best) {
      Best = TE;
      OutPoint = Q;
    }
    const double TV = SphereHitsPoint(S, D, *Corners[K], R);
    if (TV >= 0.0 && TV < Best) {
      Best = TV;
      OutPoint = *Corners[K];
    }
  }
  return Best;
}

// Works for negative values too, as it measures to the nearest multiple on either side: 299.7 with
// a step of 100 is -0.3 from 300, so it is near for a margin of 0.5. Step must not be zero; both
// hit queries check TileSize first.
bool NearMultiple(double V, double Step, double Margin) {
  const double R = V - std::round(V / Step) * Step;
  return std::abs(R) < Margin;
}

}  // namespace

// Like SphereSweep, but fills in a whole hit result and so has to be sure of the touched point,
// not just that there is one. OutHit is written only when the answer is Overlapping.
EAnswer FTerrainSnapshot::SphereSweepHit(const FVector& Start, const FVector& End, double Radius,
                                         FHitResult& OutHit, bool bStartInsideHits) const {
  const FAabb Bounds{Start.ComponentMin(End) - FVector(Radius), Start.ComponentMax(End) + FVector(Radius)};
  if (!bValid || Heights.empty() || !bTerrainResponds || !(TileSize > 0.0) || !Region.Contains(Bounds) ||
      HasOtherCollider(Bounds)) {
    return EAnswer::Unknown;
  }
  // A start that touches the ground is the physics scene's to judge. One wholly under it is not:
  // the scene's triangles meet a sphere from either side, as these do.
  FVector Closest;
  const double Start0 = ClosestOnTerrain(Start, Radius + 0.25, Closest);
  if (Start0 < Radius + 0.25) {
    // Sunk well past the scene's penetration tolerance, with the centre clear above the ground
    // (so that the nearest ground point gives the contact's normal): the scene's initial overlap.
    double Ground = 0.0;
    // With a radius of 30, the nearest ground must be between 0.5 and 29.45 away and the centre at
    // least 0.5 above the surface; any other touching start is Unknown. The lower limit also keeps
    // the normal's division by Start0 well away from zero.
    if (!bStartInsideHits || !(Start0 < Radius - 0.55) || !(Start0 > 0.5) || !HeightAt(Start.X, Start.Y, Ground) ||
        Start.Z < Ground + 0.5) {
      return EAnswer::Unknown;
    }
    OutHit = FHitResult();
    OutHit.TraceStart = Start;
    OutHit.TraceEnd = End;
    OutHit.bBlockingHit = true;
    OutHit.bStartPenetrating = true;
    OutHit.Time = 0.f;
    OutHit.Distance = 0.f;
    OutHit.Location = OutHit.ImpactPoint = Start;
    OutHit.Normal = OutHit.ImpactNormal = (Start - Closest) / Start0;
    OutHit.Component = TerrainComponent;
    OutHit.HitObjectHandle = TerrainComponent.IsValid() ? TerrainComponent.Get()->GetOwner() : nullptr;
    return EAnswer::Overlapping;
  }
  const FVector D = End - Start;
  const double Length = D.Size();
  // Comes after the start test on purpose: a sweep of no length can still report a sunk start, but
  // has no path on which to find a later touch.
  if (!(Length > 0.0)) return EAnswer::Unknown;
  const int32 I0 = std::clamp(int32(std::floor((Bounds.Min.X - Origin.X) / Spacing)), 0, NumX - 1);
  const int32 I1 = std::clamp(int32(std::ceil((Bounds.Max.X - Origin.X) / Spacing)), 0, NumX - 1);
  const int32 J0 = std::clamp(int32(std::floor((Bounds.Min.Y - Origin.Y) / Spacing)), 0, NumY - 1);
  const int32 J1 = std::clamp(int32(std::ceil((Bounds.Max.Y - Origin.Y) / Spacing)), 0, NumY - 1);
  auto Vertex = [&](int32 I, int32 J) {
    return FVector(Origin.X + I * Spacing, Origin.Y + J * Spacing, Origin.Z + At(I, J));
  };
  double Best = 2.0, Second = 2.0;
  FVector BestPoint, SecondPoint;
  // Keeps the two earliest touches on the path. A tie goes to Second, so two triangles meeting the
  // sphere at once are both remembered for the ambiguity test below.
  auto Consider = [&](double T, const FVector& Q) {
    if (!(T >= 0.0 && T <= 1.0)) return;
    if (T < Best) {
      Second = Best;
      SecondPoint = BestPoint;
      Best = T;
      BestPoint = Q;
    } else if (T < Second) {
      Second = T;
      SecondPoint = Q;
    }
  };
  for (int32 J = J0; J < J1; ++J) {
    for (int32 I = I0; I < I1; ++I) {
      const FVector V00 = Vertex(I, J), V10 = Vertex(I + 1, J), V01 = Vertex(I, J + 1), V11 = Vertex(I + 1, J + 1);
      FVector Q;
      // Q is passed by reference and read only once Consider runs, so it already holds the point
      // that SphereHitsTriangle wrote.
      Consider(SphereHitsTriangle(Start, D, V00, V01, V10, Radius, Q), Q);
      Consider(SphereHitsTriangle(Start, D, V10, V01, V11, Radius, Q), Q);
    }
  }
  // Nothing met: only a clear path is certain.
  if (Best > 1.0) return IsSphereSweepClear(Start, End, Radius, 0.25) ? EAnswer::Clear : EAnswer::Unknown;
  // A touch near a tile's face, or two touches a hair apart in different tiles, is left to the
  // physics scene, whose answer may fall on either side.
  const double Margin = 0.5;
  auto NearFace = [&](const FVector& P) {
    return NearMultiple(P.X, TileSize, Margin) || NearMultiple(P.Y, TileSize, Margin) ||
           NearMultiple(P.Z, TileSize, Margin);
  };
  // Rounds down, not towards zero, so that tiles stay equally wide across the origin: -5 with a
  // tile size of 100 is in tile -1.
  auto TileOf = [&](const FVector& P) {
    return FVector(std::floor(P.X / TileSize), std::floor(P.Y / TileSize), std::floor(P.Z / TileSize));
  };
  if (NearFace(BestPoint)) return EAnswer::Unknown;
  // Two touches less than 0.1 units of travel apart could swap order in the scene. That matters
  // only if they are different points in different tiles; neighbouring triangles reporting the
  // same shared point pass.
  if ((Second - Best) * Length < 0.1 && FVector::Dist(BestPoint, SecondPoint) > 0.01 &&
      (NearFace(SecondPoint) || TileOf(SecondPoint) != TileOf(BestPoint))) {
    return EAnswer::Unknown;
  }
  OutHit = FHitResult();
  OutHit.TraceStart = Start;
  OutHit.TraceEnd = End;
  OutHit.bBlockingHit = true;
  OutHit.Time = float(Best);
  OutHit.Distance = float(Best * Length);
  OutHit.Location = Start + D * Best;
  OutHit.ImpactPoint = BestPoint;
  // The normal points from the ground to the sphere's centre, which also suits edges and corners,
  // where no face normal applies. With no distance between the two, straight up stands in.
  const FVector Away = OutHit.Location - BestPoint;
  OutHit.Normal = OutHit.ImpactNormal = Away.SizeSquared() > 0.0 ? Away / Away.Size() : FVector::UpVector;
  OutHit.Component = TerrainComponent;
  OutHit.HitObjectHandle = TerrainComponent.IsValid() ? TerrainComponent.Get()->GetOwner() : nullptr;
  return EAnswer::Overlapping;
}

namespace {

// Whether triangle ABC meets the axis-aligned box of centre C and half extent H (the separating
// axes of Akenine-Moller: the box's faces, the triangle's plane and the nine edge crosses).
bool TriangleMeetsBox(const FVector& Centre, const FVector& H, const FVector& A0, const FVector& B0,
                      const FVector& C0) {
  // OverlapBox passes half extents shrunk by Band, which go negative for a box thinner than 4
  // units. Such a box has no sure inner part, so nothing may count as meeting it.
  if (H.X < 0.0 || H.Y < 0.0 || H.Z < 0.0) return false;
  const FVector V[3] = {A0 - Centre, B0 - Centre, C0 - Centre};
  for (int32 Axis = 0; Axis < 3; ++Axis) {
    const double Lo = std::min({V[0][Axis], V[1][Axis], V[2][Axis]});
    const double Hi = std::max({V[0][Axis], V[1][Axis], V[2][Axis]});
    if (Lo > H[Axis] || Hi < -H[Axis]) return false;
  }
  const FVector E[3] = {V[1] - V[0], V[2] - V[1], V[0] - V[2]};
  const FVector N = FVector::CrossProduct(E[0], E[1]);
  // The reach of the box along the plane's normal. If the plane lies farther from the centre than
  // this, it separates the two.
  const double R = H.X * std::abs(N.X) + H.Y * std::abs(N.Y) + H.Z * std::abs(N.Z);
  if (std::abs(N | V[0]) > R) return false;
  for (int32 K = 0; K < 3; ++K) {
    for (int32 Axis = 0; Axis < 3; ++Axis) {
      FVector U = FVector::ZeroVector;
      U[Axis] = 1.0;
      // An edge parallel to the axis gives a zero vector: all projections and the reach are then
      // 0, and the strict comparisons find no separation, so the useless axis is passed over.
      const FVector L = FVector::CrossProduct(U, E[K]);
      const double P0 = L | V[0], P1 = L | V[1], P2 = L | V[2];
      const double Reach = H.X * std::abs(L.X) + H.Y * std::abs(L.Y) + H.Z * std::abs(L.Z);
      if (std::min({P0, P1, P2}) > Reach || std::max({P0, P1, P2}) < -Reach) return false;
    }
  }
  return true;
}

}  // namespace

// Neither bValid nor Region is tested here, so the caller must have made sure that the snapshot
// covers the box.
EAnswer FTerrainSnapshot::OverlapBox(const FAabb& Box) const {
  if (HasOtherCollider(Box)) return EAnswer::Unknown;
  float Low = 0.f, High = 0.f;
  if (!SampleRange(Box.Min.X - Band, Box.Max.X + Band, Box.Min.Y - Band, Box.Max.Y + Band, Low, High)) {
    return Heights.empty() ? EAnswer::Clear : EAnswer::Unknown;
  }
  // Wholly above the surface, or wholly under it (the surface is a sheet: a buried box meets
  // none of its triangles).
  if (Box.Min.Z > double(High) + Band || Box.Max.Z < double(Low) - Band) return EAnswer::Clear;
  if (!bTerrainResponds) return EAnswer::Unknown;
  // Every triangle of the cells under the footprint (grown by the band): one through the box
  // shrunk by the band surely overlaps it; none within the box grown by the band surely not.
  const FVector Centre = (Box.Min + Box.Max) * 0.5, Half = (Box.Max - Box.Min) * 0.5;
  // A box of half size 50 is tested as 48 and as 52. A triangle that meets the smaller one surely
  // overlaps, and one that misses the larger one surely does not.
  const FVector Inner = Half - FVector(Band), Outer = Half + FVector(Band);
  const int32 I0 = std::clamp(int32(std::floor((Box.Min.X - Band - Origin.X) / Spacing)), 0, NumX - 1);
  const int32 I1 = std::clamp(int32(std::ceil((Box.Max.X + Band - Origin.X) / Spacing)), 0, NumX - 1);
  const int32 J0 = std::clamp(int32(std::floor((Box.Min.Y - Band - Origin.Y) / Spacing)), 0, NumY - 1);
  const int32 J1 = std::clamp(int32(std::ceil((Box.Max.Y + Band - Origin.Y) / Spacing)), 0, NumY - 1);
  auto Vertex = [&](int32 I, int32 J) {
    return FVector(Origin.X + I * Spacing, Origin.Y + J * Spacing, Origin.Z + At(I, J));
  };
  bool bNear = false;
  for (int32 J = J0; J < J1; ++J) {
    for (int32 I = I0; I < I1; ++I) {
      const FVector V00 = Vertex(I, J), V10 = Vertex(I + 1, J), V01 = Vertex(I, J + 1), V11 = Vertex(I + 1, J + 1);
      for (const auto& [A, B, C] : {std::tie(V00, V01, V10), std::tie(V10, V01, V11)}) {
        if (!TriangleMeetsBox(Centre, Outer, A, B, C)) continue;
        if (TriangleMeetsBox(Centre, Inner, A, B, C)) return EAnswer::Overlapping;
        // A triangle between the two sizes settles nothing yet, because a later one may still
        // reach the inner box and make the answer firm.
        bNear = true;
      }
    }
  }
  return bNear ? EAnswer::Unknown : EAnswer::Clear;
}

// Finds the first terrain triangle a segment crosses and fills in a hit like the scene's. Any
// crossing that rounding could move or remove makes the answer Unknown, as does a hit point near a
// tile face.
EAnswer FTerrainSnapshot::LineTraceHit(const FVector& Start, const FVector& End, bool bStartInsideHits,
                                       FHitResult& OutHit) const {
  const FAabb Bounds{Start.ComponentMin(End), Start.ComponentMax(End)};
  if (!bValid || Heights.empty() || !bTerrainResponds || !(TileSize > 0.0) || !Region.Contains(Bounds) ||
      HasOtherCollider(Bounds)) {
    return EAnswer::Unknown;
  }
  const FVector D = End - Start;
  const double Length = D.Size();
  if (!(Length > 0.0)) return EAnswer::Unknown;
  // The whole segment over the terrain's samples.
  const double GX0 = (Bounds.Min.X - Origin.X) / Spacing, GX1 = (Bounds.Max.X - Origin.X) / Spacing;
  const double GY0 = (Bounds.Min.Y - Origin.Y) / Spacing, GY1 = (Bounds.Max.Y - Origin.Y) / Spacing;
  // A part of the segment beyond the samples could cross ground that was not copied, so the whole
  // of it has to lie over the grid.
  if (!(GX0 >= 0.0) || !(GY0 >= 0.0) || !(GX1 <= NumX - 1) || !(GY1 <= NumY - 1)) return EAnswer::Unknown;
  // Farther than the scene's single-precision error and its triangles' edge tolerance.
  constexpr double Margin = 0.05;
  auto NearFace = [&](const FVector& P) {
    return NearMultiple(P.X, TileSize, Margin) || NearMultiple(P.Y, TileSize, Margin) ||
           NearMultiple(P.Z, TileSize, Margin);
  };
  auto Fill = [&](float Time, const FVector& Point, const FVector& Normal, bool bInside) {
    OutHit = FHitResult();
    OutHit.TraceStart = Start;
    OutHit.TraceEnd = End;
    OutHit.bBlockingHit = true;
    OutHit.bStartPenetrating = bInside;
    OutHit.Time = Time;
    OutHit.Distance = float(double(Time) * Length);
    OutHit.Location = OutHit.ImpactPoint = Point;
    OutHit.Normal = OutHit.ImpactNormal = Normal;
    OutHit.Component = TerrainComponent;
    OutHit.HitObjectHandle = TerrainComponent.IsValid() ? TerrainComponent.Get()->GetOwner() : nullptr;
  };
  // The scene finds a start inside the terrain by the field's bilinear height, not its triangles.
  const double SX0 = (Start.X - Origin.X) / Spacing, SY0 = (Start.Y - Origin.Y) / Spacing;
  const int32 SI = std::min(int32(SX0), NumX - 2), SJ = std::min(int32(SY0), NumY - 2);
  const double FX = SX0 - SI, FY = SY0 - SJ;
  const double Bottom = At(SI, SJ) + (double(At(SI + 1, SJ)) - At(SI, SJ)) * FX;
  const double Top = At(SI, SJ + 1) + (double(At(SI + 1, SJ + 1)) - At(SI, SJ + 1)) * FX;
  // The two surfaces can differ widely inside a cell. With three corners at 0 and H11 at 100, the
  // middle is 25 by bilinear height but 0 on the triangles, so a start at 10 there counts as
  // inside although it is above both triangles.
  const double Ground = Origin.Z + (Bottom + (Top - Bottom) * FY);
  double Surface = 0.0;
  // A start within the margin of either surface could be judged inside or outside.
  if (!HeightAt(Start.X, Start.Y, Surface) || std::abs(Start.Z - Ground) < Margin || std::abs(Start.Z - Surface) < Margin) {
    return EAnswer::Unknown;
  }
  if (Start.Z < Ground) {
    if (!bStartInsideHits) return EAnswer::Unknown;
    // A start inside has no surface point to report, so the hit sits at the start with time 0 and
    // a normal facing back along the segment.
    Fill(0.f, Start, -D / Length, true);
    return EAnswer::Overlapping;
  }
  // These cells span the rectangle around the segment, so a diagonal trace also visits cells it
  // does not pass over; their crossings are thrown out by the edge distances below.
  const int32 I0 = std::min(int32(GX0), NumX - 2), I1 = std::min(int32(GX1), NumX - 2);
  const int32 J0 = std::min(int32(GY0), NumY - 2), J1 = std::min(int32(GY1), NumY - 2);
  // The first clean crossing, and the first one the scene could place otherwise (on or near a
  // triangle's edge, at an end of the segment, or met at a grazing angle).
  double Best = 2.0, FirstDoubtful = 2.0;
  FVector BestNormal = FVector::UpVector;
  for (int32 J = J0; J <= J1; ++J) {
    for (int32 I = I0; I <= I1; ++I) {
      const double H00 = At(I, J), H10 = At(I + 1, J), H01 = At(I, J + 1), H11 = At(I + 1, J + 1);
      for (const bool bUpper : {false, true}) {
        // The triangle's plane as a height over the cell: z = Base + SX * u + SY * v.
        const double SX = bUpper ? H11 - H01 : H10 - H00;
        const double SY = bUpper ? H11 - H10 : H01 - H00;
        // For the upper triangle this extends its plane back to the cell's first corner. With H10
        // = 10, H01 = 20 and H11 = 40, the slopes are 20 and 30 and Base is -10, which gives 10 at
        // (1, 0) and 20 at (0, 1) again.
        const double Base = bUpper ? H11 - SX - SY : H00;
        auto Above = [&](const FVector& P) {
          const double U = (P.X - Origin.X) / Spacing - I, V = (P.Y - Origin.Y) / Spacing - J;
          return P.Z - Origin.Z - (Base + SX * U + SY * V);
        };
        const double F0 = Above(Start), F1 = Above(End);
        // Skips a segment that stays on one side of the plane. An end exactly on it can still
        // pass, and is then sorted as doubtful because it lies within the margin of that end.
        if ((F0 > 0.0) == (F1 > 0.0) || F0 == F1) continue;
        // Height above the plane changes evenly along the segment: from 30 to -10 it reaches zero
        // at 30 / 40 = 0.75.
        const double T = F0 / (F0 - F1);
        const FVector P = Start + D * T;
        const double U = (P.X - Origin.X) / Spacing - I, V = (P.Y - Origin.Y) / Spacing - J;
        // Distances (in units) to the triangle's three edges; negative outside.
        const double E1 = (bUpper ? 1.0 - U : U) * Spacing, E2 = (bUpper ? 1.0 - V : V) * Spacing;
        // The third edge is the cell's diagonal, and 0.7071, one over the square root of two,
        // turns the sum of U and V into a perpendicular distance.
        const double E3 = (bUpper ? U + V - 1.0 : 1.0 - U - V) * Spacing * 0.70710678118654752;
        const double Inside = std::min({E1, E2, E3});
        // Crossings up to the margin outside stay in as doubtful, because the scene might count
        // them as hits on this triangle.
        if (Inside < -Margin) continue;
        const bool bClean = Inside > Margin && T * Length > Margin && (1.0 - T) * Length > Margin &&
                            std::abs(F0 - F1) > 0.1 * Length;
        if (!bClean) {
          FirstDoubtful = std::min(FirstDoubtful, T);
        } else if (T < Best) {
          Best = T;
          FVector Up(-SX / Spacing, -SY / Spacing, 1.0);
          Up /= Up.Size();
          // The normal faces the side the segment came from, so a trace that meets the surface
          // from below gets a downward one.
          BestNormal = F0 > 0.0 ? Up : -Up;
        }
      }
    }
  }
  if (Best > 1.0 && FirstDoubtful > 1.0) {
    // Finding no crossing is not enough for Clear: the segment must also keep 0.25 units away from
    // the terrain and have no other collider near.
    return IsSphereSweepClear(Start, End, 0.0, 0.25) ? EAnswer::Clear : EAnswer::Unknown;
  }
  // A doubtful crossing matters only if it comes before the clean one or within the margin after
  // it, since the scene could then report it first. One well behind changes nothing.
  if (Best > 1.0 || FirstDoubtful * Length <= Best * Length + Margin) return EAnswer::Unknown;
  // The time is rounded to single precision first and the point is computed from it, so the two
  // agree in the hit, and the tile face test sees the very point that is reported.
  const float Time = float(Best);
  const FVector Point = Start + D * double(Time);
  if (NearFace(Point)) return EAnswer::Unknown;
  Fill(Time, Point, BestNormal, false);
  return EAnswer::Overlapping;
}

}  // namespace RuzavTerrain
