#pragma once
// ADebugCameraController: a free camera that stands in for a player while the debug camera is
// on. It remembers the controller it stands in for.

#include "Framework/PlayerController.h"
#include "Object/WeakObjectPtr.h"

class ADebugCameraController : public APlayerController {
  QD_CLASS(ADebugCameraController, APlayerController)

  TWeakObjectPtr<APlayerController> OriginalControllerRef;
};
