#pragma once
// The vocabulary of the Ruzav navigation grid: tile coordinates and their hashes, the 26
// neighbour directions and 27 grid-tile anchors, the per-tile records, and the conversions
// between world positions, tiles and grid tiles.

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "Core/CoreMinimal.h"
#include "Object/Class.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

// An integer cell: a tile, a grid tile, an octree cell or an offset between tiles.
struct FKestruneTile {
  QD_STRUCT(FKestruneTile)
  FKestruneTile() = default;
  FKestruneTile(int32 InX, int32 InY, int32 InZ) : X(InX), Y(InY), Z(InZ) {}
  int32 X = 0;
  int32 Y = 0;
  int32 Z = 0;
  bool operator==(const FKestruneTile&) const = default;
  FKestruneTile operator+(const FKestruneTile& O) const { return {X + O.X, Y + O.Y, Z + O.Z}; }
  FKestruneTile operator-(const FKestruneTile& O) const { return {X - O.X, Y - O.Y, Z - O.Z}; }
};
uint32 GetTypeHash(const FKestruneTile& Tile);

enum class ETileDirection : uint8 {
  Left, Right, Backward, Forward, Down, Up, UpLeft, UpRight, DownLeft, DownRight, ForwardLeft, ForwardRight,
  ForwardDown, ForwardUp, BackwardLeft, BackwardRight, BackwardDown, BackwardUp, ForwardUpLeft, ForwardUpRight,
  ForwardDownLeft, ForwardDownRight, BackwardUpLeft, BackwardUpRight, BackwardDownLeft, BackwardDownRight,
};
QD_DECLARE_ENUM(ETileDirection)
inline constexpr int32 NumTileDirections = 26;

enum class ETileAnchor : uint8 {
  TopFrontLeft, TopFrontRight, TopBackLeft, TopBackRight, BottomFrontLeft, BottomFrontRight, BottomBackLeft,
  BottomBackRight, MidTopFront, MidTopBack, MidTopLeft, MidTopRight, MidBottomFront, MidBottomBack, MidBottomLeft,
  MidBottomRight, MidFrontLeft, MidFrontRight, MidBackLeft, MidBackRight, CenterTop, CenterBottom, CenterFront,
  CenterBack, CenterLeft, CenterRight, Center,
};
QD_DECLARE_ENUM(ETileAnchor)

enum class ETileSurfaceType : uint8 {
  Unknown, Walkable, Crouchable, Climbable, Hangable, Swimmable, Slideable, Jumpable, NonNavigable, Doorway,
  Teleportable, Droppable, Obstacle,
};
QD_DECLARE_ENUM(ETileSurfaceType)
enum class EPathConnectionType : uint8 { None, Walkable, Slope, Climbable, Air };
QD_DECLARE_ENUM(EPathConnectionType)
enum class EImpactPointType : uint8 {
  NotSet, NoImpactPoint, FoundImpactPoint, FoundImpactPointWrongTile, FoundImpactPointOppositeNormal, IsOverlapping,
  IsOverlappingOutsideGrid,
};
QD_DECLARE_ENUM(EImpactPointType)
enum class EImpactPointComplexityType : uint8 { NoData, Overlap, NoOverlap, CorrectedOverlap };
QD_DECLARE_ENUM(EImpactPointComplexityType)
enum class EPathPlanRequestResult : uint8 {
  Success_PathFound, Success_AlreadyAtGoal, Failed_InvalidGridTilePart, Failed_Invalid, Failed_NoValidPath,
  Failed_NoPathTiles, Failed_StuckOnTileWithoutConnections,
};
QD_DECLARE_ENUM(EPathPlanRequestResult)

// A cube of Size tiles per edge; Tile counts in units of that edge.
struct FKestruneOctreeTile {
  QD_STRUCT(FKestruneOctreeTile)
  FKestruneTile Tile;
  int32 TileSize = 0;
  int32 Size = 0;
  bool operator==(const FKestruneOctreeTile&) const = default;
};
uint32 GetTypeHash(const FKestruneOctreeTile& Tile);

struct FKestruneOctreeGrid {
  QD_STRUCT(FKestruneOctreeGrid)
  FKestruneOctreeTile OctreeTile;
  int32 Depth = 0;
  // How many colliding objects the node's overlap query found; 0 is free (or never tested).
  int32 Overlaps = 0;
  bool operator==(const FKestruneOctreeGrid& O) const { return OctreeTile == O.OctreeTile && Depth == O.Depth; }
};
uint32 GetTypeHash(const FKestruneOctreeGrid& Grid);

struct FKestrunePathConnection {
  QD_STRUCT(FKestrunePathConnection)
  FVector FromPoint = FVector::ZeroVector;
  FVector ConnectingPoint = FVector::ZeroVector;
  FVector ConnectionNormal = FVector::ZeroVector;
  FVector NormalizedDirection = FVector::ZeroVector;
  float ConnectionDistance = 0.f;
  float ConnectionCost = 0.f;
  EPathConnectionType PathConnection = EPathConnectionType::None;
};

