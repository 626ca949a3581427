#pragma once
// FPCGPoint: one point of procedural point data. The transform comes first; the metadata entry
// is the 64-bit key of the point's row in its data's attribute set (-1 = none).

#include "Core/CoreMinimal.h"
#include "Core/Math/Color.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Vector.h"
#include "Object/Class.h"
#include "Object/CoreStructs.h"

using PCGMetadataEntryKey = int64;
inline constexpr PCGMetadataEntryKey PCGInvalidEntryKey = -1;

struct FPCGPoint {
  QD_STRUCT(FPCGPoint)

  FTransform Transform;
  float Density = 1.0f;
  FVector BoundsMin = FVector(-1.0, -1.0, -1.0);
  FVector BoundsMax = FVector(1.0, 1.0, 1.0);
  FLinearColor Color = FLinearColor(1.f, 1.f, 1.f, 1.f);
  float Steepness = 0.5f;
  int32 Seed = 0;
  PCGMetadataEntryKey MetadataEntry = PCGInvalidEntryKey;
};
