#include "KestruneGame/PCG/QD_PCGRemoveDuplicates2D.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "Core/Math/PositionSeed.h"
#include "KestruneGame/PCG/QD_PCGPointNodes.h"
#include "Object/Reflection.h"
#include "PCG/PCGAttributeAccessor.h"

QD_IMPLEMENT_CLASS(UQD_PCGRemoveDuplicates2D, KestruneGame) { QD_PROPERTY(R, ProximityThreshold, CPF_Edit); }

namespace {
const FString Namespace = "QD_PCGRemoveDuplicates2D";
const FName OutputLabel("Output points");

// Candidate junction points by horizontal cell, each cell's indices ascending, so the first
// junction in array order is the smallest index any neighbouring cell gives. The cells are a
// little wider than the threshold, so a pair within it always lies in neighbouring cells even
// after rounding.
class FJunctionGrid {
 public:
  FJunctionGrid(const TArray<FPCGPoint>& Points, float Threshold) : CellSize(static_cast<double>(Threshold) * (1.0 + 1e-5)) {
    for (size_t I = 0; I < Points.size(); ++I) {
      const float X = static_cast<float>(Points[I].Transform.GetLocation().X);
      const float Y = static_cast<float>(Points[I].Transform.GetLocation().Y);
      if (!std::isfinite(X) || !std::isfinite(Y)) {
        Unplaced.push_back(static_cast<int32>(I));
        continue;
      }
      Cells[Key(CellOf(X), CellOf(Y))].push_back(static_cast<int32>(I));
    }
  }

  // The smallest index in the neighbourhood of (X, Y) that Accept takes, or INDEX_NONE. Points
  // that have no cell (non-finite coordinates) are asked as well: the threshold test cannot
  // skip them.
  template <typename AcceptT>
  int32 FindFirst(float X, float Y, const AcceptT& Accept) const {
    int32 Best = INDEX_NONE;
    auto Consider = [&](const TArray<int32>& Indices) {
      for (int32 Index : Indices) {
        if (Best != INDEX_NONE && Index >= Best) return;
        if (Accept(Index)) {
          Best = Index;
          return;
        }
      }
    };
    Consider(Unplaced);
    const int64 CX = CellOf(X), CY = CellOf(Y);
    for (int64 DX = -1; DX <= 1; ++DX) {
      for (int64 DY = -1; DY <= 1; ++DY) {
        const auto Found = Cells.find(Key(CX + DX, CY + DY));
        if (Found != Cells.end()) Consider(Found->second);
      }
    }
    return Best;
  }

 private:
  int64 CellOf(float V) const { return FPositionSeed::SaturatingTrunc64(std::floor(static_cast<double>(V) / CellSize)); }
  static uint64 Key(int64 X, int64 Y) { return (static_cast<uint64>(X) << 32) ^ (static_cast<uint64>(Y) & 0xffffffffu); }

  double CellSize;
  std::unordered_map<uint64, TArray<int32>> Cells;
  TArray<int32> Unplaced;
};

class FQD_PCGRemoveDuplicates2DElement : public IPCGElement {
 public:
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }

 protected:
  bool ExecuteInternal(FPCGContext* Context) const override;
};

bool FQD_PCGRemoveDuplicates2DElement::ExecuteInternal(FPCGContext* Context) const {
  const auto* Settings = Context->GetInputSettings<UQD_PCGRemoveDuplicates2D>();
  if (!Settings) return true;
  for (const FPCGTaggedData& Input : QD_PCGPointNodes::SpatialInputs(Context, Namespace)) {
    const QD_PCGPointNodes::FPassThrough Pass = QD_PCGPointNodes::Begin(Context, Input, OutputLabel, Namespace);
    if (!Pass.Points) continue;
    UPCGPointData* Output = QD_PCGPointNodes::MakeOutputFrom(Context, Pass.Points);
    if (!Output) continue;
    TArray<FPCGPoint> Points = Pass.Points->GetPoints();
    // Without a readable "RiverIndex" every point is river 0, which no river number matches.
    TArray<double> Rivers(Points.size(), 0.0);
    const UPCGData* Duplicate = Pass.Points->DuplicateData(Context, true);
    const auto Selector = FPCGAttributePropertySelector::CreateAttributeSelector("RiverIndex");
    const auto Accessor = Duplicate ? PCGAttributeAccessorHelpers::CreateConstAccessor(Duplicate, Selector) : nullptr;
    const auto Keys = Duplicate ? PCGAttributeAccessorHelpers::CreateConstKeys(Duplicate, Selector) : nullptr;
    if (Accessor && Keys) {
      for (size_t I = 0; I < Points.size(); ++I) {
        double Value = 0.0;
        if (Accessor->Get<double>(Value, static_cast<int32>(I), *Keys)) Rivers[I] = Value;
      }
    }
    QD_PCGRemoveDuplicates2D::JoinRivers(Points, Rivers, Settings->ProximityThreshold);
    Output->SetPoints(std::move(Points));
    QD_PCGPointNodes::Finish(Context, Pass, Output);
  }
  return true;
}
}  // namespace

