/*
 * Registers the start-point actor's class with its root component exposed to blueprints, and
 * builds each instance as a bare scene root with ticking switched off.
 */
#include "KestruneGame/Player/QD_StartPointActor.h"

#include "KestruneGame/Player/KestrunePlayerJoinFlowComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(AQD_StartPointActor, KestruneGame) {
  R.Property("SceneRootComponent", &AQD_StartPointActor::SceneRootComponent, CPF_BlueprintVisible);
}

AQD_StartPointActor::AQD_StartPointActor() {
  PrimaryActorTick.bCanEverTick = false;
  SceneRootComponent = CreateDefaultSubobject<USceneComponent>("SceneRootComponent");
  SetRootComponent(SceneRootComponent.Get());
}
