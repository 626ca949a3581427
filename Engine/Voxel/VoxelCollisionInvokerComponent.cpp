#include "Voxel/VoxelCollisionInvokerComponent.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UVoxelCollisionInvokerComponent, QDEngineVoxel) {
  R.Property("Radius", &UVoxelCollisionInvokerComponent::Radius, CPF_Edit | CPF_BlueprintVisible);
}
