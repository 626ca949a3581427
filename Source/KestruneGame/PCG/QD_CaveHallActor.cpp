/*
 * Builds the hall's box in the constructor and registers the sizes and box for reflection.
 */
#include "KestruneGame/PCG/QD_CaveHallActor.h"

#include "KestruneGame/PCG/QD_VoxelStampAndPCGVolume.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"

QD_IMPLEMENT_CLASS(AQD_CaveHallActor, KestruneGame) {
  R.Config("Engine");
  QD_PROPERTY(R, SizeX, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, SizeY, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, SizeZ, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, BoxComponent, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}

// Runs before edited sizes are applied, so the box starts from the in-class defaults.
AQD_CaveHallActor::AQD_CaveHallActor() { BoxComponent = QD_StampBox::Create(*this, FVector(SizeX, SizeY, SizeZ)); }
