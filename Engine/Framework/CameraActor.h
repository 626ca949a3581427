#pragma once
// ACameraActor: a camera placed in a level. One set to auto-activate for a player becomes that
// local player's view target when the controller manages its camera target automatically.

#include "Framework/CameraComponent.h"
#include "World/Actor.h"


class ACameraActor : public AActor {
  QD_CLASS(ACameraActor, AActor)

  ACameraActor();

  // The local player index the camera activates for; INDEX_NONE for none.
  int32 GetAutoActivatePlayerIndex() const { return AutoActivateForPlayer; }
  UCameraComponent* GetCameraComponent() const { return CameraComponent.Get(); }

  int32 AutoActivateForPlayer = INDEX_NONE;

 private:
  TObjectPtr<UCameraComponent> CameraComponent;
};
