#pragma once
// The terrain around one grid tile read straight from its height field: most collision queries
// of the analysis ask "is anything here?" or "does the capsule get from here to there?" of
// open terrain, and a lookup in the height samples answers them without the physics scene.
// Only answers that are certain are given; everything near a threshold, near a collider that
// is not terrain, or outside the gathered region still goes to the physics scene, so the grid
// stays what the physics-traced analysis makes of it. The physics-traced path stays the
// reference behind a process-wide switch.

#include <functional>
#include <optional>

#include "Core/CoreMinimal.h"
#include "Object/WeakObjectPtr.h"
#include "Physics/CollisionTypes.h"

class UWorld;
class UPrimitiveComponent;

namespace RuzavTerrain {

// True: every navigation query goes to the physics scene (the reference the shortcuts are
// checked against). Process-wide; read at the start of each job and each path query.
void SetPhysicsReference(bool bReference);
bool UsesPhysicsReference();

struct FAabb {
  FVector Min = FVector::ZeroVector;
  FVector Max = FVector::ZeroVector;
  bool Intersects(const FAabb& O) const {
    return Min.X <= O.Max.X && Max.X >= O.Min.X && Min.Y <= O.Max.Y && Max.Y >= O.Min.Y && Min.Z <= O.Max.Z &&
           Max.Z >= O.Min.Z;
  }
  bool Contains(const FAabb& O) const {
    return O.Min.X >= Min.X && O.Max.X <= Max.X && O.Min.Y >= Min.Y && O.Max.Y <= Max.Y && O.Min.Z >= Min.Z &&
           O.Max.Z <= Max.Z;
  }
};

enum class EAnswer : uint8 { Unknown, Clear, Overlapping };

// The height samples and other colliders of a region, copied once per job, so that the
// answers never read the components while the game thread may change them.
class FTerrainSnapshot {
 public:
  // Gathers with the given collision profile; the snapshot answers only queries of that
  // profile. False (and empty) when the world or the profile is unusable.
  bool Build(const UWorld* World, FName CollisionProfile, const FAabb& Region);
  // The same for queries by channel (the funnel's sweeps); Answers then refuses every profile.
  bool BuildForChannel(const UWorld* World, ECollisionChannel Channel, const FAabb& Region);
  // Built from samples directly (tests): heights row by row, X along the first index.
  void BuildFromSamples(const FAabb& Region, const FVector& Origin, double Spacing, int32 NumX, int32 NumY,
                        TArray<float> Heights, TArray<FAabb> Colliders);

  bool IsValid() const { return bValid; }
  bool Answers(FName CollisionProfile, const FAabb& Bounds) const;
  // Whether any gathered collider other than the terrain reaches Bounds.
  bool HasOtherCollider(const FAabb& Bounds) const;
  // The range of the terrain's samples around the footprint (a superset of the surface's
  // heights there); false where no terrain lies under the footprint.
  bool SampleRange(double X0, double X1, double Y0, double Y1, float& OutLow, float& OutHigh) const;
  // The surface height at a point (the field's triangles); false off the terrain.
  bool HeightAt(double X, double Y, double& OutHeight) const;
  // The steepest slope (degrees) of the triangles of every cell the footprint touches; unset
  // when part of it lies off the terrain.
  std::optional<double> SteepestSlopeIn(double X0, double X1, double Y0, double Y1) const;
  // The up-facing normal of the triangle under a point.
  bool NormalAt(double X, double Y, FVector& OutNormal) const;

