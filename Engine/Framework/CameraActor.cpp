#include "Framework/CameraActor.h"

#include "Framework/CameraComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(ACameraActor, QDFramework) {
  R.Property("AutoActivateForPlayer", &ACameraActor::AutoActivateForPlayer);
  R.Property("CameraComponent", &ACameraActor::CameraComponent);
}

ACameraActor::ACameraActor() {
  CameraComponent = CreateDefaultSubobject<UCameraComponent>("CameraComponent");
  SetRootComponent(CameraComponent.Get());
}
