/*
 * Answers navigation questions by tracing against the world's collision, with no stored mesh. The
 * navigation system finds or spawns navigation data for an agent size and passes queries on to it.
 * The data divides the ground into square cells: ProjectPoint drops a point to the floor, while
 * the random-point and path searches spread cell by cell through SampleFloor and CanStep. SetAgent
 * fixes the cell size and the heights these use, so it runs before new data is handed out.
 */
#include "AI/NavigationSystem.h"

#include <cmath>
#include <deque>
#include <unordered_set>

#include "Framework/AIController.h"
#include "Framework/Character.h"
#include "Framework/CharacterMovementComponent.h"
#include "Object/Reflection.h"
#include "Physics/CollisionQueries.h"
#include "Physics/ShapeComponent.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UNavigationQueryFilter, QDAI) {}
QD_IMPLEMENT_CLASS(ANavigationData, QDAI) {}
QD_IMPLEMENT_CLASS(UNavigationSystemV1, QDAI) {}

namespace {
// Floors steeper than this are not walkable.
constexpr double MinFloorNormalZ = 0.7071;

struct FCell {
  int64 X = 0;
  int64 Y = 0;
  bool operator==(const FCell&) const = default;
};
struct FCellHash {
  size_t operator()(const FCell& C) const { return std::hash<int64>()(C.X * 73856093 ^ C.Y * 19349663); }
};
struct FOpenCell {
  FCell Cell;
  FVector Floor;
};
// Pawns stand on the ground; they are not part of it.
const FCollisionResponseParams& GroundResponses() {
  // Were pawns hit, a trace could take a pawn's capsule for the floor or for a wall between cells.
  static const FCollisionResponseParams Params = [] {
    FCollisionResponseParams P;
    P.CollisionResponse.SetResponse(ECC_Pawn, ECR_Ignore);
    return P;
  }();
  return Params;
}
constexpr int32 Dx[4] = {1, -1, 0, 0};
constexpr int32 Dy[4] = {0, 0, 1, -1};
}  // namespace

bool GetNavAgentPropertiesOf(const AActor* Actor, FNavAgentProperties& Out) {
  // A controller is answered for by its pawn. Anything that isn't a character with a capsule
  // returns false and leaves Out unchanged.
  if (const auto* Controller = Cast<AAIController>(Actor)) Actor = Controller->GetPawn();
  const auto* Character = Cast<ACharacter>(Actor);
  const UCapsuleComponent* Capsule = Character ? Character->GetCapsuleComponent() : nullptr;
  if (!Capsule) return false;
  Out.AgentRadius = Capsule->GetScaledCapsuleRadius();
  Out.AgentHeight = Capsule->GetScaledCapsuleHalfHeight() * 2.f;
  if (const UCharacterMovementComponent* Movement = Character->GetCharacterMovement()) {
    Out.bCanJump = Movement->NavAgentProps.bCanJump;
  }
  return true;
}

ANavigationData::ANavigationData() { bHidden = true; }

void ANavigationData::SetAgent(const FNavAgentProperties& Props) {
  Agent = Props;
  // A cell is as wide as the agent, within limits: radius 42 gives 84, radius 3 gives 10, radius
  // 150 gives 200.
  CellSize = std::clamp(double(Props.AgentRadius) * 2.0, 10.0, 200.0);
}

FSharedConstNavQueryFilter ANavigationData::GetQueryFilter(UClass*, const UObject* Querier) const {
  auto Filter = std::make_shared<FNavigationQueryFilter>();
  Filter->Querier = Querier;
  return Filter;
}

bool ANavigationData::SampleFloor(double X, double Y, double Z, double& OutZ) const {
  const UWorld* World = GetWorld();
  if (!World) return false;
  // Z is the floor height of the cell the search comes from. With step height 35, agent height 180
  // and Z 100, the trace runs from 136 down to -115. It can thus find floors too low to step to,
  // which CanStep refuses.
  const double Up = Agent.AgentStepHeight + 1.0;
  const double Down = Agent.AgentHeight + Agent.AgentStepHeight;
  FHitResult Hit;
  FCollisionQueryParams Params(FName("NavigationData"), false);
  if (!QD::Physics::LineTraceSingleByChannel(World, Hit, FVector(X, Y, Z + Up), FVector(X, Y, Z - Down),
                                             ECC_WorldStatic, Params, GroundResponses())) {
    return false;
  }
  // The Z of a surface normal is the cosine of its slope: 40 degrees gives 0.766 and passes, 50
  // degrees gives 0.643 and does not.
  if (Hit.bStartPenetrating || Hit.ImpactNormal.Z < MinFloorNormalZ) return false;
  OutZ = Hit.ImpactPoint.Z;
  return true;
}

