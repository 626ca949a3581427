/*
 * Registers the invoker component's class with reflection, exposing its radius and enabled flag.
 */
#include "Voxel/VoxelCollisionInvokerComponent.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UVoxelCollisionInvokerComponent, QDEngineVoxel) {
  QD_PROPERTY(R, Radius, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, bEnabled, CPF_Edit | CPF_BlueprintVisible);
}
