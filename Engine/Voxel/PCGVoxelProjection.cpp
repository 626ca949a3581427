/*
 * Implements two graph nodes whose elements both run on the main thread. The waiting element
 * reports itself unfinished while a voxel world is not ready, then forwards its input. The
 * projection element takes the subsystem's layers once, then handles each input point data
 * separately: every point is moved to the surface or dropped, and the survivors go to a new point
 * data with the input's tags. Height layers are solved with one sample per point, other layers by
 * iterating along the distance gradient.
 */
#include "Voxel/PCGVoxelProjection.h"

#include <algorithm>
#include <cmath>

#include "Object/Reflection.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGData.h"
#include "Voxel/VoxelLayerSampling.h"
#include "Voxel/VoxelSubsystem.h"
#include "Voxel/VoxelWorld.h"
#include "World/ActorIterator.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UPCGWaitForVoxelWorldSettings, VoxelPCG) {}
QD_IMPLEMENT_CLASS(UPCGVoxelProjectionSettings, VoxelPCG) {
  QD_PROPERTY(R, Layer, CPF_Edit);
  QD_PROPERTY(R, KillDistance, CPF_Edit);
  QD_PROPERTY(R, Tolerance, CPF_Edit);
  QD_PROPERTY(R, MaxSteps, CPF_Edit);
  QD_PROPERTY(R, bUpdateRotation, CPF_Edit);
  QD_PROPERTY(R, bForceDirection, CPF_Edit);
  QD_PROPERTY(R, bTrackLayerChanges, CPF_Edit);
}

namespace {
// Copies each input record and changes only its pin, as downstream nodes look for the output
// label.
void PassThrough(FPCGContext* Context) {
  for (const FPCGTaggedData& Input : Context->InputData.GetInputsByPin(PCGPinConstants::DefaultInputLabel)) {
    FPCGTaggedData& Record = Context->OutputData.TaggedData.emplace_back(Input);
    Record.Pin = PCGPinConstants::DefaultOutputLabel;
  }
}

class FPCGWaitForVoxelWorldElement : public IPCGElement {
 public:
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }

 protected:
  bool ExecuteInternal(FPCGContext* Context) const override {
    UPCGComponent* Source = Context->GetSourceComponent();
    UWorld* World = Source ? Source->GetWorld() : nullptr;
    if (World) {
      for (TActorIterator<AVoxelWorld> It(World); It; ++It) {
        // Returning false means not done yet, so nothing may be written to the output before this
        // point. With no world, or no voxel world in it, the input passes at once.
        if (IsValid(*It) && !It->IsVoxelWorldReady()) return false;
      }
    }
    PassThrough(Context);
    return true;
  }
};

class FPCGVoxelProjectionElement : public IPCGElement {
 public:
  // The layers' picture is taken on the game thread.
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }

 protected:
  bool ExecuteInternal(FPCGContext* Context) const override;
};

