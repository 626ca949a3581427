/*
 * Passes each point set on the input through AdjustRiver and emits the result as new point data.
 * AdjustRiver is a pure function of the point array and depends on its order, so points must
 * arrive in river order.
 */
#include "KestruneGame/PCG/QD_PCGAdjustRiverPoints.h"

#include "KestruneGame/PCG/QD_PCGPointNodes.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_PCGAdjustRiverPoints, KestruneGame) {}

namespace {
const FString Namespace = "QD_AdjustRiverPoints";
const FName OutputLabel("Adjusted Points");

class FQD_PCGAdjustRiverPointsElement : public IPCGElement {
 public:
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }

 protected:
  bool ExecuteInternal(FPCGContext* Context) const override {
    for (const FPCGTaggedData& Input : QD_PCGPointNodes::SpatialInputs(Context, Namespace)) {
      const QD_PCGPointNodes::FPassThrough Pass = QD_PCGPointNodes::Begin(Context, Input, OutputLabel, Namespace);
      if (!Pass.Points) continue;
      UPCGPointData* Output = QD_PCGPointNodes::MakeOutputFrom(Context, Pass.Points);
      if (!Output) continue;
      Output->SetPoints(QD_PCGAdjustRiverPoints::AdjustRiver(Pass.Points->GetPoints()));
      QD_PCGPointNodes::Finish(Context, Pass, Output);
    }
    return true;
  }
};
}  // namespace

// Heights 10, 12, 14, 13, 7 show the method. The climb starts at 12 and ends before 7, so Start is
// 10, Target is 7 and Run is 3. The 12 is dropped, 14 and 13 become about 9 and 8, and the result
// is 10, 9, 8, 7.
TArray<FPCGPoint> QD_PCGAdjustRiverPoints::AdjustRiver(const TArray<FPCGPoint>& P) {
  TArray<FPCGPoint> Out;
  const size_t N = P.size();
  Out.reserve(N);
  if (N == 0) return Out;
  // Reads the heights of the input, never the rebuilt ones, so comparisons are not affected by
  // earlier changes.
  auto Z = [&P](size_t I) { return P[I].Transform.GetLocation().Z; };
  Out.push_back(P[0]);
  // The climbing runs are contiguous and handled whole, so the walk jumps past each run instead
  // of keeping a list of handled indices.
  size_t I = 1;
  while (I < N) {
    if (Z(I - 1) >= Z(I)) {
      Out.push_back(P[I]);
      ++I;
      continue;
    }
    const double Start = Z(I - 1);
    size_t K = I + 1;
    while (K < N && !(Z(K) <= Start)) ++K;
    const double Target = K < N ? Z(K) : Z(N - 1);
    // At least 1, because K starts at I + 1, so the division below is defined. A run of 1 rebuilds
    // nothing: 10, 12, 9 becomes 10, 9.
    const size_t Run = K - I;
    const float Step = 1.0f / static_cast<float>(Run);
    for (size_t M = 1; M < Run; ++M) {
      const FPCGPoint& Source = P[I + M];
      // Starts from a default point, so just position, rotation, scale, density and seed come from
      // the source; other fields, such as the metadata entry, take their defaults.
      FPCGPoint Rebuilt;
      const FVector L = Source.Transform.GetLocation();
      const double Factor = static_cast<double>(static_cast<float>(M) * Step);
      Rebuilt.Transform = FTransform(FQuat(Source.Transform.Rotator()), FVector(L.X, L.Y, Start + Factor * (Target - Start)),
                                     Source.Transform.GetScale3D());
      Rebuilt.Density = Source.Density;
      Rebuilt.Seed = Source.Seed;
      Out.push_back(Rebuilt);
    }
    // Continues at the point that ended the run. It is lower than its input neighbour, so the next
    // pass copies it unchanged.
    I = K;
  }
  return Out;
}

TArray<FPCGPinProperties> UQD_PCGAdjustRiverPoints::InputPinProperties() const {
  return {QD_PCGPointNodes::RequiredPin(PCGPinConstants::DefaultInputLabel, EPCGDataType::Point, true)};
}

FPCGElementPtr UQD_PCGAdjustRiverPoints::CreateElement() const { return std::make_shared<FQD_PCGAdjustRiverPointsElement>(); }
