/*
 * Traces a downhill path through a cloud of candidate points in a PCG node. The element checks its
 * inputs and settings, then passes the first start point and the first candidate set to FindPath.
 * FindPath builds one FCandidateGrid and queries it for every step, first with the search distance
 * and then, if nothing lower was found, with the wider radius. The grid only narrows down which
 * candidates are looked at; Consider makes the actual choice, so both ways of walking the cells
 * give the same answer.
 */
#include "KestruneGame/PCG/QD_StreamPathfinding.h"

#include <cmath>
#include <unordered_map>

#include "Core/Math/PositionSeed.h"
#include "KestruneGame/PCG/QD_PCGPointNodes.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_StreamPathfinding, KestruneGame) {
  QD_PROPERTY(R, SearchDistance, CPF_Edit);
  QD_PROPERTY(R, LastPointSearchDistanceMultiplier, CPF_Edit);
}

namespace {
using namespace QD_StreamPathfinding;

// Candidates by horizontal cell (cells a little wider than the search distance, so rounding
// never hides one), each cell's indices ascending. Candidates with a non-finite location can
// never be within reach and are left out.
class FCandidateGrid {
 public:
  FCandidateGrid(const TArray<FPCGPoint>& InPoints, float Radius)
      : Points(InPoints), CellSize(static_cast<double>(Radius) * (1.0 + 1e-5)) {
    for (size_t I = 0; I < Points.size(); ++I) {
      const FVector L = Points[I].Transform.GetLocation();
      if (!std::isfinite(L.X) || !std::isfinite(L.Y) || !std::isfinite(L.Z)) continue;
      Cells[Key(CellOf(L.X), CellOf(L.Y))].push_back(static_cast<int32>(I));
    }
  }

  // The lowest candidate strictly below From within Radius (first in array order among equal
  // heights); INDEX_NONE when there is none.
  int32 FindLowest(const FVector& From, float Radius) const {
    // Squared distances are compared in float, and a candidate exactly on the radius counts as out
    // of reach.
    const float RadiusSquared = Radius * Radius;
    int32 Best = INDEX_NONE;
    auto Consider = [&](int32 I) {
      const FVector L = Points[static_cast<size_t>(I)].Transform.GetLocation();
      // Distance is measured horizontally only, so a steep drop does not put a candidate out of
      // reach. The strict height test also rules out the current point itself. Both tests are
      // negated so that a NaN rejects the candidate.
      if (!(static_cast<float>(FVector::DistSquared2D(From, L)) < RadiusSquared) || !(L.Z < From.Z)) return;
      if (Best == INDEX_NONE) {
        Best = I;
        return;
      }
      const double BestZ = Points[static_cast<size_t>(Best)].Transform.GetLocation().Z;
      // Cells are not visited in array order, so equal heights need the index comparison to keep
      // the result deterministic.
      if (L.Z < BestZ || (L.Z == BestZ && I < Best)) Best = I;
    };
    // The near search at 3000 has cells of 3000.03 and a reach of 1, so it checks 3 x 3 cells. A
    // doubled radius has a reach of 2 and checks 5 x 5.
    const double Reach = std::ceil(static_cast<double>(Radius) / CellSize);
    // A reach of many cells (a huge multiplier) is cheaper as one walk over every candidate.
    if (!(Reach <= 8.0) || static_cast<double>(Cells.size()) < (2 * Reach + 1) * (2 * Reach + 1)) {
      for (const auto& [CellKey, Indices] : Cells) {
        for (int32 I : Indices) Consider(I);
      }
      return Best;
    }
    const int64 R = static_cast<int64>(Reach);
    const int64 CX = CellOf(From.X), CY = CellOf(From.Y);
    for (int64 DX = -R; DX <= R; ++DX) {
      for (int64 DY = -R; DY <= R; ++DY) {
        const auto Found = Cells.find(Key(CX + DX, CY + DY));
        if (Found == Cells.end()) continue;
        for (int32 I : Found->second) Consider(I);
      }
    }
    return Best;
  }

 private:
  // Floor, unlike plain truncation, keeps the cells on both sides of zero apart: with 3000.03 wide
  // cells, -100 falls in cell -1 and 100 in cell 0.
  int64 CellOf(double V) const { return FPositionSeed::SaturatingTrunc64(std::floor(V / CellSize)); }
  // Each index keeps its low 32 bits, so X = 2 and Y = -1 give 0x2FFFFFFFF. Cells 2^32 apart share
  // a key, which only adds candidates that the distance test then rejects.
  static uint64 Key(int64 X, int64 Y) { return (static_cast<uint64>(X) << 32) ^ (static_cast<uint64>(Y) & 0xffffffffu); }

