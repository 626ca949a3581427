/*
 * Turns a stream path into terraces in a PCG node. The element takes the first input on its pin
 * and hands a copy of the points, the settings and the context's seed to StepPath. StepPath walks
 * from the last point, the mouth, up to index 1, moving points in place and collecting the extra
 * foot points, which it inserts only after the walk. The output uses the pathfinding node's result
 * label, so both nodes name their output pin alike.
 */
#include "KestruneGame/PCG/QD_StreamPathStepping.h"

#include <cmath>

#include "Core/Math/PositionSeed.h"
#include "Core/Math/RandomStream.h"
#include "KestruneGame/PCG/QD_PCGPointNodes.h"
#include "KestruneGame/PCG/QD_StreamPathfinding.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_StreamPathStepping, KestruneGame) {
  QD_PROPERTY(R, StepHeightMin, CPF_Edit);
  QD_PROPERTY(R, StepHeightMax, CPF_Edit);
  QD_PROPERTY(R, SnapToStepHeight, CPF_Edit);
  QD_PROPERTY(R, StraightenStepSections, CPF_Edit);
  QD_PROPERTY(R, StepPointsHeightFactor, CPF_Edit);
  QD_PROPERTY(R, StepPointsPositionFactor, CPF_Edit);
}

namespace {
// The projection of X on the line through A and B; A when they (almost) coincide.
FVector Project(const FVector& X, const FVector& A, const FVector& B) {
  const FVector Direction = B - A;
  const double LengthSquared = Direction.SizeSquared();
  // Dividing by a near-zero squared length would blow up, so coinciding points project onto A.
  if (LengthSquared < 1e-8) return A;
  return A + Direction * (FVector::DotProduct(X - A, Direction) / LengthSquared);
}

class FQD_StreamPathSteppingElement : public IPCGElement {
 protected:
  bool ExecuteInternal(FPCGContext* Context) const override {
    const auto* Settings = Context->GetInputSettings<UQD_StreamPathStepping>();
    if (!Settings) return true;
    const TArray<FPCGTaggedData> Inputs = Context->InputData.GetInputsByPin(QD_StreamPathStepping::StreamPointsLabel);
    if (Inputs.empty() || !Inputs[0].Data) return true;
    const auto* Spatial = Cast<UPCGSpatialData>(Inputs[0].Data.Get());
    const UPCGPointData* Points = Spatial ? Spatial->ToPointData(Context) : nullptr;
    if (!Points) return true;
    UPCGPointData* Output = QD_PCGPointNodes::MakeFreshOutput(
        Context, QD_StreamPathStepping::StepPath(Points->GetPoints(), *Settings, Context->GetSeed()));
    if (Output) Context->OutputData.TaggedData.push_back({Output, {}, QD_StreamPathfinding::ResultingPointsLabel});
    return true;
  }
};
}  // namespace

TArray<FPCGPoint> QD_StreamPathStepping::StepPath(TArray<FPCGPoint> W, const UQD_StreamPathStepping& Settings, int32 Seed) {
  const size_t N = W.size();
  if (N == 0) return W;
  const int32 MinWhole = FPositionSeed::SaturatingTrunc(Settings.StepHeightMin);
  const int32 MaxWhole = FPositionSeed::SaturatingTrunc(Settings.StepHeightMax);
  // Both ends count: 300 to 1000 gives 701 whole heights. The 64-bit sum cannot overflow for
  // extreme limits, and a maximum below the minimum gives zero or less, which is handled where the
  // height is drawn.
  const int64 Range = static_cast<int64>(MaxWhole) - MinWhole + 1;
  auto Z = [&W](size_t I) { return W[I].Transform.GetLocation().Z; };
  float Terrace = static_cast<float>(Z(N - 1));
  // The first step up from the mouth uses the minimum itself; random heights begin after that
  // step.
  float StepHeight = Settings.StepHeightMin;
  TArray<std::pair<size_t, FPCGPoint>> Feet;
  // Stopping at 1 leaves the source point untouched and guarantees that W[I - 1] exists. A single
  // point passes through unchanged.
  for (size_t I = N - 1; I >= 1; --I) {
    // A step needs the point below it; the mouth has none.
    if (I + 1 < N && std::abs(Z(I) - static_cast<double>(Terrace)) > static_cast<double>(StepHeight)) {
      // A was already snapped in the previous round, while B still has its input position.
      const FVector A = W[I + 1].Transform.GetLocation();
      const FVector B = W[I - 1].Transform.GetLocation();
      const FVector Here = W[I].Transform.GetLocation();
      const double Position = Settings.StepPointsPositionFactor, Straighten = Settings.StraightenStepSections;
      // With a position factor of 0.9, A at X = 0 and this point at X = 1000, the foot goes to X =
      // 900, almost under the step.
      const FVector Q(A.X + (Here.X - A.X) * Position, A.Y + (Here.Y - A.Y) * Position, A.Z);
      const FVector QOnLine = Project(Q, A, B);
      // Starting from a copy of the point below gives the foot that point's other attributes.
      FPCGPoint Foot = W[I + 1];
      Foot.Transform.SetLocation(FVector(Q.X + (QOnLine.X - Q.X) * Straighten, Q.Y + (QOnLine.Y - Q.Y) * Straighten,
                                         static_cast<float>(A.Z + (B.Z - A.Z) * Settings.StepPointsHeightFactor)));
      Feet.emplace_back(I + 1, Foot);
      const FVector HereOnLine = Project(Here, A, B);
      W[I].Transform.SetLocation(
          FVector(Here.X + (HereOnLine.X - Here.X) * Straighten, Here.Y + (HereOnLine.Y - Here.Y) * Straighten, Here.Z));
      // Seeding by index makes a height depend on the seed and the point, not on how many steps
      // came before. The unsigned addition wraps instead of overflowing.
      const FRandomStream Stream(static_cast<int32>(static_cast<uint32>(Seed) + static_cast<uint32>(I)));
      // A fraction of 0.5 over 701 values gives 350, so the next step height is 650. An empty
      // range always gives the minimum.
      const int32 Extra = Range > 0 ? static_cast<int32>(static_cast<double>(Stream.GetFraction()) * static_cast<double>(Range)) : 0;
      StepHeight = static_cast<float>(static_cast<int64>(MinWhole) + Extra);
      // The terrace takes this point's own height before the snap below, so a step point keeps its
      // height apart from float rounding.
      Terrace = static_cast<float>(Z(I));
    }
    FVector L = W[I].Transform.GetLocation();
    // At a factor of 0.7, a point at 200 above a terrace at 0 moves to 200 - 140 = 60.
    L.Z = static_cast<float>(L.Z + (static_cast<double>(Terrace) - L.Z) * Settings.SnapToStepHeight);
    W[I].Transform.SetLocation(L);
  }
  // Highest index first, so each foot lands directly below its step point.
  for (auto& [Index, Foot] : Feet) W.insert(W.begin() + static_cast<std::ptrdiff_t>(Index), Foot);
  return W;
}

TArray<FPCGPinProperties> UQD_StreamPathStepping::InputPinProperties() const {
  return {QD_PCGPointNodes::RequiredPin(QD_StreamPathStepping::StreamPointsLabel, EPCGDataType::Point)};
}
TArray<FPCGPinProperties> UQD_StreamPathStepping::OutputPinProperties() const {
  return {QD_PCGPointNodes::OutputPin(QD_StreamPathfinding::ResultingPointsLabel, EPCGDataType::Point)};
}

FPCGElementPtr UQD_StreamPathStepping::CreateElement() const { return std::make_shared<FQD_StreamPathSteppingElement>(); }
