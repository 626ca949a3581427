#pragma once
// AQD_FollowCamera: a camera actor whose root is its camera.

#include "World/Actor.h"

class UCameraComponent;

class AQD_FollowCamera : public AActor {
  QD_CLASS(AQD_FollowCamera, AActor)

  AQD_FollowCamera();

  UCameraComponent* GetCameraComponent() const;

 private:
  TObjectPtr<UCameraComponent> CameraComponent;
};