  // Held by reference, so the candidate array must outlive the grid and must not change while it
  // is in use.
  const TArray<FPCGPoint>& Points;
  double CellSize;
  std::unordered_map<uint64, TArray<int32>> Cells;
};

class FQD_StreamPathfindingElement : public IPCGElement {
 protected:
  bool ExecuteInternal(FPCGContext* Context) const override {
    const auto* Settings = Context->GetInputSettings<UQD_StreamPathfinding>();
    if (!Settings) return true;
    const TArray<FPCGTaggedData> Candidates = Context->InputData.GetInputsByPin(PathfindingPointsLabel);
    const TArray<FPCGTaggedData> Starts = Context->InputData.GetInputsByPin(StartPointLabel);
    if (Candidates.empty() || Starts.empty() || !Candidates[0].Data || !Starts[0].Data) return true;
    // The negated test also catches NaN. Infinity is refused separately because the cell size is
    // derived from this distance.
    if (!(Settings->SearchDistance > 0.f) || !std::isfinite(Settings->SearchDistance)) {
      PCGLog::LogError(Context, NSLOCTEXT("QD_StreamPathfinding", "InvalidSearchDistance", "SearchDistance must be above zero."));
      return true;
    }
    const auto* CandidateData = Cast<UPCGSpatialData>(Candidates[0].Data.Get());
    const auto* StartData = Cast<UPCGSpatialData>(Starts[0].Data.Get());
    const UPCGPointData* CandidatePoints = CandidateData ? CandidateData->ToPointData(Context) : nullptr;
    const UPCGPointData* StartPoints = StartData ? StartData->ToPointData(Context) : nullptr;
    if (!CandidatePoints || !StartPoints) return true;
    // An empty start set falls back to a default-constructed point; beyond the first, further
    // start points are ignored.
    const FPCGPoint Start = StartPoints->GetPoints().empty() ? FPCGPoint() : StartPoints->GetPoints()[0];
    UPCGPointData* Output = QD_PCGPointNodes::MakeFreshOutput(
        Context, FindPath(Start, CandidatePoints->GetPoints(), Settings->SearchDistance, Settings->LastPointSearchDistanceMultiplier));
    if (Output) Context->OutputData.TaggedData.push_back({Output, {}, ResultingPointsLabel});
    return true;
  }
};
}  // namespace

TArray<FPCGPoint> QD_StreamPathfinding::FindPath(const FPCGPoint& Start, const TArray<FPCGPoint>& Candidates, float SearchDistance,
                                                 float Multiplier) {
  TArray<FPCGPoint> Path;
  // FindPath can be called without the element, so it repeats the check that keeps the grid's cell
  // size above zero.
  if (!(SearchDistance > 0.f)) return Path;
  const float WideRadius = SearchDistance * Multiplier;
  const FCandidateGrid Grid(Candidates, SearchDistance);
  FPCGPoint P = Start;
  // Every appended step is strictly lower than the one before; a non-finite height could never
  // be undercut, so the path ends there.
  while (std::isfinite(P.Transform.GetLocation().Z)) {
    const FVector From = P.Transform.GetLocation();
    const int32 Near = Grid.FindLowest(From, SearchDistance);
    // Without a near candidate Next stays at P, whose equal height triggers the wide search below.
    FPCGPoint Next = Near == INDEX_NONE ? P : Candidates[static_cast<size_t>(Near)];
    FRotator Rotation = Next.Transform.Rotator();
    // A near step keeps its candidate's pitch and yaw but loses its roll.
    Rotation.Roll = 0.0;
    Next.Transform.SetRotation(FQuat(Rotation));
    if (Next.Transform.GetLocation().Z >= From.Z) {
      const int32 Far = Grid.FindLowest(From, WideRadius);
      Next = Far == INDEX_NONE ? P : Candidates[static_cast<size_t>(Far)];
      const FVector To = Next.Transform.GetLocation();
      // This distance includes height, unlike the horizontal search, so a steep drop also gets
      // filled in.
      const double Distance = FVector::Dist(From, To);
      if (Distance > SearchDistance) {
        // A jump of 6000 at a search distance of 3000 gives 1 + ceil(1.6) = 3 parts, so two points
        // are added, at one third and two thirds of the way.
        const int64 Count = 1 + static_cast<int64>(std::ceil(0.8 * Distance / SearchDistance));
        const float Step = 1.0f / static_cast<float>(Count);
        for (int64 K = 1; K < Count; ++K) {
          FPCGPoint Between = P;
          Between.Transform.SetLocation(From + (To - From) * static_cast<double>(static_cast<float>(K) * Step));
          Path.push_back(Between);
        }
      }
      // When the wide search finds nothing, Next is P again and the path ends. Otherwise each
      // round goes strictly lower, so no candidate is used twice and the loop must finish.
      if (To.Z >= From.Z) break;
    }
    Path.push_back(Next);
    P = Next;
  }
  return Path;
}

TArray<FPCGPinProperties> UQD_StreamPathfinding::InputPinProperties() const {
  return {QD_PCGPointNodes::RequiredPin(PathfindingPointsLabel, EPCGDataType::Point),
          QD_PCGPointNodes::RequiredPin(StartPointLabel, EPCGDataType::Point)};
}
TArray<FPCGPinProperties> UQD_StreamPathfinding::OutputPinProperties() const {
  return {QD_PCGPointNodes::OutputPin(ResultingPointsLabel, EPCGDataType::Point)};
}

FPCGElementPtr UQD_StreamPathfinding::CreateElement() const { return std::make_shared<FQD_StreamPathfindingElement>(); }
