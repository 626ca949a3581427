/*
 * Sorts the points of each input by a key made from the seed and the coordinates, then walks that
 * order and takes each point that lies far enough from the earlier picks. Pick does this without
 * the graph context and returns indices; the element turns them into copied points, either the
 * picks or their complement. An input that cannot supply the whole target is skipped before its
 * output is finished. The inputs share the seed but no running state, so one input's result does
 * not affect another's.
 */
#include "KestruneGame/PCG/QD_PCGSelectRandomPoints.h"

#include "Core/IntroSort.h"
#include "Core/Math/PositionSeed.h"
#include "KestruneGame/PCG/QD_PCGPointNodes.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_PCGSelectRandomPoints, KestruneGame) {
  QD_PROPERTY(R, TargetPointAmount, CPF_Edit);
  QD_PROPERTY(R, MinimumAllowedDistance, CPF_Edit);
  QD_PROPERTY(R, InvertSelection, CPF_Edit);
}

namespace {
const FString Namespace = "QD_SelectRandomPoints";
const FName SelectedLabel("Selected Points");

class FQD_PCGSelectRandomPointsElement : public IPCGElement {
 public:
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }

 protected:
  bool ExecuteInternal(FPCGContext* Context) const override;
};

bool FQD_PCGSelectRandomPointsElement::ExecuteInternal(FPCGContext* Context) const {
  const auto* Settings = Context->GetInputSettings<UQD_PCGSelectRandomPoints>();
  if (!Settings) return true;
  const int32 Target = Settings->TargetPointAmount;
  // With a zero target no input is visited, so an inverted selection also gives nothing here,
  // rather than every point.
  if (Target == 0) {
    PCGLog::LogVerbose(Context, NSLOCTEXT(Namespace, "SkippedTargetNumberIsZero", "Skipped - Target point number is zero"));
    return true;
  }
  const int32 Seed = Context->GetSeed();
  for (const FPCGTaggedData& Input : QD_PCGPointNodes::SpatialInputs(Context, Namespace)) {
    const QD_PCGPointNodes::FPassThrough Pass = QD_PCGPointNodes::Begin(Context, Input, SelectedLabel, Namespace);
    if (!Pass.Points) continue;
    UPCGPointData* Output = QD_PCGPointNodes::MakeOutputFrom(Context, Pass.Points);
    const TArray<FPCGPoint>& Points = Pass.Points->GetPoints();
    if (!Output) continue;
    // An equal count passes: 5 points with a target of 5 can still succeed, provided no two of
    // them are too close.
    if (Num(Points) < Target) {
      PCGLog::LogVerbose(Context, NSLOCTEXT(Namespace, "SkippedRatioHigherThanOne", "Skipped - Target point number higher than original"));
      continue;
    }
    const QD_PCGSelectRandomPoints::FPicks Picks = QD_PCGSelectRandomPoints::Pick(Points, Seed, Target, Settings->MinimumAllowedDistance);
    const TArray<int32>& Picked = Picks.Picked;
    // The target is all or nothing: 4 picks for a target of 5 copy no points, in inverted mode
    // too.
    if (Num(Picked) < Target) {
      PCGLog::LogVerbose(Context, NSLOCTEXT(Namespace, "SkippedTargetPointAmountNotReached", "Skipped - Target point amount not reached"));
      continue;
    }
    TArray<FPCGPoint>& OutPoints = Output->GetMutablePoints();
    if (Settings->InvertSelection) {
      // One flag per point avoids searching the picks for each index. The rest are copied in key
      // order, not input order. Picks are distinct indices into Points, so the size subtraction
      // below cannot wrap.
      TArray<uint8> IsPicked(Points.size(), 0);
      for (int32 Index : Picked) IsPicked[static_cast<size_t>(Index)] = 1;
      OutPoints.reserve(Points.size() - Picked.size());
      for (int32 Index : Picks.Order) {
        if (!IsPicked[static_cast<size_t>(Index)]) OutPoints.push_back(Points[static_cast<size_t>(Index)]);
      }
    } else {
      OutPoints.reserve(Picked.size());
      for (int32 Index : Picked) OutPoints.push_back(Points[static_cast<size_t>(Index)]);
    }
    QD_PCGPointNodes::Finish(Context, Pass, Output);
  }
  return true;
}
}  // namespace

// Unsigned arithmetic lets large values wrap instead of overflowing. Seed 10 at (1.5, 2.25, 3.5)
// has the sum 7.25, truncated to 7, so the key is 17 * 196314165 + 907633515 = 4244974320.
// Locations with equal truncated sums, such as (1, 2, 4) and (4, 2, 1), share a key.
uint32 QD_PCGSelectRandomPoints::SortKey(int32 Seed, const FVector& Location) {
  const double Sum = Location.X + Location.Y + Location.Z;
  const uint32 T = static_cast<uint32>(static_cast<uint64>(FPositionSeed::SaturatingTrunc64(Sum)));
  return (static_cast<uint32>(Seed) + T) * 196314165u + 907633515u;
}

QD_PCGSelectRandomPoints::FPicks QD_PCGSelectRandomPoints::Pick(const TArray<FPCGPoint>& Points, int32 Seed, int32 Target,
                                                                float MinimumAllowedDistance) {
  FPicks Out;
  // Keys once per point; the index breaks ties so the order never depends on the sort.
  TArray<std::pair<uint32, int32>> Keyed;
  Keyed.reserve(Points.size());
  for (size_t I = 0; I < Points.size(); ++I) Keyed.emplace_back(SortKey(Seed, Points[I].Transform.GetLocation()), static_cast<int32>(I));
  QD::IntroSort(Keyed, [](const auto& A, const auto& B) { return A < B; });
  Out.Order.reserve(Keyed.size());
  for (const auto& [Key, Index] : Keyed) Out.Order.push_back(Index);
  // Every pass of the walk sorts by the same key and walks in the same order, so one pass
  // decides whether the target is reached.
  TArray<FVector> PickedLocations;
  // A negative target is raised to 0 first, since the cast to size_t would turn it into a huge
  // reservation.
  Out.Picked.reserve(static_cast<size_t>(std::max(Target, 0)));
  for (int32 Index : Out.Order) {
    if (Num(Out.Picked) >= Target) break;
    const FVector Location = Points[static_cast<size_t>(Index)].Transform.GetLocation();
    bool bFar = true;
    for (const FVector& Other : PickedLocations) {
      // The comparison is strict: with a minimum of 1 and a pick at X = 0, a point at 0.6 is
      // rejected and one at 1.0 is kept. A minimum of 0 accepts coinciding points. A rejected
      // point needs no second look, because the picks only grow.
      if (static_cast<float>(FVector::Dist(Location, Other)) < MinimumAllowedDistance) {
        bFar = false;
        break;
      }
    }
    if (!bFar) continue;
    Out.Picked.push_back(Index);
    PickedLocations.push_back(Location);
  }
  return Out;
}

TArray<FPCGPinProperties> UQD_PCGSelectRandomPoints::InputPinProperties() const {
  return {QD_PCGPointNodes::RequiredPin(PCGPinConstants::DefaultInputLabel, EPCGDataType::Point, true)};
}

FPCGElementPtr UQD_PCGSelectRandomPoints::CreateElement() const { return std::make_shared<FQD_PCGSelectRandomPointsElement>(); }
