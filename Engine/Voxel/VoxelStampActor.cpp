/*
 * Creates the stamp component as the actor's root, so placing the actor places the stamp.
 */
#include "Voxel/VoxelStampActor.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(AVoxelStampActor, QDEngineVoxel) { QD_PROPERTY(R, StampComponent); }

AVoxelStampActor::AVoxelStampActor() {
  StampComponent = CreateDefaultSubobject<UVoxelStampComponent>("StampComponent");
  SetRootComponent(StampComponent.Get());
}
