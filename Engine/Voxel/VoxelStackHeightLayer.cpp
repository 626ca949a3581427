/*
 * Exposes the stack and height layer references to reflection as editable.
 */
#include "Voxel/VoxelStackHeightLayer.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FVoxelStackHeightLayer, QDEngineVoxel) {
  QD_PROPERTY(R, Stack, CPF_Edit);
  QD_PROPERTY(R, Layer, CPF_Edit);
}
