/*
 * Registers the point's fields with the reflection system under their member names; all but the
 * metadata entry key carry the edit flag.
 */
#include "PCG/PCGPoint.h"

#include "Object/Reflection.h"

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

