#include "PCG/PCGPoint.h"

#include "Object/Reflection.h"
#include "PCG/PCGContext.h"

QD_IMPLEMENT_STRUCT(FPCGPoint, PCG) {
  R.Property("Transform", &FPCGPoint::Transform, CPF_Edit);
  R.Property("Density", &FPCGPoint::Density, CPF_Edit);
  R.Property("BoundsMin", &FPCGPoint::BoundsMin, CPF_Edit);
  R.Property("BoundsMax", &FPCGPoint::BoundsMax, CPF_Edit);
  R.Property("Color", &FPCGPoint::Color, CPF_Edit);
  R.Property("Steepness", &FPCGPoint::Steepness, CPF_Edit);
  R.Property("Seed", &FPCGPoint::Seed, CPF_Edit);
  R.Property("MetadataEntry", &FPCGPoint::MetadataEntry);
}

QD_IMPLEMENT_STRUCT(FPCGContext, PCG) {
  R.Property("SettingsSeed", &FPCGContext::SettingsSeed);
  R.Property("SourceComponentSeed", &FPCGContext::SourceComponentSeed);
}

int32 PCGHelpers::ComputeSeed(int32 A, int32 B) {
  const uint32 UA = static_cast<uint32>(A) * 196314165u + 907633515u;
  const uint32 UB = static_cast<uint32>(B) * 73148459u + 453816763u;
  return static_cast<int32>(UA ^ UB);
}
