#pragma once
// The paint field's nodes. Saved Points turns the field's voxel-painted placements into points
// (Z axis on the painted normal, "Mesh" and "PaintPlacementIndex" attributes); Projection Filter
// keeps the projected points that landed near their painted place and face its way, restores
// their painted transform (with the projected location), and adds the static-mesh placements;
// Sampler serves the editor's painting and gives nothing in the game. The first two work in
// slices of about 4 ms and resume where they stopped.

#include "PCG/PCGContext.h"
#include "PCG/PCGSettings.h"

class UPCGPointData;

namespace QD_PCGPaint {
inline const FName MeshAttribute("Mesh");
extern const FName PaintPlacementIndexAttribute;
}  // namespace QD_PCGPaint

struct FQD_PCGPaintContext : FPCGContext {
  int32 NextPointIndex = 0;
  int32 NextPlacementIndex = 0;
  int32 AcceptedVoxelCount = 0;
  bool bOutputCreated = false;
  UPCGPointData* Output = nullptr;
};

class UQD_PCGPaintSavedPoints : public UPCGSettings {
  QD_CLASS(UQD_PCGPaintSavedPoints, UPCGSettings)
  TArray<FPCGPinProperties> InputPinProperties() const override { return {}; }

 protected:
  FPCGElementPtr CreateElement() const override;
};

class UQD_PCGPaintProjectionFilter : public UPCGSettings {
  QD_CLASS(UQD_PCGPaintProjectionFilter, UPCGSettings)

 protected:
  FPCGElementPtr CreateElement() const override;
};

class UQD_PCGPaintSampler : public UPCGSettings {
  QD_CLASS(UQD_PCGPaintSampler, UPCGSettings)
  TArray<FPCGPinProperties> InputPinProperties() const override { return {}; }

 protected:
  FPCGElementPtr CreateElement() const override;
};
