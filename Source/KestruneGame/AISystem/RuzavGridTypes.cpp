/*
 * Registers the navigation structs and enums for reflection, hashes them, and holds the arithmetic
 * between world positions, tiles and grid tiles. World-to-tile conversions go through
 * GetGridTileByWorld, in which a plain tile is a grid of size 1, so they share one rule for
 * rounding and negative coordinates. Direction and anchor tables are indexed by enum value, which
 * ties them to the order of the registered names. The part methods lock the part, as worker and
 * game threads both use it.
 */
#include "KestruneGame/AISystem/RuzavGridTypes.h"

#include <array>
#include <cmath>
#include <limits>
#include <numeric>

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FKestruneTile, KestruneGame) {
  QD_PROPERTY(R, X, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, Y, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, Z, CPF_Edit | CPF_BlueprintVisible);
}
QD_IMPLEMENT_STRUCT(FKestruneOctreeTile, KestruneGame) {
  QD_PROPERTY(R, Tile, CPF_Edit);
  QD_PROPERTY(R, TileSize, CPF_Edit);
  QD_PROPERTY(R, Size, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FKestruneOctreeGrid, KestruneGame) {
  QD_PROPERTY(R, OctreeTile, CPF_Edit);
  QD_PROPERTY(R, Depth, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FKestrunePathConnection, KestruneGame) {
  QD_PROPERTY(R, FromPoint, CPF_Edit);
  QD_PROPERTY(R, ConnectingPoint, CPF_Edit);
  QD_PROPERTY(R, ConnectionNormal, CPF_Edit);
  QD_PROPERTY(R, NormalizedDirection, CPF_Edit);
  QD_PROPERTY(R, ConnectionDistance, CPF_Edit);
  QD_PROPERTY(R, ConnectionCost, CPF_Edit);
  QD_PROPERTY(R, PathConnection, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FKestrunePathTileData, KestruneGame) {
  QD_PROPERTY(R, Tile, CPF_Edit);
  QD_PROPERTY(R, TileSize, CPF_Edit);
  QD_PROPERTY(R, IslandId, CPF_Edit);
  QD_PROPERTY(R, CostToEnter, CPF_Edit);
  QD_PROPERTY(R, NeighborCost, CPF_Edit);
  QD_PROPERTY(R, NumberOfDirections, CPF_Edit);
  QD_PROPERTY(R, IsBorderTile, CPF_Edit);
  QD_PROPERTY(R, IsClimbable, CPF_Edit);
  QD_PROPERTY(R, ImpactPointLocations, CPF_Edit);
  QD_PROPERTY(R, ImpactPointNormals, CPF_Edit);
  QD_PROPERTY(R, SurfaceTypes, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FKestruneTileData, KestruneGame) {
  QD_PROPERTY(R, TraceFromTiles, CPF_Edit);
  QD_PROPERTY(R, TraceToTiles, CPF_Edit);
  QD_PROPERTY(R, TraceHitTiles, CPF_Edit);
  QD_PROPERTY(R, ImpactPoints, CPF_Edit);
  QD_PROPERTY(R, ImpactNormals, CPF_Edit);
  QD_PROPERTY(R, ImpactPointTypes, CPF_Edit);
  QD_PROPERTY(R, SurfaceTypes, CPF_Edit);
  QD_PROPERTY(R, TracedFromPoints, CPF_Edit);
  QD_PROPERTY(R, ImpactPointComplexityType, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FKestruneAirConnection, KestruneGame) {
  QD_PROPERTY(R, FromPoint, CPF_Edit);
  QD_PROPERTY(R, ConnectingPoint, CPF_Edit);
  QD_PROPERTY(R, ConnectionDistance, CPF_Edit);
  QD_PROPERTY(R, PathConnection, CPF_Edit);
}
// Registers only the tile itself; the flow values and air connections are not exposed here.
QD_IMPLEMENT_STRUCT(FKestruneAirTileData, KestruneGame) { QD_PROPERTY(R, OctreeTile, CPF_Edit); }
QD_IMPLEMENT_STRUCT(FKestruneBorderTile, KestruneGame) {
  QD_PROPERTY(R, IslandId, CPF_Edit);
  QD_PROPERTY(R, ConnectedOuterBorderTiles, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FKestruneBorderAirTile, KestruneGame) { QD_PROPERTY(R, ConnectedOuterBorderTiles, CPF_Edit); }
QD_IMPLEMENT_STRUCT(FKestruneGridNode, KestruneGame) {
  QD_PROPERTY(R, Tile, CPF_Edit);
  QD_PROPERTY(R, GCost, CPF_Edit);
  QD_PROPERTY(R, HCost, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FTilePartRef, KestruneGame) {}
QD_IMPLEMENT_CLASS(UTileFunctionLibrary, KestruneGame) {}

// A name's position is its enum value and also its row in DirectionOffsets: ForwardUpLeft is 18,
// and row 18 is {1, -1, 1}. Reordering one list means reordering the other.
QD_IMPLEMENT_ENUM(ETileDirection, KestruneGame) {
  static constexpr const char* Names[] = {
      "Left", "Right", "Backward", "Forward", "Down", "Up", "UpLeft", "UpRight", "DownLeft", "DownRight",
      "ForwardLeft", "ForwardRight", "ForwardDown", "ForwardUp", "BackwardLeft", "BackwardRight", "BackwardDown",
      "BackwardUp", "ForwardUpLeft", "ForwardUpRight", "ForwardDownLeft", "ForwardDownRight", "BackwardUpLeft",
      "BackwardUpRight", "BackwardDownLeft", "BackwardDownRight"};
  for (int32 I = 0; I < NumTileDirections; ++I) E.Value(Names[I], I);
}
// Positions match the rows of AnchorSigns, from TopFrontLeft at 0 to Center at 26.
QD_IMPLEMENT_ENUM(ETileAnchor, KestruneGame) {
  static constexpr const char* Names[] = {
      "TopFrontLeft", "TopFrontRight", "TopBackLeft", "TopBackRight", "BottomFrontLeft", "BottomFrontRight",
      "BottomBackLeft", "BottomBackRight", "MidTopFront", "MidTopBack", "MidTopLeft", "MidTopRight",
      "MidBottomFront", "MidBottomBack", "MidBottomLeft", "MidBottomRight", "MidFrontLeft", "MidFrontRight",
      "MidBackLeft", "MidBackRight", "CenterTop", "CenterBottom", "CenterFront", "CenterBack", "CenterLeft",
      "CenterRight", "Center"};
  for (int32 I = 0; I < 27; ++I) E.Value(Names[I], I);
}
QD_IMPLEMENT_ENUM(ETileSurfaceType, KestruneGame) {
  static constexpr const char* Names[] = {"Unknown",      "Walkable",  "Crouchable", "Climbable", "Hangable",
                                          "Swimmable",    "Slideable", "Jumpable",   "NonNavigable", "Doorway",
                                          "Teleportable", "Droppable", "Obstacle"};
  // The bound is written out and must equal the number of names; a larger one would read past the
  // array. The enums below follow the same pattern.
  for (int32 I = 0; I < 13; ++I) E.Value(Names[I], I);
}
QD_IMPLEMENT_ENUM(EPathConnectionType, KestruneGame) {
  static constexpr const char* Names[] = {"None", "Walkable", "Slope", "Climbable", "Air"};
  for (int32 I = 0; I < 5; ++I) E.Value(Names[I], I);
}
QD_IMPLEMENT_ENUM(EImpactPointType, KestruneGame) {
  static constexpr const char* Names[] = {"NotSet",
                                          "NoImpactPoint",
                                          "FoundImpactPoint",
                                          "FoundImpactPointWrongTile",
                                          "FoundImpactPointOppositeNormal",
                                          "IsOverlapping",
                                          "IsOverlappingOutsideGrid"};
  for (int32 I = 0; I < 7; ++I) E.Value(Names[I], I);
}
QD_IMPLEMENT_ENUM(EImpactPointComplexityType, KestruneGame) {
  static constexpr const char* Names[] = {"NoData", "Overlap", "NoOverlap", "CorrectedOverlap"};
  for (int32 I = 0; I < 4; ++I) E.Value(Names[I], I);
}
QD_IMPLEMENT_ENUM(EPathPlanRequestResult, KestruneGame) {
  static constexpr const char* Names[] = {"Success_PathFound",          "Success_AlreadyAtGoal",
                                          "Failed_InvalidGridTilePart", "Failed_Invalid",
                                          "Failed_NoValidPath",         "Failed_NoPathTiles",
                                          "Failed_StuckOnTileWithoutConnections"};
  for (int32 I = 0; I < 7; ++I) E.Value(Names[I], I);
}

namespace {

// Unit steps by direction value: X grows forward, Y to the right and Z upwards.
constexpr std::array<std::array<int8, 3>, NumTileDirections> DirectionOffsets = {{
    {0, -1, 0},  {0, 1, 0},   {-1, 0, 0},  {1, 0, 0},    {0, 0, -1},  {0, 0, 1},   {0, -1, 1},
    {0, 1, 1},   {0, -1, -1}, {0, 1, -1},  {1, -1, 0},   {1, 1, 0},   {1, 0, -1},  {1, 0, 1},
    {-1, -1, 0}, {-1, 1, 0},  {-1, 0, -1}, {-1, 0, 1},   {1, -1, 1},  {1, 1, 1},   {1, -1, -1},
    {1, 1, -1},  {-1, -1, 1}, {-1, 1, 1},  {-1, -1, -1}, {-1, 1, -1},
}};

// Signs by anchor value, on the same axes. Multiplied by half an edge they lead from a tile's
// centre to the anchor; a zero keeps that axis centred.
constexpr std::array<std::array<int8, 3>, 27> AnchorSigns = {{
    {1, -1, 1},  {1, 1, 1},  {-1, -1, 1}, {-1, 1, 1}, {1, -1, -1}, {1, 1, -1}, {-1, -1, -1},
    {-1, 1, -1}, {1, 0, 1},  {-1, 0, 1},  {0, -1, 1}, {0, 1, 1},   {1, 0, -1}, {-1, 0, -1},
    {0, -1, -1}, {0, 1, -1}, {1, -1, 0},  {1, 1, 0},  {-1, -1, 0}, {-1, 1, 0}, {0, 0, 1},
    {0, 0, -1},  {1, 0, 0},  {-1, 0, 0},  {0, -1, 0}, {0, 1, 0},   {0, 0, 0},
}};

// The direction of each unit offset, indexed by (x+1)*9 + (y+1)*3 + (z+1); built once.
const std::array<int8, 27>& DirectionLookup() {
  static const std::array<int8, 27> Table = [] {
    std::array<int8, 27> T;
    // The 26 directions fill every cell except the middle one, index 13, which stays -1 for the
    // zero offset. Forward {1, 0, 0}, for example, lands at 2 * 9 + 3 + 1 = 22.
    T.fill(-1);
    for (int32 D = 0; D < NumTileDirections; ++D) {
      const auto& O = DirectionOffsets[D];
      T[(O[0] + 1) * 9 + (O[1] + 1) * 3 + (O[2] + 1)] = int8(D);
    }
    return T;
  }();
  return Table;
}

// Clamps to the int32 range, where a plain cast would wrap to an unrelated value.
int32 Saturate(int64 Value) {
  return int32(std::clamp<int64>(Value, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max()));
}

}  // namespace

uint32 GetTypeHash(const FKestruneTile& Tile) {
  uint32 Hash = 0;
  Hash = HashCombine(Hash, uint32(Tile.X));
  Hash = HashCombine(Hash, uint32(Tile.Y));
  Hash = HashCombine(Hash, uint32(Tile.Z));
  return Hash;
}

// Mixes the centre, the size and the tile index. Tile X 1 with TileSize 100 and Size 2 has an edge
// of 200 and its centre at X 300. The centre is clamped before the cast to int64, because casting
// a double beyond the target's range is undefined, and then limited to int32.
uint32 GetTypeHash(const FKestruneOctreeTile& Tile) {
  const FVector Centre = UTileFunctionLibrary::GetWorldByTile(Tile.Tile, Tile.TileSize * Tile.Size, true);
  const FKestruneTile IntCentre(Saturate(int64(std::trunc(std::clamp(Centre.X, -3e9, 3e9)))),
                                Saturate(int64(std::trunc(std::clamp(Centre.Y, -3e9, 3e9)))),
                                Saturate(int64(std::trunc(std::clamp(Centre.Z, -3e9, 3e9)))));
  uint32 Hash = 0;
  Hash = HashCombine(Hash, GetTypeHash(IntCentre));
  Hash = HashCombine(Hash, uint32(Tile.Size));
  Hash = HashCombine(Hash, GetTypeHash(Tile.Tile));
  return Hash;
}

uint32 GetTypeHash(const FKestruneOctreeGrid& Grid) {
  return HashCombine(HashCombine(0, GetTypeHash(Grid.OctreeTile)), uint32(Grid.Depth));
}

// Depends on the part's address as well as its tile, so the hash differs between runs and must not
// be stored. Replacing a part by a new object for the same grid tile gives a different key.
uint32 GetTypeHash(const FTilePartRef& Ref) {
  // The murmur finaliser of the address shifted right by 4, as the engine hashes pointers.
  uint64 P = uint64(reinterpret_cast<uintptr_t>(Ref.Part.get())) >> 4;
  uint32 H = uint32(P);
  H ^= H >> 16;
  H *= 0x85ebca6b;
  H ^= H >> 13;
  H *= 0xc2b2ae35;
  H ^= H >> 16;
  uint32 Hash = 0;
  Hash = HashCombine(Hash, uint32(Ref.Tile.X));
  Hash = HashCombine(Hash, uint32(Ref.Tile.Y));
  Hash = HashCombine(Hash, uint32(Ref.Tile.Z));
  return HashCombine(Hash, H);
}

// Scans all path tiles and measures to their centres. Squared distances give the same order
// without roots. Border tiles never qualify, so a part that is empty or has only border tiles
// returns nothing. On a tie the tile met first in the map stays.
std::optional<FKestruneTile> FKestruneGridTilePart::GetClosestValidTile(const FVector& WorldPosition) const {
  std::lock_guard Guard(Lock);
  std::optional<FKestruneTile> Best;
  double BestDistance = std::numeric_limits<double>::max();
  for (const auto& [Tile, Data] : PathTileMap) {
    if (Data.IsBorderTile) continue;
    const double D = FVector::DistSquared(UTileFunctionLibrary::GetWorldByTile(Tile, Data.TileSize, true), WorldPosition);
    if (D < BestDistance) {
      BestDistance = D;
      Best = Tile;
    }
  }
  return Best;
}

bool FKestruneGridTilePart::HasTile(const FKestruneTile& Tile) const {
  std::lock_guard Guard(Lock);
  return PathTileMap.contains(Tile);
}

// Removes the tile together with the references to it: first the connections its neighbours hold
// back to it, then its own record, its border record and its place in the walk links. A tile
// without a path record still has the last two cleaned up.
void FKestruneGridTilePart::RemoveTileFromPart(const FKestruneTile& Tile) {
  std::lock_guard Guard(Lock);
  if (auto Entry = PathTileMap.find(Tile); Entry != PathTileMap.end()) {
    // Collected first, so that no connection is erased while the tile's own connections are being
    // iterated.
    TArray<FKestruneTile> Neighbours;
    for (const auto& [Neighbour, Connections] : Entry->second.Connections) Neighbours.push_back(Neighbour);
    for (const FKestruneTile& Neighbour : Neighbours) {
      if (auto Other = PathTileMap.find(Neighbour); Other != PathTileMap.end()) Other.value().Connections.erase(Tile);
    }
    PathTileMap.erase(Tile);
  }
  BorderTileMap.erase(Tile);
  // A link whose list becomes empty keeps its key.
  for (auto It = WalkLinks.begin(); It != WalkLinks.end(); ++It) std::erase(It.value(), Tile);
}

// Written by hand because a lock cannot be copied and the atomic island number has to be loaded.
// Lock and bInvalidated are missing from the list and start at their defaults, and the fresh base
// keeps the copy from sharing the source's self reference. Other is not locked here, so nothing
// may write to it during the copy. A new field must be added to this list and to the move
// constructor's.
FKestruneGridTilePart::FKestruneGridTilePart(const FKestruneGridTilePart& Other)
    : std::enable_shared_from_this<FKestruneGridTilePart>(),
      GridTile(Other.GridTile),
      TileSize(Other.TileSize),
      IslandId(Other.IslandId),
      WorldIslandId(Other.WorldIslandId.load()),
      PathTileMap(Other.PathTileMap),
      AirTileMap(Other.AirTileMap),
      LinkedAirTileMap(Other.LinkedAirTileMap),
      OpenAreaTiles(Other.OpenAreaTiles),
      BorderTileMap(Other.BorderTileMap),
      BorderFaceTiles(Other.BorderFaceTiles),
      WalkLinks(Other.WalkLinks),
      AirOverlaps(Other.AirOverlaps),
      BorderAirTiles(Other.BorderAirTiles),
      AirLinks(Other.AirLinks),
      RepresentativeTile(Other.RepresentativeTile) {}

// Takes over the containers but, like the copy, starts with its own lock and self reference. That
// lets PublishAnalysisResults move a part held by a unique_ptr into a shared block, after which
// shared_from_this refers to the new owner.
FKestruneGridTilePart::FKestruneGridTilePart(FKestruneGridTilePart&& Other)
    : std::enable_shared_from_this<FKestruneGridTilePart>(),
      GridTile(Other.GridTile),
      TileSize(Other.TileSize),
      IslandId(Other.IslandId),
      WorldIslandId(Other.WorldIslandId.load()),
      PathTileMap(std::move(Other.PathTileMap)),
      AirTileMap(std::move(Other.AirTileMap)),
      LinkedAirTileMap(std::move(Other.LinkedAirTileMap)),
      OpenAreaTiles(std::move(Other.OpenAreaTiles)),
      BorderTileMap(std::move(Other.BorderTileMap)),
      BorderFaceTiles(std::move(Other.BorderFaceTiles)),
      WalkLinks(std::move(Other.WalkLinks)),
      AirOverlaps(std::move(Other.AirOverlaps)),
      BorderAirTiles(std::move(Other.BorderAirTiles)),
      AirLinks(std::move(Other.AirLinks)),
      RepresentativeTile(Other.RepresentativeTile) {}

namespace RuzavGrid {

namespace {
template <size_t N>
std::array<FKestruneTile, N> OffsetsOf(const std::array<ETileDirection, N>& Directions) {
  std::array<FKestruneTile, N> Out;
  for (size_t I = 0; I < N; ++I) Out[I] = GetDirectionOffset(Directions[I]);
  return Out;
}
}  // namespace

// The order is this list's own, not the enum's: index 0 is Forward, while direction value 0 is
// Left. Do not turn an index into an ETileDirection. The table is built on first use and then
// shared.
const std::array<FKestruneTile, 26>& GetNeighborOffsets() {
  using D = ETileDirection;
  static const std::array<FKestruneTile, 26> Offsets = OffsetsOf<26>({
      D::Forward, D::ForwardRight, D::ForwardLeft, D::ForwardUpLeft, D::ForwardUpRight, D::ForwardDownLeft,
      D::ForwardDownRight, D::Backward, D::BackwardRight, D::BackwardLeft, D::BackwardUpLeft, D::BackwardUpRight,
      D::BackwardDownLeft, D::BackwardDownRight, D::Left, D::Right, D::Up, D::ForwardUp, D::UpRight, D::BackwardUp,
      D::UpLeft, D::Down, D::ForwardDown, D::DownRight, D::BackwardDown, D::DownLeft});
  return Offsets;
}

// Leaves out the eight corner directions, which change all three axes at once.
const std::array<FKestruneTile, 18>& GetFaceAndEdgeNeighborOffsets() {
  using D = ETileDirection;
  static const std::array<FKestruneTile, 18> Offsets = OffsetsOf<18>({
      D::Forward, D::ForwardRight, D::ForwardLeft, D::Backward, D::BackwardRight, D::BackwardLeft, D::Left, D::Right,
      D::Up, D::ForwardUp, D::UpRight, D::BackwardUp, D::UpLeft, D::Down, D::ForwardDown, D::DownRight,
      D::BackwardDown, D::DownLeft});
  return Offsets;
}

const std::array<FKestruneTile, 6>& GetFaceOffsets() {
  using D = ETileDirection;
  static const std::array<FKestruneTile, 6> Offsets =
      OffsetsOf<6>({D::Forward, D::Backward, D::Left, D::Right, D::Up, D::Down});
  return Offsets;
}

// A value beyond the table is clamped to the last direction instead of reading past the end.
FKestruneTile GetDirectionOffset(ETileDirection Direction) {
  const auto& O = DirectionOffsets[std::min<int32>(int32(Direction), NumTileDirections - 1)];
  return {O[0], O[1], O[2]};
}

// An unknown anchor falls back to the centre, whose signs are all zero.
FVector GetAnchorOffsetSign(ETileAnchor Anchor) {
  const int32 Index = int32(Anchor) <= 26 ? int32(Anchor) : 26;
  const auto& S = AnchorSigns[Index];
  return FVector(S[0], S[1], S[2]);
}

// Halves round upwards: 2.5 becomes 5.5, rounds to 6 and shifts to 3, while -2.5 becomes -4.5,
// rounds to -4 and shifts to -2. NaN is handled first because clamping would let it through to the
// cast. The clamp at 2^33 keeps the cast valid yet still lies outside int32 after halving, so huge
// inputs saturate.
int32 RoundToInt(double Value) {
  if (std::isnan(Value)) return 0;
  // 2v + 0.5 rounded half to even, then halved with an arithmetic shift: floor(v + 0.5).
  const double Doubled = std::clamp(2.0 * Value + 0.5, -8589934592.0, 8589934592.0);
  const int64 Rounded = int64(std::nearbyint(Doubled));
  return Saturate(Rounded >> 1);
}

// Plain division cuts towards zero, which would merge the tiles on both sides of the origin. For N
// -1 and E 100 this computes -100 / 100 = -1, and for -101 it gives -2. The formula assumes a
// positive E; zero returns 0.
int32 FloorDiv(int64 N, int64 E) {
  if (E == 0) return 0;
  return Saturate(N < 0 ? (N - E + 1) / E : N / E);
}

}  // namespace RuzavGrid

// Rounds to whole units before dividing, so 99.6 with an edge of 100 becomes 100 and falls in tile
// 1. A tile owns its lower edge but not its upper one. The edge is computed in 64 bits, and a zero
// edge returns the default tile.
FKestruneTile UTileFunctionLibrary::GetGridTileByWorld(const FVector& WorldPosition, int32 GridSize, int32 TileSize) {
  const int64 E = int64(GridSize) * int64(TileSize);
  if (E == 0) return {};
  using RuzavGrid::FloorDiv;
  using RuzavGrid::RoundToInt;
  return {FloorDiv(RoundToInt(WorldPosition.X), E), FloorDiv(RoundToInt(WorldPosition.Y), E),
          FloorDiv(RoundToInt(WorldPosition.Z), E)};
}

FKestruneTile UTileFunctionLibrary::GetTileByWorld(const FVector& WorldPosition, int32 TileSize) {
  return GetGridTileByWorld(WorldPosition, 1, TileSize);
}

// Without the centre pivot the result is the corner with the largest coordinates, not the origin
// corner: index -1 with an edge of 1600 gives 0, against -800 for the centre. The maths runs in
// float, so beyond 16777216 not every whole unit can be represented.
FVector UTileFunctionLibrary::GetWorldByGridTile(const FKestruneTile& InTile, int32 GridSize, int32 TileSize,
                                                 bool FromCenterPivot) {
  const float E = float(int64(GridSize) * int64(TileSize));
  const float F = FromCenterPivot ? 0.5f : 1.0f;
  auto Axis = [&](int32 Index) { return double(E * float(Index) + E * F); };
  return FVector(Axis(InTile.X), Axis(InTile.Y), Axis(InTile.Z));
}

FVector UTileFunctionLibrary::GetWorldByTile(const FKestruneTile& InTile, int32 TileSize, bool FromCenterPivot) {
  return GetWorldByGridTile(InTile, 1, TileSize, FromCenterPivot);
}

// Goes through the tile's centre to stay off the edges. With TileSize 100 and GridSize 16, tile 15
// has its centre at 1550 and lies in grid tile 0, tile 16 at 1650 in grid tile 1, and tile -1 at
// -50 in grid tile -1.
FKestruneTile UTileFunctionLibrary::GetGridTileByTile(const FKestruneTile& Tile, int32 GridSize, int32 TileSize) {
  const float T = float(TileSize);
  auto Axis = [&](int32 Index) { return double(T * float(Index) + T * 0.5f); };
  return GetGridTileByWorld(FVector(Axis(Tile.X), Axis(Tile.Y), Axis(Tile.Z)), GridSize, TileSize);
}

// GridWorldPosition may be any point of the grid tile, as it is reduced to its grid tile before
// comparing.
bool UTileFunctionLibrary::IsTileInsideGridTile(const FKestruneTile& InTile, const FVector& GridWorldPosition,
                                                int32 GridSize, int32 TileSize) {
  return GetGridTileByTile(InTile, GridSize, TileSize) == GetGridTileByWorld(GridWorldPosition, GridSize, TileSize);
}

FVector UTileFunctionLibrary::GetTileExtent(int32 TileSize) { return FVector(double(TileSize) * 0.5); }

// Half the edge on each axis, multiplied as doubles so that large sizes cannot overflow an
// integer.
FVector UTileFunctionLibrary::GetGridTileExtent(int32 GridSize, int32 TileSize) {
  return FVector(double(GridSize) * double(TileSize) * 0.5);
}

FVector UTileFunctionLibrary::GetRoundedVector(const FVector& WorldPosition) {
  using RuzavGrid::RoundToInt;
  return FVector(RoundToInt(WorldPosition.X), RoundToInt(WorldPosition.Y), RoundToInt(WorldPosition.Z));
}

// Snaps the position to its grid tile first, so all points of one tile share the same anchors.
// With TileSize 100 and GridSize 1, the point (30, 30, 30) has its centre at (50, 50, 50), and
// TopFrontLeft gives (100, 0, 100).
FVector UTileFunctionLibrary::GetWorldByTileAnchor(const FVector& WorldPosition, ETileAnchor TileAnchor, int32 TileSize,
                                                   int32 GridSize) {
  const FKestruneTile G = GetGridTileByWorld(WorldPosition, GridSize, TileSize);
  const float E = float(int64(GridSize) * int64(TileSize));
  const float H = E * 0.5f;
  const FVector Centre(double(E * float(G.X) + H), double(E * float(G.Y) + H), double(E * float(G.Z) + H));
  return Centre + RuzavGrid::GetAnchorOffsetSign(TileAnchor) * double(H);
}

// Shortens the offset by its greatest common divisor, so (0, 0, -4) becomes (0, 0, -1) and returns
// Down. Offsets that do not shrink to unit steps, such as (4, 2, 0), return Forward, and so does
// the zero offset; callers cannot tell these apart from a true forward step.
ETileDirection UTileFunctionLibrary::GetTileDirection(const FKestruneTile& Offset) {
  // Widened to 64 bits because the absolute value of the smallest int32 does not fit in an int32.
  int64 X = Offset.X, Y = Offset.Y, Z = Offset.Z;
  const int64 Divisor = std::gcd(std::gcd(std::abs(X), std::abs(Y)), std::abs(Z));
  if (Divisor > 1) {
    X /= Divisor;
    Y /= Divisor;
    Z /= Divisor;
  }
  if (std::abs(X) > 1 || std::abs(Y) > 1 || std::abs(Z) > 1) return ETileDirection::Forward;
  const int8 D = DirectionLookup()[(X + 1) * 9 + (Y + 1) * 3 + (Z + 1)];
  return D < 0 ? ETileDirection::Forward : ETileDirection(D);
}
