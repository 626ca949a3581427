/*
 * Builds a ticking camera actor whose root component is the camera itself, so moving the actor
 * moves the view, and gives callers that camera through GetCameraComponent.
 */
#include "KestruneGame/Character/QD_FollowCamera.h"

#include "Framework/CameraComponent.h"
#include "KestruneGame/Character/KestruneCharacterSpawner.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(AQD_FollowCamera, KestruneGame) {
  QD_PROPERTY(R, CameraComponent, CPF_BlueprintVisible);
}

AQD_FollowCamera::AQD_FollowCamera() {
  PrimaryActorTick.bCanEverTick = true;
  CameraComponent = CreateDefaultSubobject<UCameraComponent>("CameraComponent");
  SetRootComponent(CameraComponent.Get());
}
UCameraComponent* AQD_FollowCamera::GetCameraComponent() const { return CameraComponent.Get(); }