bool ANavigationData::CanStep(const FVector& From, const FVector& To) const {
  if (std::abs(To.Z - From.Z) > Agent.AgentStepHeight) return false;
  // The trace runs just above step height, so a ledge the agent can climb doesn't block it but a
  // wall does. Both searches call this after SampleFloor succeeded, so a world exists.
  const FVector Knee(0, 0, Agent.AgentStepHeight + 1.0);
  FHitResult Hit;
  FCollisionQueryParams Params(FName("NavigationData"), false);
  return !QD::Physics::LineTraceSingleByChannel(GetWorld(), Hit, From + Knee, To + Knee, ECC_WorldStatic, Params, GroundResponses());
}

bool ANavigationData::ProjectPoint(const FVector& Point, FNavLocation& Out, const FVector& Extent) const {
  const UWorld* World = GetWorld();
  if (!World || Point.ContainsNaN() || Extent.ContainsNaN()) return false;
  FHitResult Hit;
  FCollisionQueryParams Params(FName("NavigationData"), false);
  // Only Extent.Z sets the reach; X and Y are checked for NaN but not searched. The absolute value
  // keeps a negative extent from turning the trace upside down.
  const FVector Top = Point + FVector(0, 0, std::abs(Extent.Z));
  const FVector Bottom = Point - FVector(0, 0, std::abs(Extent.Z));
  if (!QD::Physics::LineTraceSingleByChannel(World, Hit, Top, Bottom, ECC_WorldStatic, Params, GroundResponses())) {
    return false;
  }
  if (Hit.bStartPenetrating || Hit.ImpactNormal.Z < MinFloorNormalZ) return false;
  Out.Location = Hit.ImpactPoint;
  return true;
}

bool ANavigationData::GetRandomReachablePointInRadius(const FVector& Origin, float Radius, FNavLocation& Out,
                                                      FRandomStream& Stream) const {
  // Written as a negation so that a NaN radius is refused along with a negative one.
  if (Origin.ContainsNaN() || !(Radius >= 0.f)) return false;
  const double R2 = double(Radius) * Radius;
  // Floor, not truncation: with CellSize 84, X -10 falls in cell -1 and X 10 in cell 0, while a
  // cast alone would put both in 0.
  auto CellOf = [&](const FVector& P) { return FCell{int64(std::floor(P.X / CellSize)), int64(std::floor(P.Y / CellSize))}; };
  std::unordered_set<FCell, FCellHash> Seen;
  std::deque<FOpenCell> Open;
  TArray<FVector> Reached;
  Open.push_back({CellOf(Origin), Origin});
  Seen.insert(Open.front().Cell);
  // Seen also counts cells that turned out unwalkable, so the limit bounds the traces made, not
  // just the points found.
  while (!Open.empty() && int32(Seen.size()) < MaxSearchCells) {
    const FOpenCell Here = Open.front();
    Open.pop_front();
    Reached.push_back(Here.Floor);
    for (int32 D = 0; D < 4; ++D) {
      const FCell Next{Here.Cell.X + Dx[D], Here.Cell.Y + Dy[D]};
      if (Seen.contains(Next)) continue;
      const double Cx = (double(Next.X) + 0.5) * CellSize;
      const double Cy = (double(Next.Y) + 0.5) * CellSize;
      if ((Cx - Origin.X) * (Cx - Origin.X) + (Cy - Origin.Y) * (Cy - Origin.Y) > R2) continue;
      Seen.insert(Next);
      double Z = 0;
      if (!SampleFloor(Cx, Cy, Here.Floor.Z, Z)) continue;
      const FVector Floor(Cx, Cy, Z);
      if (CanStep(Here.Floor, Floor)) Open.push_back({Next, Floor});
    }
  }
  if (Reached.empty()) return false;
  // With 8 points, a draw of 0.6 gives 4.8 and picks index 4; the min keeps a product that comes
  // to 8 inside the array.
  const int32 Pick = std::min(int32(Reached.size()) - 1, int32(Stream.FRand() * float(Reached.size())));
  Out.Location = Reached[size_t(Pick)];
  return true;
}

