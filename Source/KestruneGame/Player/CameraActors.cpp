/*
 * Sets up two small actors, a follow camera and a character spawner, whose constructors fix their
 * components, replication and ticking.
 */
#include "KestruneGame/Character/KestruneCharacterSpawner.h"
#include "Framework/CameraComponent.h"
#include "Object/Reflection.h"
#include "KestruneGame/Player/QD_FollowCamera.h"

QD_IMPLEMENT_CLASS(AQD_FollowCamera, KestruneGame) {
  R.Property("CameraComponent", &AQD_FollowCamera::CameraComponent, CPF_BlueprintVisible);
}

AQD_FollowCamera::AQD_FollowCamera() {
  PrimaryActorTick.bCanEverTick = true;
  CameraComponent = CreateDefaultSubobject<UCameraComponent>("CameraComponent");
  // The camera is the root, so moving the actor moves the view.
  SetRootComponent(CameraComponent.Get());
}

QD_IMPLEMENT_CLASS(AKestruneCharacterSpawner, KestruneGame) {}

AKestruneCharacterSpawner::AKestruneCharacterSpawner() {
  bReplicates = false;
  PrimaryActorTick.bCanEverTick = true;
  // Ticking is allowed but starts switched off, so the spawner does not tick until something
  // enables it.
  PrimaryActorTick.bStartWithTickEnabled = false;
}
UCameraComponent* AQD_FollowCamera::GetCameraComponent() const { return CameraComponent.Get(); }
