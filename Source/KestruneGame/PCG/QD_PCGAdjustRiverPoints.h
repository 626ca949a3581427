#pragma once
// River point adjustment: makes a river's points (source to mouth) run downhill. Where the river
// climbs, the first climbing point is dropped and the rest of the climb is laid on a straight
// slope from the last point before it to the next point that is not higher.

#include "PCG/PCGSettings.h"

class UQD_PCGAdjustRiverPoints : public UPCGSettings {
  QD_CLASS(UQD_PCGAdjustRiverPoints, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override;

 protected:
  FPCGElementPtr CreateElement() const override;
};

namespace QD_PCGAdjustRiverPoints {
TArray<FPCGPoint> AdjustRiver(const TArray<FPCGPoint>& Points);
}