bool ANavigationData::TestPath(const FVector& Start, const FVector& End, bool bRequireNavigableEnd) const {
  const FVector Extent(CellSize, CellSize, Agent.AgentHeight);
  FNavLocation From, To;
  if (!ProjectPoint(Start, From, Extent)) return false;
  const bool bEndOnGround = ProjectPoint(End, To, Extent);
  // An end off the ground fails only if the query demands ground there; otherwise its raw position
  // names the goal cell.
  if (!bEndOnGround && bRequireNavigableEnd) return false;
  auto CellOf = [&](const FVector& P) { return FCell{int64(std::floor(P.X / CellSize)), int64(std::floor(P.Y / CellSize))}; };
  const FCell Goal = CellOf(bEndOnGround ? To.Location : End);
  std::unordered_set<FCell, FCellHash> Seen;
  std::deque<FOpenCell> Open;
  Open.push_back({CellOf(From.Location), From.Location});
  Seen.insert(Open.front().Cell);
  while (!Open.empty() && int32(Seen.size()) < MaxSearchCells) {
    const FOpenCell Here = Open.front();
    Open.pop_front();
    // Reaching the goal's cell is enough, and a start in that cell succeeds at once. Running out
    // of cells or hitting the search limit counts as no path.
    if (Here.Cell == Goal) return true;
    for (int32 D = 0; D < 4; ++D) {
      const FCell Next{Here.Cell.X + Dx[D], Here.Cell.Y + Dy[D]};
      if (Seen.contains(Next)) continue;
      Seen.insert(Next);
      const double Cx = (double(Next.X) + 0.5) * CellSize;
      const double Cy = (double(Next.Y) + 0.5) * CellSize;
      double Z = 0;
      if (!SampleFloor(Cx, Cy, Here.Floor.Z, Z)) continue;
      const FVector Floor(Cx, Cy, Z);
      if (CanStep(Here.Floor, Floor)) Open.push_back({Next, Floor});
    }
  }
  return false;
}

UNavigationSystemV1* UNavigationSystemV1::GetCurrent(const UWorld* World) {
  return World ? UWorld::GetSubsystem<UNavigationSystemV1>(World) : nullptr;
}

void UNavigationSystemV1::Deinitialize() {
  NavDataSet.clear();
  MainNavData = nullptr;
  Super::Deinitialize();
}

ANavigationData* UNavigationSystemV1::GetNavDataForProps(const FNavAgentProperties& Props) {
  // An equivalent size reuses its data. Once 16 are listed, a new size gets the main data instead,
  // though that was made for another agent.
  for (const TObjectPtr<ANavigationData>& Data : NavDataSet) {
    if (IsValid(Data.Get()) && Data->GetConfig().IsEquivalent(Props)) return Data.Get();
  }
  UWorld* World = GetWorld();
  if (!World) return nullptr;
  // One data per agent size; a handful of sizes exist, so the set stays small.
  if (NavDataSet.size() >= 16) return MainNavData.Get();
  auto* Data = World->SpawnActor<ANavigationData>();
  if (!Data) return nullptr;
  Data->SetAgent(Props);
  NavDataSet.push_back(Data);
  if (!IsValid(MainNavData.Get())) MainNavData = Data;
  return Data;
}

ANavigationData* UNavigationSystemV1::GetDefaultNavDataInstance() {
  // The main data is the first one spawned; if it is gone, default agent properties find or spawn
  // another.
  if (ANavigationData* Main = MainNavData.Get(); IsValid(Main)) return Main;
  return GetNavDataForProps(FNavAgentProperties());
}

bool UNavigationSystemV1::ProjectPointToNavigation(const FVector& Point, FNavLocation& Out, const FVector& Extent,
                                                   const ANavigationData* NavData,
                                                   FSharedConstNavQueryFilter) const {
  return IsValid(NavData) && NavData->ProjectPoint(Point, Out, Extent);
}

bool UNavigationSystemV1::GetRandomReachablePointInRadius(const FVector& Origin, float Radius, FNavLocation& Out,
                                                          const ANavigationData* NavData,
                                                          FSharedConstNavQueryFilter) {
  return IsValid(NavData) && NavData->GetRandomReachablePointInRadius(Origin, Radius, Out, RandomStream);
}

bool UNavigationSystemV1::TestPathSync(const FPathFindingQuery& Query, EPathFindingMode) const {
  const ANavigationData* Data = Query.NavData.Get();
  return IsValid(Data) && Data->TestPath(Query.StartLocation, Query.EndLocation, Query.bRequireNavigableEndLocation);
}