struct FKestrunePathTileData {
  QD_STRUCT(FKestrunePathTileData)
  FKestruneTile Tile;
  int32 TileSize = -1;
  TMap<FKestruneTile, TArray<FKestrunePathConnection>> Connections;
  TSet<FKestruneOctreeTile> ConnectedAirTiles;
  int32 IslandId = -1;
  float CostToEnter = 0.f;
  float NeighborCost = 0.f;
  int32 NumberOfDirections = 0;
  bool IsBorderTile = false;
  bool IsClimbable = false;
  TArray<FVector> ImpactPointLocations;
  TArray<FVector> ImpactPointNormals;
  TArray<ETileSurfaceType> SurfaceTypes;
};

struct FKestruneTileData {
  QD_STRUCT(FKestruneTileData)
  TArray<FKestruneTile> TraceFromTiles;
  TArray<FKestruneTile> TraceToTiles;
  TArray<FKestruneTile> TraceHitTiles;
  TArray<FVector> ImpactPoints;
  TArray<FVector> ImpactNormals;
  TArray<EImpactPointType> ImpactPointTypes;
  TArray<ETileSurfaceType> SurfaceTypes;
  TArray<FVector> TracedFromPoints;
  TArray<EImpactPointComplexityType> ImpactPointComplexityType;
};

struct FKestruneAirConnection {
  QD_STRUCT(FKestruneAirConnection)
  FVector FromPoint = FVector::ZeroVector;
  FVector ConnectingPoint = FVector::ZeroVector;
  float ConnectionDistance = 0.f;
  EPathConnectionType PathConnection = EPathConnectionType::None;
};

struct FKestruneAirTileData {
  QD_STRUCT(FKestruneAirTileData)
  // For each touching air tile, the connections to it.
  TMap<FKestruneOctreeTile, TArray<FKestruneAirConnection>> AirConnections;
  // Surface tiles this air tile overlaps from at or above their centre height.
  TSet<FKestruneTile> OverlappingSurfaceTiles;
  FKestruneOctreeTile OctreeTile;
  // The flow entry: where to fly from here towards the part's surface.
  FVector FlowDirection = FVector::ZeroVector;
  FVector FlowTargetLocation = FVector::ZeroVector;
  std::optional<FKestruneTile> FlowTargetTile;
  FKestruneOctreeTile FlowNextTile;
  float FlowCost = 3.4028235e38f;
};

struct FKestruneBorderTile {
  QD_STRUCT(FKestruneBorderTile)
  int32 IslandId = -1;
  TArray<FKestruneTile> ConnectedOuterBorderTiles;
};

struct FKestruneBorderAirTile {
  QD_STRUCT(FKestruneBorderAirTile)
  TArray<FKestruneOctreeTile> ConnectedOuterBorderTiles;
};

struct FKestruneGridNode {
  QD_STRUCT(FKestruneGridNode)
  FKestruneTile Tile;
  float GCost = 0.f;
  float HCost = 0.f;
};

using FPathTileMap = TMap<FKestruneTile, FKestrunePathTileData>;
using FAirTileMap = TMap<FKestruneOctreeTile, FKestruneAirTileData>;
using FBorderTileMap = TMap<FKestruneTile, FKestruneBorderTile>;

struct FKestruneGridTilePart;

// A weak reference to a part, keyed by the part's address. Holding the weak reference keeps the
// part's block allocated, so the address is never reused while the key exists.
struct FWeakPartRef {
  FWeakPartRef() = default;
  FWeakPartRef(const std::shared_ptr<FKestruneGridTilePart>& InPart) : Part(InPart), Address(InPart.get()) {}
  std::shared_ptr<FKestruneGridTilePart> Pin() const { return Part.lock(); }
  bool operator==(const FWeakPartRef& O) const { return Address == O.Address; }
  std::weak_ptr<FKestruneGridTilePart> Part;
  const FKestruneGridTilePart* Address = nullptr;
};
inline uint32 GetTypeHash(const FWeakPartRef& Ref) { return GetTypeHash(Ref.Address); }

using FPartWalkLinks = TMap<FWeakPartRef, TArray<FKestruneTile>>;
using FPartAirLinks = TMap<FWeakPartRef, TArray<FKestruneOctreeTile>>;

// One island of a grid tile with its own copy of the island's records. Shared between threads:
// readers and the grid task hold the lock while they read or change the maps (removal edits
// PathTileMap in place, the grid task the working links and flow entries).
struct FKestruneGridTilePart : std::enable_shared_from_this<FKestruneGridTilePart> {
  FKestruneGridTilePart() = default;
  FKestruneGridTilePart(const FKestruneTile& InGridTile, int32 InTileSize, int32 InIslandId)
      : GridTile(InGridTile), TileSize(InTileSize), IslandId(InIslandId) {}
  // Copies everything but the self reference, the published links, the lock and the
  // invalidated flag, which start afresh.
  FKestruneGridTilePart(const FKestruneGridTilePart& Other);
  // The same, taking the records over from a part nobody else holds yet.
  FKestruneGridTilePart(FKestruneGridTilePart&& Other);
  FKestruneGridTilePart& operator=(const FKestruneGridTilePart&) = delete;

