/*
 * Exposes two properties to reflection and makes the camera component the actor's root, so placing
 * the actor places the view.
 */
#include "Framework/CameraActor.h"

#include "Framework/CameraComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(ACameraActor, QDFramework) {
  QD_PROPERTY(R, AutoActivateForPlayer);
  QD_PROPERTY(R, CameraComponent);
}

ACameraActor::ACameraActor() {
  CameraComponent = CreateDefaultSubobject<UCameraComponent>("CameraComponent");
  SetRootComponent(CameraComponent.Get());
}
