/*
 * Registers the node's settings and applies them to points. The element keeps no state: it reads
 * the settings from the context and hands EditPoints a callback that rewrites locations in the
 * duplicated points. Each axis has its own switch, so an axis left off keeps the point's value.
 */
#include "QD_PCGOverrideLocation.h"

#include "Object/Reflection.h"
#include "QD_PCGPointEditNodes.h"

QD_IMPLEMENT_CLASS(UQD_PCGOverrideLocation, QDPCGExtensions) {
  QD_PROPERTY(R, SetX, CPF_None);
  QD_PROPERTY(R, X, CPF_Edit);
  QD_PROPERTY(R, SetY, CPF_None);
  QD_PROPERTY(R, Y, CPF_Edit);
  QD_PROPERTY(R, SetZ, CPF_None);
  QD_PROPERTY(R, Z, CPF_Edit);
}

namespace {
class FQD_PCGOverrideLocationElement : public IPCGElement {
 protected:
  bool ExecuteInternal(FPCGContext* Context) const override {
    const auto* Settings = Context->GetInputSettings<UQD_PCGOverrideLocation>();
    if (!Settings) return true;
    QD_PCGPointEditNodes::EditPoints(Context, [Settings](TArray<FPCGPoint>& Points) {
      for (FPCGPoint& Point : Points) {
        FVector L = Point.Transform.GetLocation();
        // With only SetZ on and Z at 0, a point at (30, 1, 7) ends at (30, 1, 0).
        if (Settings->SetX) L.X = Settings->X;
        if (Settings->SetY) L.Y = Settings->Y;
        if (Settings->SetZ) L.Z = Settings->Z;
        Point.Transform.SetLocation(L);
      }
    });
    return true;
  }
};
}  // namespace

TArray<FPCGPinProperties> UQD_PCGOverrideLocation::InputPinProperties() const { return QD_PCGPointEditNodes::Pins(); }
TArray<FPCGPinProperties> UQD_PCGOverrideLocation::OutputPinProperties() const { return QD_PCGPointEditNodes::Pins(); }
FPCGElementPtr UQD_PCGOverrideLocation::CreateElement() const { return std::make_shared<FQD_PCGOverrideLocationElement>(); }