  // The island number of the air part of a grid tile without surface.
  static constexpr int32 AirPartIslandId = -417;

  FKestruneTile GridTile;
  int32 TileSize = 0;
  int32 IslandId = -1;
  // The world island, written by the grid task.
  std::atomic<int32> WorldIslandId = -1;
  FPathTileMap PathTileMap;
  // The connected air group reached from the part.
  FAirTileMap AirTileMap;
  // The air tiles the part's surface tiles are linked to.
  FAirTileMap LinkedAirTileMap;
  TArray<FKestruneTile> OpenAreaTiles;
  FBorderTileMap BorderTileMap;
  // For each neighbouring grid tile across a face, the part's border tiles on that face.
  TMap<FKestruneTile, TArray<FKestruneTile>> BorderFaceTiles;
  // For each neighbouring part, the tiles of that part this one walks into.
  FPartWalkLinks WalkLinks;
  FPartWalkLinks PublishedWalkLinks;
  // For each border air tile, the touching air tiles of neighbouring parts.
  TMap<FKestruneOctreeTile, FKestruneBorderAirTile> AirOverlaps;
  // For each neighbouring grid tile, the part's air tiles that touch it.
  TMap<FKestruneTile, TArray<FKestruneOctreeTile>> BorderAirTiles;
  // For each neighbouring part, this part's border air tiles facing it.
  FPartAirLinks AirLinks;
  FPartAirLinks PublishedAirLinks;
  FKestruneTile RepresentativeTile;
  mutable std::mutex Lock;
  // Set once the owning grid replaced its parts; the grid task skips such parts.
  std::atomic<bool> bInvalidated = false;

  // The part's tile nearest the position (ties keep the first in map order).
  std::optional<FKestruneTile> GetClosestValidTile(const FVector& WorldPosition) const;
  // Takes the tile out under the part's lock: its record, the neighbours' connections to it
  // that its record lists, its border record and its working walk links.
  void RemoveTileFromPart(const FKestruneTile& Tile);
  bool HasTile(const FKestruneTile& Tile) const;
};

struct FTilePartRef {
  QD_STRUCT(FTilePartRef)
  FKestruneTile Tile;
  std::shared_ptr<FKestruneGridTilePart> Part;
  bool operator==(const FTilePartRef& O) const { return Tile == O.Tile && Part == O.Part; }
};
uint32 GetTypeHash(const FTilePartRef& Ref);

// Offsets and lookups of the direction and anchor tables.
namespace RuzavGrid {
FKestruneTile GetDirectionOffset(ETileDirection Direction);
// Every component -1, 0 or +1 times half the grid-tile edge; values past the table are Center.
FVector GetAnchorOffsetSign(ETileAnchor Anchor);
// floor(v + 0.5), saturated to 32 bits; NaN gives 0.
int32 RoundToInt(double Value);
// Integer division rounding toward minus infinity, saturated to 32 bits; 0 for a zero divisor.
int32 FloorDiv(int64 N, int64 E);
// The 26 neighbour offsets in the grid build's order (Forward, ForwardRight, ForwardLeft, ...,
// DownLeft): it decides the order of connection keys and of neighbouring grid tiles.
const std::array<FKestruneTile, 26>& GetNeighborOffsets();
// The 18 face and edge neighbours (no corners), in the connectivity passes' order.
const std::array<FKestruneTile, 18>& GetFaceAndEdgeNeighborOffsets();
// The six faces: Forward, Backward, Left, Right, Up, Down.
const std::array<FKestruneTile, 6>& GetFaceOffsets();
}  // namespace RuzavGrid

class UTileFunctionLibrary : public UObject {
  QD_CLASS(UTileFunctionLibrary, UObject)
  static FKestruneTile GetGridTileByWorld(const FVector& WorldPosition, int32 GridSize, int32 TileSize);
  static FKestruneTile GetTileByWorld(const FVector& WorldPosition, int32 TileSize);
  static FVector GetWorldByGridTile(const FKestruneTile& InTile, int32 GridSize, int32 TileSize, bool FromCenterPivot);
  static FVector GetWorldByTile(const FKestruneTile& InTile, int32 TileSize, bool FromCenterPivot);
  static FKestruneTile GetGridTileByTile(const FKestruneTile& Tile, int32 GridSize, int32 TileSize);
  static bool IsTileInsideGridTile(const FKestruneTile& InTile, const FVector& GridWorldPosition, int32 GridSize,
                                   int32 TileSize);
  static FVector GetTileExtent(int32 TileSize);
  static FVector GetGridTileExtent(int32 GridSize, int32 TileSize);
  static FVector GetRoundedVector(const FVector& WorldPosition);
  static FVector GetWorldByTileAnchor(const FVector& WorldPosition, ETileAnchor TileAnchor, int32 TileSize,
                                      int32 GridSize);
  // The unit neighbour an offset points to once divided by its components' common divisor;
  // Forward for any other offset.
  static ETileDirection GetTileDirection(const FKestruneTile& Offset);
};
