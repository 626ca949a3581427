/*
 * Registers the paint field's enums, structs and mask-tile class with the reflection system, under
 * the names given here. Properties of placements, resources and resource sets carry CPF_Edit,
 * while those of dabs, mask samples and the mask carry no flags.
 */
#include "QD_PCGPaintTypes.h"

#include "Object/Reflection.h"

// The numbers repeat the enumerators' values in the header, so the two must change together.
QD_IMPLEMENT_ENUM(EQD_PCGPaintSurfaces, QDPCGPaint) {
  E.Value("VoxelOnly", 0);
  E.Value("StaticMeshesOnly", 1);
  E.Value("Both", 2);
}
// SavedPlacement is 0, which is also the value a zeroed field of this type holds.
QD_IMPLEMENT_ENUM(EQD_PCGPaintPlacementMode, QDPCGPaint) {
  E.Value("SavedPlacement", 0);
  E.Value("ReprojectOnSpawn", 1);
}
QD_IMPLEMENT_STRUCT(FQD_PCGPaintPlacement, QDPCGPaint) {
  QD_PROPERTY(R, LocalTransform, CPF_Edit);
  QD_PROPERTY(R, LocalNormal, CPF_Edit);
  QD_PROPERTY(R, Mesh, CPF_Edit);
  QD_PROPERTY(R, Seed, CPF_Edit);
  QD_PROPERTY(R, bStaticMeshSurface, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FQD_PCGPaintResource, QDPCGPaint) {
  QD_PROPERTY(R, Mesh, CPF_Edit);
  QD_PROPERTY(R, Weight, CPF_Edit);
  QD_PROPERTY(R, bAlignToSurface, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FQD_PCGPaintResources, QDPCGPaint) {
  QD_PROPERTY(R, Entries, CPF_Edit);
  QD_PROPERTY(R, Spacing, CPF_Edit);
  QD_PROPERTY(R, bUsePerResourceAlignment, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FQD_PCGPaintDab, QDPCGPaint) {
  QD_PROPERTY(R, Position);
  QD_PROPERTY(R, Normal);
  QD_PROPERTY(R, Radius);
  QD_PROPERTY(R, Depth);
  QD_PROPERTY(R, Falloff);
  QD_PROPERTY(R, bErase);
  QD_PROPERTY(R, bStaticMeshSurface);
}
QD_IMPLEMENT_STRUCT(FQD_PCGPaintMaskSample, QDPCGPaint) {
  QD_PROPERTY(R, Position);
  QD_PROPERTY(R, Normal);
  QD_PROPERTY(R, Depth);
  QD_PROPERTY(R, Coverage);
}
QD_IMPLEMENT_CLASS(UQD_PCGPaintMaskTile, QDPCGPaint) {}
QD_IMPLEMENT_STRUCT(FQD_PCGPaintMask, QDPCGPaint) {
  QD_PROPERTY(R, CellSize);
  QD_PROPERTY(R, SampleCount);
}
