#include "PCG/PCGPoint.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FPCGPoint, PCG) {
  QD_PROPERTY(R, Transform, CPF_Edit);
  QD_PROPERTY(R, Density, CPF_Edit);
  QD_PROPERTY(R, BoundsMin, CPF_Edit);
  QD_PROPERTY(R, BoundsMax, CPF_Edit);
  QD_PROPERTY(R, Color, CPF_Edit);
  QD_PROPERTY(R, Steepness, CPF_Edit);
  QD_PROPERTY(R, Seed, CPF_Edit);
  QD_PROPERTY(R, MetadataEntry);
}

