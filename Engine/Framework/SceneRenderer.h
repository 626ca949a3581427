#pragma once
// What the renderer leaves behind for the game to read, without drawing anything. After each
// frame of a game world that a game instance's local players look at, the world's view
// locations are their cameras', and every visible primitive inside one of those views gets the
// world's time as its last render time. A view is the camera's frustum at its field of view
// (drawn at 16:9), reaching as far as a primitive's draw distance (unbounded when it has none).
// Worlds nobody looks at on this machine (dedicated servers, worlds of a game instance without
// local players) are left as they are.

#include "Core/Math/Rotator.h"
#include "Core/Math/Vector.h"
#include "Core/CoreMinimal.h"

class UPrimitiveComponent;
class UWorld;

namespace QD::Rendering {
struct FSceneViewInfo {
  FVector Location = FVector::ZeroVector;
  FRotator Rotation = FRotator::ZeroRotator;
  // Horizontal field of view, degrees.
  float FOV = 90.f;
};

// Whether the machine draws the world this frame: a game world, not a dedicated server, whose
// game instance has local players.
bool IsWorldDrawn(const UWorld* World);
// The views of the world's local player controllers, in actor order (their cameras' cached
// views; without a camera, their view point).
TArray<FSceneViewInfo> GatherLocalPlayerViews(const UWorld* World);
// A sphere inside the view's frustum, and not beyond MaxDrawDistance of its origin (0: no limit).
bool IsSphereInView(const FSceneViewInfo& View, const FVector& Center, double Radius, double MaxDrawDistance);
// Whether the primitive is drawn in the view (visible, in its actor's shown state, in view).
bool IsPrimitiveInView(const UPrimitiveComponent* Primitive, const FSceneViewInfo& View);
// The end-of-frame step for one world: sets its view locations and the primitives' render times.
void RenderWorldViews(UWorld* World);
}  // namespace QD::Rendering