bool FPCGVoxelProjectionElement::ExecuteInternal(FPCGContext* Context) const {
  const auto* Settings = Context->GetInputSettings<UPCGVoxelProjectionSettings>();
  UPCGComponent* Source = Context->GetSourceComponent();
  UVoxelSubsystem* Subsystem = Source ? UVoxelSubsystem::Get(Source->GetWorld()) : nullptr;
  // A missing layer or subsystem finishes the node with no output rather than leaving it pending.
  if (!Settings || !Subsystem || !Settings->Layer.IsValid()) return true;
  const std::shared_ptr<const FVoxelLayers> Layers = Subsystem->GetLayers();
  const FVoxelWeakStackLayer Layer(Settings->Layer);
  if (!Layers || !Layers->HasLayer(Layer)) return true;
  const bool bHeight = Layer.Type == EVoxelLayerType::Height;
  const int32 Steps = std::clamp(Settings->MaxSteps, 0, UPCGVoxelProjectionSettings::MaxStepsLimit);
  const double Tolerance = std::max(0.0, double(Settings->Tolerance));
  const double Kill = std::max(0.0, double(Settings->KillDistance));
  // Half the span of the central differences below: samples lie 10 units to either side, 20 apart.
  constexpr double Step = 10.0;
  const TArray<const UVoxelMetadata*> NoMetadata;
  auto Height = [&](double X, double Y) { return double(Layers->SampleHeight(Layer, X, Y, NoMetadata, nullptr)); };
  auto Distance = [&](const FVector& P) { return double(Layers->SampleDistance(Layer, P)); };
  for (const FPCGTaggedData& Input : Context->InputData.GetInputsByPin(PCGPinConstants::DefaultInputLabel)) {
    const auto* In = Cast<UPCGPointData>(Input.Data.Get());
    if (!In) continue;
    auto* Out = FPCGContext::NewObject_AnyThread<UPCGPointData>(Context);
    Out->InitializeFromData(In);
    for (const FPCGPoint& Point : In->Points) {
      FVector P = Point.Transform.GetLocation();
      FVector Normal(0.0, 0.0, 1.0);
      if (bHeight) {
        const double Z = Height(P.X, P.Y);
        // A height that is not finite means no surface here, and the point is dropped.
        if (!std::isfinite(Z)) continue;
        P.Z = Z;
        const double DX = Height(P.X + Step, P.Y) - Height(P.X - Step, P.Y);
        const double DY = Height(P.X, P.Y + Step) - Height(P.X, P.Y - Step);
        // The normal of a height field is (-dZ/dX, -dZ/dY, 1), here scaled by the 20 unit span. A
        // rise of 20 across it gives (-20, 0, 20), a 45 degree tilt. Next to a hole the normal
        // stays straight up.
        if (std::isfinite(DX) && std::isfinite(DY)) Normal = FVector(-DX, -DY, 2.0 * Step).GetSafeNormal();
      } else {
        double D = Distance(P);
        // Each step moves by the signed distance against the gradient: at D = 30 with the gradient
        // pointing up, the point drops 30, and a negative D moves it the other way. The distance
        // is sampled again after each move because one step lands exactly only where the field is
        // a true distance.
        for (int32 I = 0; I < Steps && std::isfinite(D) && std::abs(D) > Tolerance; ++I) {
          const FVector Gradient(Distance(P + FVector(Step, 0, 0)) - Distance(P - FVector(Step, 0, 0)),
                                 Distance(P + FVector(0, Step, 0)) - Distance(P - FVector(0, Step, 0)),
                                 Distance(P + FVector(0, 0, Step)) - Distance(P - FVector(0, 0, Step)));
          const FVector Direction = Gradient.GetSafeNormal();
          // A flat field gives no direction to follow; the distance reached so far is then judged
          // by the kill check.
          if (Direction.IsNearlyZero()) break;
          P -= Direction * D;
          D = Distance(P);
        }
        // Runs also for points that never moved. A KillDistance below Tolerance drops points the
        // loop had accepted: with 1 and 5, a point at distance 3 takes no step and is dropped.
        if (!std::isfinite(D) || std::abs(D) > Kill) continue;
        // Sampled anew, since the loop's last gradient belongs to the position before the final
        // move.
        const FVector Gradient(Distance(P + FVector(Step, 0, 0)) - Distance(P - FVector(Step, 0, 0)),
                               Distance(P + FVector(0, Step, 0)) - Distance(P - FVector(0, Step, 0)),
                               Distance(P + FVector(0, 0, Step)) - Distance(P - FVector(0, 0, Step)));
        if (!Gradient.IsNearlyZero()) Normal = Gradient.GetSafeNormal();
      }
      // Starts from a copy, so everything but location and, if asked, rotation stays as it was in
      // the input.
      FPCGPoint& Projected = Out->Points.emplace_back(Point);
      Projected.Transform.SetLocation(P);
      if (Settings->bUpdateRotation) Projected.Transform.SetRotation(QD::Voxel::RotationFromZ(Normal));
    }
    // Added even when every point was dropped, so each point input has its output.
    Context->OutputData.TaggedData.push_back({Out, Input.Tags, PCGPinConstants::DefaultOutputLabel});
  }
  return true;
}
}  // namespace

FPCGElementPtr UPCGWaitForVoxelWorldSettings::CreateElement() const { return std::make_shared<FPCGWaitForVoxelWorldElement>(); }
FPCGElementPtr UPCGVoxelProjectionSettings::CreateElement() const { return std::make_shared<FPCGVoxelProjectionElement>(); }