void QD_PCGRemoveDuplicates2D::JoinRivers(TArray<FPCGPoint>& Points, const TArray<double>& RiverIndices, float Threshold) {
  const size_t N = Points.size();
  if (RiverIndices.size() != N || N == 0) return;
  // The rivers are numbered 1, 2, ... up to the largest index; a number no point carries has
  // nothing to do, so only the whole numbers present are walked, ascending.
  TArray<double> Rivers;
  for (double V : RiverIndices) {
    if (V >= 1.0 && std::isfinite(V) && V == std::floor(V)) Rivers.push_back(V);
  }
  std::sort(Rivers.begin(), Rivers.end());
  Rivers.erase(std::unique(Rivers.begin(), Rivers.end()), Rivers.end());
  if (Rivers.empty()) return;

  auto Whole = [](double V) { return FPositionSeed::SaturatingTrunc(V); };
  TSet<int32> Joined;
  TArray<uint8> Removed(N, 0);
  // A positive finite threshold can be answered by cells; anything else (0 meets only exact
  // coincidences, negative never meets, NaN skips nothing) by the plain scan.
  const bool bGrid = Threshold > 0.f && std::isfinite(Threshold);
  std::optional<FJunctionGrid> Grid;
  if (bGrid) Grid.emplace(Points, Threshold);

  for (const double River : Rivers) {
    bool bJoined = false;
    for (size_t J = 0; J < N; ++J) {
      if (Removed[J] || RiverIndices[J] != River) continue;
      if (bJoined) {
        Removed[J] = 1;
        continue;
      }
      const FVector LJ = Points[J].Transform.GetLocation();
      const float XJ = static_cast<float>(LJ.X), YJ = static_cast<float>(LJ.Y);
      auto Accept = [&](int32 I) {
        const size_t UI = static_cast<size_t>(I);
        const double V = RiverIndices[UI];
        if (Removed[UI] || V == River) return false;
        const FVector LI = Points[UI].Transform.GetLocation();
        if (std::abs(XJ - static_cast<float>(LI.X)) > Threshold || std::abs(YJ - static_cast<float>(LI.Y)) > Threshold) return false;
        return !Joined.contains(Whole(V));
      };
      int32 Junction = INDEX_NONE;
      if (Grid && std::isfinite(XJ) && std::isfinite(YJ)) {
        Junction = Grid->FindFirst(XJ, YJ, Accept);
      } else {
        for (size_t I = 0; I < N && Junction == INDEX_NONE; ++I) {
          if (Accept(static_cast<int32>(I))) Junction = static_cast<int32>(I);
        }
      }
      if (Junction == INDEX_NONE) continue;
      const FTransform Target = Points[static_cast<size_t>(Junction)].Transform;
      const float ZI = static_cast<float>(Target.GetLocation().Z);
      const float D = std::abs(ZI - static_cast<float>(LJ.Z));
      // Lift the river upstream of the junction where it lies below it.
      for (size_t K = J + 1; K-- > 0;) {
        if (Removed[K]) continue;
        if (RiverIndices[K] != River) break;
        FVector L = Points[K].Transform.GetLocation();
        if (L.Z < ZI) {
          L.Z += D;
          Points[K].Transform.SetLocation(L);
        }
      }
      Points[J].Transform = Target;
      Joined.insert(Whole(River));
      bJoined = true;
    }
  }
  size_t Kept = 0;
  for (size_t I = 0; I < N; ++I) {
    if (!Removed[I]) Points[Kept++] = Points[I];
  }
  Points.resize(Kept);
}

TArray<FPCGPinProperties> UQD_PCGRemoveDuplicates2D::InputPinProperties() const {
  return {QD_PCGPointNodes::RequiredPin(PCGPinConstants::DefaultInputLabel, EPCGDataType::Point, true)};
}

FPCGElementPtr UQD_PCGRemoveDuplicates2D::CreateElement() const { return std::make_shared<FQD_PCGRemoveDuplicates2DElement>(); }