  // Nothing of Bounds can touch the terrain or another collider: a sweep or overlap within it
  // finds nothing.
  bool IsClearAbove(const FAabb& Bounds) const;
  // A sphere swept from Start to End meets nothing: no other collider is near and every
  // terrain triangle stays farther than the radius and the clearance from its path (exact
  // distances; the clearance stays above the physics scene's contact tolerance).
  bool IsSphereSweepClear(const FVector& Start, const FVector& End, double Radius, double Clearance) const;
  // Whether a sphere sweep meets the terrain: Clear as above; Overlapping when it starts sunk
  // into the ground or touches it well before its end (the physics scene reports a hit); Unknown
  // when it starts touching, touches at its very end, or only grazes.
  EAnswer SphereSweep(const FVector& Start, const FVector& End, double Radius, double Clearance) const;
  // The time in [0, 1] of a sphere's first touch of the terrain's triangles; above 1 for none.
  double FirstTouch(const FVector& Start, const FVector& End, double Radius) const;
  // The first touch of a sphere swept over the terrain, as the physics scene reports it (time,
  // place, touched point, normal): Overlapping with OutHit filled, Clear when it meets nothing,
  // Unknown wherever the answer could fall either way (a start on the ground, two touches
  // almost at once in different tiles, a touched point near a face of a tile; no tile size
  // set). Of two touches almost at once in one tile either may be reported, as by the scene.
  // With bStartInsideHits a start sunk well into the ground is the scene's initial overlap: a
  // hit at the start, its normal pointing from the nearest ground point to the centre.
  EAnswer SphereSweepHit(const FVector& Start, const FVector& End, double Radius, FHitResult& OutHit,
                         bool bStartInsideHits = false) const;
  // A line trace over the terrain, as the physics scene reports it (the first crossing of the
  // surface, its normal facing the start; with bStartInsideHits a start under the surface is a
  // hit at the start facing back along the ray): Overlapping with OutHit filled, Clear when the
  // segment stays off the surface, Unknown where the scene's answer could fall either way (a
  // crossing near a triangle's edge or a tile's face, an end on the surface; no tile size set).
  EAnswer LineTraceHit(const FVector& Start, const FVector& End, bool bStartInsideHits, FHitResult& OutHit) const;
  // The tile edge of the grid the answers are for: hits near a tile's faces are not answered.
  void SetTileSize(double InTileSize) { TileSize = InTileSize; }
  // The distance from a point to the terrain's triangles, at most Within.
  double DistanceToTerrain(const FVector& Point, double Within) const;
  // The same, with the nearest point of the triangles (left as is when none is within reach).
  double ClosestOnTerrain(const FVector& Point, double Within, FVector& OutClosest) const;
  // A box (axis-aligned) against the terrain: Clear (no triangle comes within the band of it),
  // Overlapping (a triangle passes through it more than the band inside) or Unknown.
  EAnswer OverlapBox(const FAabb& Box) const;

  FName GetProfile() const { return Profile; }
  double GetSpacing() const { return Spacing; }
  UPrimitiveComponent* GetTerrainComponent() const { return TerrainComponent.Get(); }
  int64 GetNumSamples() const { return int64(Heights.size()); }

 private:
  bool bValid = false;
  FName Profile;
  FAabb Region;
  FVector Origin = FVector::ZeroVector;  // the first sample's place (its Z the heights' base)
  double Spacing = 100.0;
  double TileSize = 0.0;
  int32 NumX = 0;
  int32 NumY = 0;
  TArray<float> Heights;
  TArray<FAabb> Colliders;
  TWeakObjectPtr<UPrimitiveComponent> TerrainComponent;
  // The terrain answers this profile's queries (it was met by the gathering overlap).
  bool bTerrainResponds = false;

  using FOverlapFunction = std::function<void(TArray<FOverlapResult>&, const FVector&, const FCollisionShape&,
                                              const FCollisionQueryParams&)>;
  using FTraceFunction =
      std::function<void(TArray<FHitResult>&, const FVector&, const FVector&, const FCollisionQueryParams&)>;
  bool Gather(const UWorld* World, const FAabb& Region, const FOverlapFunction& Overlap, const FTraceFunction& Trace);
  float At(int32 X, int32 Y) const { return Heights[size_t(Y) * size_t(NumX) + size_t(X)]; }
};

// The snapshot the calling thread's navigation queries consult, for the length of a scope.
class FScope {
 public:
  explicit FScope(const FTerrainSnapshot* Snapshot);
  ~FScope();
  FScope(const FScope&) = delete;
  FScope& operator=(const FScope&) = delete;

 private:
  const FTerrainSnapshot* Previous;
};
const FTerrainSnapshot* Current();

// How often the shortcuts answered and how often the physics scene did (process-wide; the
// benchmarks report the shares).
struct FStats {
  int64 Answered = 0;
  int64 Physics = 0;
  int64 WalksAnswered = 0;
  int64 WalksPhysics = 0;
};
FStats GetStats();
void ResetStats();
void CountAnswered(bool bAnswered);
void CountWalk(bool bAnswered);

}  // namespace RuzavTerrain
