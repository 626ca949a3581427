// The height-field answers of the grid analysis against the physics-traced reference: the
// snapshot's surface matches what the physics scene reports, and on generated terrains with
// placed colliders both paths publish the same walkable tiles, links and parts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "KestruneGame/AISystem/KestruneNavGridPathPlanner.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigationSubsystem.h"
#include "KestruneGame/AISystem/RuzavConnectionTests.h"
#include "KestruneGame/AISystem/RuzavSurfaceAnalysis.h"
#include "KestruneGame/AISystem/RuzavTerrainField.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "Physics/CollisionQueries.h"
#include "Physics/HeightFieldComponent.h"
#include "Physics/ShapeComponent.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/GameThreadWork.h"
#include "Voxel/VoxelWorld.h"
#include "World/World.h"

namespace {
class AShortcutGround : public AActor {
  QD_CLASS(AShortcutGround, AActor)
  AShortcutGround() { RootComponent = Field = CreateDefaultSubobject<UHeightFieldComponent>("Field"); }
  UHeightFieldComponent* Field = nullptr;
};
class AShortcutBox : public AActor {
  QD_CLASS(AShortcutBox, AActor)
  AShortcutBox() { RootComponent = Shape = CreateDefaultSubobject<UBoxComponent>("Box"); }
  UBoxComponent* Shape = nullptr;
};
}  // namespace
QD_IMPLEMENT_CLASS(AShortcutGround, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(AShortcutBox, KestruneGameTests) {}

namespace {

// A small deterministic generator, the same on every machine.
struct FRandom {
  uint64 State;
  explicit FRandom(uint64 Seed) : State(Seed * 6364136223846793005ull + 1442695040888963407ull) {}
  double Next() {
    State = State * 6364136223846793005ull + 1442695040888963407ull;
    return double(State >> 11) / double(1ull << 53);
  }
  double Range(double Lo, double Hi) { return Lo + (Hi - Lo) * Next(); }
};

class RuzavTerrainShortcutTest : public FEngineTestFixture {
 protected:
  static constexpr int32 Samples = 29;  // 28 m of terrain around the 16 m grid tile
  static constexpr double Spacing = 100.0;

  void ClearTerrain() {
    for (AActor* Actor : Spawned) Actor->Destroy();
    Spawned.clear();
  }
  void TearDown() override {
    ClearTerrain();
    RuzavTerrain::SetPhysicsReference(false);
    FEngineTestFixture::TearDown();
  }

  // Rolling ground (slopes well under the walkable slope), on some terrains a cliff or a step
  // ledge across it, a few sharp bumps, and box colliders resting on it.
  void MakeTerrain(uint64 Seed) {
    FRandom R(Seed);
    TArray<float> Heights(size_t(Samples) * Samples);
    const double A1 = R.Range(0.0, 40.0), A2 = R.Range(0.0, 25.0);
    const double W1 = R.Range(900.0, 1600.0), W2 = R.Range(600.0, 1100.0);
    const double P1 = R.Range(0.0, 6.28), P2 = R.Range(0.0, 6.28);
    const int32 Feature = int32(R.Next() * 3.0);  // 0 none, 1 cliff, 2 low ledge
    const double Cut = R.Range(600.0, 2200.0);
    const double Rise = Feature == 1 ? R.Range(150.0, 300.0) : R.Range(10.0, 30.0);
    for (int32 Y = 0; Y < Samples; ++Y) {
      for (int32 X = 0; X < Samples; ++X) {
        const double WX = X * Spacing, WY = Y * Spacing;
        double H = 300.0 + A1 * std::sin(WX / W1 * 6.28 + P1) + A2 * std::cos(WY / W2 * 6.28 + P2);
        if (Feature != 0 && WX + 0.3 * WY > Cut) H += Rise;
        Heights[size_t(Y) * Samples + X] = float(H);
      }
    }
    // Sharp bumps a capsule cannot step over, with level ground on both sides.
    const int32 Bumps = int32(R.Next() * 5.0);
    for (int32 B = 0; B < Bumps; ++B) {
      const int32 X = 4 + int32(R.Next() * (Samples - 8)), Y = 4 + int32(R.Next() * (Samples - 8));
      Heights[size_t(Y) * Samples + X] += float(R.Range(50.0, 120.0));
    }
    // The field's middle sits on the grid tile's middle.
    auto* Ground = World->SpawnActor<AShortcutGround>(FVector(800, 800, 0), FRotator::ZeroRotator);
    Spawned.push_back(Ground);
    ASSERT_TRUE(Ground->Field->SetHeights(Samples, Samples, float(Spacing), Heights));
    const int32 Boxes = 1 + int32(R.Next() * 3.0);
    for (int32 B = 0; B < Boxes; ++B) {
      const FVector Extent(R.Range(30.0, 150.0), R.Range(30.0, 150.0), R.Range(20.0, 120.0));
      const double X = R.Range(100.0, 1500.0), Y = R.Range(100.0, 1500.0);
      float Ground0 = 0.f;
      Ground->Field->GetHeightAtLocal(X - 800.0, Y - 800.0, Ground0);
      auto* Box = World->SpawnActor<AShortcutBox>(FVector(X, Y, Ground0 + Extent.Z - 10.0), FRotator::ZeroRotator);
      Box->Shape->SetBoxExtent(Extent);
      Spawned.push_back(Box);
    }
  }

  TArray<AActor*> Spawned;

  std::unique_ptr<FRuzavSurfaceAnalyzerWorker> Analyse(bool bReference, const FKestruneTile& GridTile = {0, 0, 0}) {
    RuzavTerrain::SetPhysicsReference(bReference);
    auto* Profile = Cast<UNavGenerationDataAsset>(
        FDataAssetLoader::LoadAsset("/Game/AISystem/Navigation/DA_NavGeneration_Default.DA_NavGeneration_Default"));
    const FNavGenerationData& Data = Profile->NavGenerationData;
    auto Worker = std::make_unique<FRuzavSurfaceAnalyzerWorker>(std::make_shared<FRuzavWorkerCounters>());
    Worker->bKeepRunning = true;
    Worker->NavigationWorld = World;
    Worker->GenerationData = Data;
    Worker->GridTile = GridTile;
    Worker->GridCenter = UTileFunctionLibrary::GetWorldByGridTile(Worker->GridTile, Data.GridSize, Data.TileSize, true);
    Worker->StepsPerSlice = Data.TileIterationsPerGameFrame;
    Worker->bHasTraceProfiles = true;
    Worker->TraceProfiles = Data.TraceProfiles->MakeAnalysisCopy(Data.CollisionProfile);
    RuzavSurfaceAnalysis::Analyse(*Worker);
    RuzavTerrain::SetPhysicsReference(false);
    return Worker;
  }
};

// What the comparison reads of one analysis: each walkable tile's points and the tiles it
// links to (by kind), and each part's tiles.
using FKey = std::tuple<int32, int32, int32>;
FKey KeyOf(const FKestruneTile& T) { return {T.X, T.Y, T.Z}; }

struct FPublished {
  std::map<FKey, TArray<FVector>> Points;
  std::map<FKey, std::set<std::pair<FKey, int32>>> Links;
  std::set<std::set<FKey>> Parts;
};

FPublished Read(const FRuzavSurfaceAnalyzerWorker& Worker) {
  FPublished P;
  if (Worker.PathTileMap) {
    for (const auto& [Tile, Entry] : *Worker.PathTileMap) {
      P.Points[KeyOf(Tile)] = Entry.ImpactPointLocations;
      auto& Links = P.Links[KeyOf(Tile)];
      for (const auto& [To, List] : Entry.Connections) {
        for (const FKestrunePathConnection& C : List) Links.insert({KeyOf(To), int32(C.PathConnection)});
      }
    }
  }
  for (const auto& Part : Worker.GridTileParts) {
    std::set<FKey> Tiles;
    for (const auto& Entry : Part->PathTileMap) Tiles.insert(KeyOf(Entry.first));
    P.Parts.insert(Tiles);
  }
  return P;
}

std::string TileText(const FKey& T) {
  return "(" + std::to_string(std::get<0>(T)) + "," + std::to_string(std::get<1>(T)) + "," +
         std::to_string(std::get<2>(T)) + ")";
}

// Empty when the two agree: the same tiles, points within a hundredth of a unit, the same links
// and the same parts.
std::string Differences(const FPublished& Reference, const FPublished& Fast) {
  std::string Out;
  for (const auto& [Tile, Points] : Reference.Points) {
    const auto It = Fast.Points.find(Tile);
    if (It == Fast.Points.end()) {
      Out += " missing " + TileText(Tile);
      continue;
    }
    bool bSame = It->second.size() == Points.size();
    for (size_t I = 0; bSame && I < Points.size(); ++I) bSame = FVector::Dist(Points[I], It->second[I]) < 0.01;
    if (!bSame) Out += " points " + TileText(Tile);
    if (Reference.Links.at(Tile) != Fast.Links.at(Tile)) Out += " links " + TileText(Tile);
  }
  for (const auto& Entry : Fast.Points) {
    if (!Reference.Points.contains(Entry.first)) Out += " extra " + TileText(Entry.first);
  }
  if (Reference.Parts != Fast.Parts) Out += " parts";
  return Out;
}

// The snapshot's triangles are the physics scene's: the height under a point and the normal
// there match a vertical trace, across cells whose four corners do not lie in one plane.
TEST_F(RuzavTerrainShortcutTest, TheSnapshotSurfaceIsThePhysicsSurface) {
  MakeTerrain(7);
  RuzavTerrain::FTerrainSnapshot Snapshot;
  ASSERT_TRUE(Snapshot.Build(World, "Nav_SmallCharacter", {FVector(-400, -400, -1000), FVector(2000, 2000, 2000)}));
  ASSERT_NE(Snapshot.GetTerrainComponent(), nullptr);
  FRandom R(99);
  for (int32 I = 0; I < 200; ++I) {
    const double X = R.Range(0.0, 1600.0), Y = R.Range(0.0, 1600.0);
    double Height = 0.0;
    FVector Normal;
    ASSERT_TRUE(Snapshot.HeightAt(X, Y, Height));
    ASSERT_TRUE(Snapshot.NormalAt(X, Y, Normal));
    TArray<FHitResult> Hits;
    QD::Physics::LineTraceMultiByProfile(World, Hits, FVector(X, Y, 5000), FVector(X, Y, -5000), "Nav_SmallCharacter");
    const FHitResult* Ground = nullptr;
    for (const FHitResult& Hit : Hits) {
      if (Hit.Component.Get() == Snapshot.GetTerrainComponent()) Ground = &Hit;
    }
    if (!Ground) continue;  // under a box
    EXPECT_NEAR(Ground->ImpactPoint.Z, Height, 0.05) << X << " " << Y;
    EXPECT_GT(Ground->ImpactNormal | Normal, 0.9999) << X << " " << Y;
  }
}

// Box overlaps the snapshot answers agree with the physics scene wherever it gives an answer.
TEST_F(RuzavTerrainShortcutTest, AnsweredBoxOverlapsAgreeWithThePhysicsScene) {
  MakeTerrain(11);
  RuzavTerrain::FTerrainSnapshot Snapshot;
  ASSERT_TRUE(Snapshot.Build(World, "Nav_SmallCharacter", {FVector(-400, -400, -1000), FVector(2000, 2000, 2000)}));
  int32 Answered = 0;
  for (const double Half : {50.0, 100.0, 200.0, 400.0}) {
    for (double Z = 0.0; Z < 800.0; Z += Half) {
      for (double X = Half; X < 1600.0; X += 2.0 * Half) {
        for (double Y = Half; Y < 1600.0; Y += 2.0 * Half) {
          const FVector C(X, Y, Z + Half);
          const RuzavTerrain::EAnswer Answer = Snapshot.OverlapBox({C - FVector(Half), C + FVector(Half)});
          if (Answer == RuzavTerrain::EAnswer::Unknown) continue;
          ++Answered;
          TArray<FOverlapResult> Overlaps;
          const bool bPhysics = QD::Physics::OverlapMultiByProfile(
              World, Overlaps, C, FQuat::Identity, "Nav_SmallCharacter", FCollisionShape::MakeBox(FVector(Half)));
          EXPECT_EQ(bPhysics, Answer == RuzavTerrain::EAnswer::Overlapping) << C.X << " " << C.Y << " " << C.Z;
        }
      }
    }
  }
  EXPECT_GT(Answered, 100);
  // Tile-sized boxes around the ground, where the surface passes through or beside them.
  FRandom R(23);
  int32 Near = 0;
  for (int32 I = 0; I < 1500; ++I) {
    const double X = R.Range(100.0, 1500.0), Y = R.Range(100.0, 1500.0);
    double Ground = 0.0;
    ASSERT_TRUE(Snapshot.HeightAt(X, Y, Ground));
    const FVector C(X, Y, Ground + R.Range(-80.0, 80.0));
    const double Half = I % 2 ? 50.0 : 50.5;
    const RuzavTerrain::EAnswer Answer = Snapshot.OverlapBox({C - FVector(Half), C + FVector(Half)});
    if (Answer == RuzavTerrain::EAnswer::Unknown) continue;
    ++Near;
    TArray<FOverlapResult> Overlaps;
    const bool bPhysics = QD::Physics::OverlapMultiByProfile(World, Overlaps, C, FQuat::Identity, "Nav_SmallCharacter",
                                                             FCollisionShape::MakeBox(FVector(Half)));
    EXPECT_EQ(bPhysics, Answer == RuzavTerrain::EAnswer::Overlapping) << C.X << " " << C.Y << " " << C.Z;
  }
  EXPECT_GT(Near, 1000);
}

// Line traces the snapshot answers (the surface traces') are the physics scene's: the same hit or
// none, the same point within a hundredth and the same normal, from above, from under the ground
// (a start inside is a hit at the start) and at a slant; most of those near the ground are answered.
TEST_F(RuzavTerrainShortcutTest, AnsweredLineTracesAgreeWithThePhysicsScene) {
  int32 Hits = 0, Misses = 0, Between = 0;
  // Several terrains, so that ledges and bumps put the field's triangles and its bilinear height
  // (by which the scene tells a start inside it) apart.
  for (uint64 Seed = 1; Seed <= 8; ++Seed) {
    ClearTerrain();
    MakeTerrain(Seed);
    RuzavTerrain::FTerrainSnapshot Snapshot;
    ASSERT_TRUE(Snapshot.Build(World, "Nav_SmallCharacter", {FVector(-400, -400, -1000), FVector(2000, 2000, 2000)}));
    Snapshot.SetTileSize(100.0);
    const UHeightFieldComponent* Field = Cast<AShortcutGround>(Spawned[0])->Field;
    FRandom R(17 + Seed);
    for (int32 I = 0; I < 400; ++I) {
      FVector A(R.Range(100.0, 1500.0), R.Range(100.0, 1500.0), R.Range(150.0, 600.0));
      double Floor = 0.0;
      float Bilinear = 0.f;
      ASSERT_TRUE(Snapshot.HeightAt(A.X, A.Y, Floor));
      ASSERT_TRUE(Field->GetHeightAtLocal(A.X - 800.0, A.Y - 800.0, Bilinear));
      // A quarter start a few units from the ground, a quarter between the two heights.
      if (I % 4 == 1) A.Z = Floor + R.Range(-8.0, 8.0);
      const bool bBetween = I % 4 == 3 && std::abs(Floor - Bilinear) > 0.2;
      if (bBetween) A.Z = 0.5 * (Floor + Bilinear);
      const FVector B = A + FVector(R.Range(-150.0, 150.0), R.Range(-150.0, 150.0), R.Range(-300.0, 150.0)) *
                                (I % 3 == 0 ? FVector(0, 0, 1) : FVector(1));
      FHitResult Answer;
      const RuzavTerrain::EAnswer Answered = Snapshot.LineTraceHit(A, B, true, Answer);
      if (Answered == RuzavTerrain::EAnswer::Unknown) continue;
      Between += bBetween ? 1 : 0;
      TArray<FHitResult> Found;
      FCollisionQueryParams Params;
      Params.bTraceComplex = true;
      QD::Physics::LineTraceMultiByProfile(World, Found, A, B, "Nav_SmallCharacter", Params);
      const FHitResult* Ground = nullptr;
      for (const FHitResult& Hit : Found) {
        if (Hit.Component.Get() == Snapshot.GetTerrainComponent()) Ground = &Hit;
      }
      const std::string Ray = std::to_string(A.X) + " " + std::to_string(A.Y) + " " + std::to_string(A.Z) + " -> " +
                              std::to_string(B.X) + " " + std::to_string(B.Y) + " " + std::to_string(B.Z);
      if (Answered == RuzavTerrain::EAnswer::Clear) {
        ++Misses;
        EXPECT_EQ(Ground, nullptr) << Ray;
        continue;
      }
      ++Hits;
      ASSERT_NE(Ground, nullptr) << Ray;
      EXPECT_LT(FVector::Dist(Ground->ImpactPoint, Answer.ImpactPoint), 0.01) << Ray;
      EXPECT_GT(Ground->Normal | Answer.Normal, 0.9999) << Ray;
      EXPECT_EQ(Ground->bStartPenetrating, Answer.bStartPenetrating) << Ray;
      EXPECT_NEAR(Ground->Time, Answer.Time, 1e-4) << Ray;
    }
  }
  EXPECT_GT(Hits, 800);
  EXPECT_GT(Misses, 200);
  EXPECT_GT(Between, 5);
}

// Sphere sweeps the snapshot answers (the funnel's) agree with the physics scene: those it calls
// clear meet nothing there, those it calls blocked meet something; near the ground it answers
// many of each.
TEST_F(RuzavTerrainShortcutTest, AnsweredSphereSweepsAgreeWithThePhysicsScene) {
  MakeTerrain(5);
  RuzavTerrain::FTerrainSnapshot Snapshot;
  ASSERT_TRUE(Snapshot.BuildForChannel(World, ECC_Visibility, {FVector(-400, -400, -1000), FVector(2000, 2000, 2000)}));
  FRandom R(3);
  int32 Clear = 0, Blocked = 0;
  for (int32 I = 0; I < 400; ++I) {
    FVector A(R.Range(100.0, 1500.0), R.Range(100.0, 1500.0), 0.0), B(R.Range(100.0, 1500.0), R.Range(100.0, 1500.0), 0.0);
    double HA = 0.0, HB = 0.0;
    ASSERT_TRUE(Snapshot.HeightAt(A.X, A.Y, HA) && Snapshot.HeightAt(B.X, B.Y, HB));
    A.Z = HA + R.Range(40.0, 90.0);
    B.Z = HB + R.Range(40.0, 90.0);
    const RuzavTerrain::EAnswer Answer = Snapshot.SphereSweep(A, B, 50.0, 0.25);
    if (Answer == RuzavTerrain::EAnswer::Unknown) continue;
    (Answer == RuzavTerrain::EAnswer::Clear ? Clear : Blocked) += 1;
    FHitResult Hit;
    EXPECT_EQ(QD::Physics::SweepSingleByChannel(World, Hit, A, B, FQuat::Identity, ECC_Visibility,
                                                FCollisionShape::MakeSphere(50.f)),
              Answer == RuzavTerrain::EAnswer::Overlapping)
        << A.X << " " << A.Y << " " << A.Z << " -> " << B.X << " " << B.Y << " " << B.Z;
  }
  EXPECT_GT(Clear, 20);
  EXPECT_GT(Blocked, 20);
  // The first touch of a sphere dropped or thrown at the ground, or rising to it from under it:
  // where the snapshot gives one, the physics scene touches the same tile, within half a unit.
  Snapshot.SetTileSize(100.0);
  int32 Touches = 0;
  for (int32 I = 0; I < 800; ++I) {
    // Half of them from deep under the ground, upwards: the triangles meet a sphere from below too.
    const bool bFromBelow = I % 2 == 1;
    const FVector A(R.Range(200.0, 1400.0), R.Range(200.0, 1400.0), bFromBelow ? R.Range(-100.0, 50.0) : R.Range(500.0, 700.0));
    const FVector B = A + FVector(R.Range(-300.0, 300.0), R.Range(-300.0, 300.0), bFromBelow ? 600.0 : -600.0);
    FHitResult Answer;
    if (Snapshot.SphereSweepHit(A, B, 50.0, Answer) != RuzavTerrain::EAnswer::Overlapping) continue;
    ++Touches;
    FHitResult Hit;
    ASSERT_TRUE(QD::Physics::SweepSingleByChannel(World, Hit, A, B, FQuat::Identity, ECC_Visibility,
                                                  FCollisionShape::MakeSphere(50.f)));
    EXPECT_LT(FVector::Dist(Hit.ImpactPoint, Answer.ImpactPoint), 0.5) << A.X << " " << A.Y;
    EXPECT_EQ(UTileFunctionLibrary::GetTileByWorld(Hit.ImpactPoint, 100),
              UTileFunctionLibrary::GetTileByWorld(Answer.ImpactPoint, 100));
    EXPECT_LT((Hit.Normal | Answer.Normal), 1.0001);
    EXPECT_GT((Hit.Normal | Answer.Normal), 0.99);
  }
  EXPECT_GT(Touches, 200);
  // Spheres started sunk into the ground, where the scene reports its initial overlap: where the
  // snapshot gives one, the scene gives it too, at the start and with the same normal.
  int32 Sunk = 0;
  FCollisionQueryParams Initial;
  Initial.bFindInitialOverlaps = true;
  for (int32 I = 0; I < 400; ++I) {
    FVector A(R.Range(200.0, 1400.0), R.Range(200.0, 1400.0), 0.0);
    double Ground = 0.0;
    ASSERT_TRUE(Snapshot.HeightAt(A.X, A.Y, Ground));
    A.Z = Ground + R.Range(-10.0, 60.0);
    const FVector B = A + FVector(R.Range(-100.0, 100.0), R.Range(-100.0, 100.0), R.Range(-100.0, 100.0));
    FHitResult Answer;
    if (Snapshot.SphereSweepHit(A, B, 50.0, Answer, true) != RuzavTerrain::EAnswer::Overlapping ||
        !Answer.bStartPenetrating) {
      continue;
    }
    ++Sunk;
    FHitResult Hit;
    ASSERT_TRUE(QD::Physics::SweepSingleByChannel(World, Hit, A, B, FQuat::Identity, ECC_Visibility,
                                                  FCollisionShape::MakeSphere(50.f), Initial));
    EXPECT_TRUE(Hit.bStartPenetrating) << A.X << " " << A.Y << " " << A.Z;
    EXPECT_EQ(Hit.Time, 0.f);
    EXPECT_EQ(Hit.ImpactPoint, Answer.ImpactPoint);
    EXPECT_GT((Hit.Normal | Answer.Normal), 0.999) << A.X << " " << A.Y << " " << A.Z;
  }
  EXPECT_GT(Sunk, 100);
}

// The funnel over walks across generated terrains keeps the same corners with the height-field
// answers as through the physics scene alone, so the path has the same tiles and length.
TEST_F(RuzavTerrainShortcutTest, TheFunnelKeepsTheCornersThePhysicsReferenceKeeps) {
  int32 Removed = 0;
  for (uint64 Seed = 1; Seed <= 50; ++Seed) {
    ClearTerrain();
    MakeTerrain(Seed);
    auto* Ground = Cast<AShortcutGround>(Spawned[0]);
    FRandom R(Seed + 1000);
    // A wandering walk of tile-centre points on the ground, 15 to 30 tiles long.
    FQD_TilePathResult Walk;
    Walk.Path.TileSize = 100;
    FKestruneTile At(2 + int32(R.Next() * 12.0), 2 + int32(R.Next() * 12.0), 0);
    const int32 Steps = 15 + int32(R.Next() * 15.0);
    for (int32 K = 0; K < Steps; ++K) {
      float H = 0.f;
      Ground->Field->GetHeightAtLocal(At.X * 100.0 + 50.0 - 800.0, At.Y * 100.0 + 50.0 - 800.0, H);
      const FKestruneTile Tile(At.X, At.Y, int32(std::floor(H / 100.0)));
      if (!Walk.Path.TilesToVectorMap.contains(Tile)) {
        Walk.Path.TileOrder.push_back(Tile);
        Walk.Path.TilesToVectorMap[Tile] = FVector(At.X * 100.0 + 50.0, At.Y * 100.0 + 50.0, H);
      }
      At.X = std::clamp(At.X + int32(R.Next() * 3.0) - 1, 1, 14);
      At.Y = std::clamp(At.Y + int32(R.Next() * 3.0) - 1, 1, 14);
    }
    FQD_TilePathResult Reference = Walk, Fast = Walk;
    RuzavTerrain::SetPhysicsReference(true);
    NavGridPathPlanner::FunnelTrace(Reference, 50.f, uint8(ECC_Visibility), World);
    RuzavTerrain::SetPhysicsReference(false);
    NavGridPathPlanner::FunnelTrace(Fast, 50.f, uint8(ECC_Visibility), World);
    EXPECT_EQ(Reference.Path.TileOrder, Fast.Path.TileOrder) << "terrain " << Seed;
    Removed += int32(Walk.Path.TileOrder.size() - Reference.Path.TileOrder.size());
  }
  EXPECT_GT(Removed, 50) << "the funnel straightens the walks";
}

// The default map's voxel terrain (its voxel world as the map places it): the grid tiles around
// the middle of the map hold walkable ground in linked parts, the same with the height-field
// answers as through the physics scene alone.
TEST_F(RuzavTerrainShortcutTest, TheDefaultMapsVoxelTerrainIsWalkableAndAnsweredAsThePhysicsReference) {
  auto* Voxels = World->SpawnActor<AVoxelWorld>(FVector::ZeroVector, FRotator::ZeroRotator);
  ASSERT_NE(Voxels, nullptr);
  Spawned.push_back(Voxels);
  Voxels->VoxelSize = 100.f;
  Voxels->ChunkSize = 32;
  Voxels->WorldExtent = 100000.0;
  World->BeginPlay();
  Voxels->CreateRuntime();
  for (int32 Frame = 0; Frame < 100000 && !Voxels->IsCollisionReady(); ++Frame) {
    if (Voxels->IsProcessingNewState()) AwaitGameThreadWork();
    TickFrames(1);
  }
  ASSERT_TRUE(Voxels->IsCollisionReady());
  int32 Walkable = 0, Parts = 0;
  for (const FVector2D& At : {FVector2D(800, 800), FVector2D(-800, 800), FVector2D(800, -800), FVector2D(-800, -800)}) {
    float Height = 0.f;
    ASSERT_TRUE(Voxels->GetHeightAt(At.X, At.Y, Height));
    const FKestruneTile GridTile = UTileFunctionLibrary::GetGridTileByWorld(FVector(At.X, At.Y, Height), 16, 100);
    const auto Reference = Analyse(true, GridTile);
    const auto Fast = Analyse(false, GridTile);
    const FPublished R = Read(*Reference), F = Read(*Fast);
    EXPECT_EQ(Differences(R, F), "") << GridTile.X << "," << GridTile.Y << "," << GridTile.Z;
    Walkable += int32(R.Points.size());
    Parts += int32(Reference->GridTileParts.size());
    EXPECT_FALSE(Reference->OutsideGridConnections.empty()) << "the ground runs on into the next grid tiles";
  }
  EXPECT_GT(Walkable, 4 * 100);
  EXPECT_GE(Parts, 4);
}

// The differential test: fifty generated terrains with colliders, each analysed through the
// physics scene alone and with the height-field answers.
TEST_F(RuzavTerrainShortcutTest, GeneratedTerrainsPublishWhatThePhysicsReferencePublishes) {
  int32 Walkable = 0;
  for (uint64 Seed = 1; Seed <= 50; ++Seed) {
    ClearTerrain();
    MakeTerrain(Seed);
    const FPublished Reference = Read(*Analyse(true));
    const FPublished Fast = Read(*Analyse(false));
    Walkable += int32(Reference.Points.size());
    EXPECT_EQ(Differences(Reference, Fast), "") << "terrain " << Seed;
  }
  EXPECT_GT(Walkable, 50 * 200) << "the terrains cross the grid tile";
}

}  // namespace
