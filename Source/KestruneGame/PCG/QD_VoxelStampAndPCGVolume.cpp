/*
 * Builds the stamp actor's box through a shared helper and exposes its sizes and the box to
 * reflection.
 */
#include "KestruneGame/PCG/QD_VoxelStampAndPCGVolume.h"

#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"

QD_IMPLEMENT_CLASS(AQD_VoxelStampAndPCGVolume, KestruneGame) {
  R.Config("Engine");
  QD_PROPERTY(R, SizeX, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, SizeY, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, SizeZ, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, BoxComponent, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}

UBoxComponent* QD_StampBox::Create(AVoxelStampActor& Actor, const FVector& Extent) {
  UBoxComponent* Box = Actor.CreateDefaultSubobject<UBoxComponent>("BrushComponent");
  Box->SetupAttachment(Actor.GetRootComponent());
  Box->SetBoxExtent(Extent);
  return Box;
}

// The member defaults are already set when this body runs, so the box starts with half-sizes of
// 1000, 2000 units across on each axis.
AQD_VoxelStampAndPCGVolume::AQD_VoxelStampAndPCGVolume() { BoxComponent = QD_StampBox::Create(*this, FVector(SizeX, SizeY, SizeZ)); }
