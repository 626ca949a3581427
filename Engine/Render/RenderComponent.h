#pragma once
// The render-state mark shared by the render records: a component that changed what would be
// drawn counts a mark, so that tests and tools can see that a change was announced.

#include "World/SceneComponent.h"

class URenderedSceneComponent : public USceneComponent {
  QD_CLASS(URenderedSceneComponent, USceneComponent)

  void MarkRenderStateDirty() { ++RenderStateDirtyCount; }
  int32 GetRenderStateDirtyCount() const { return RenderStateDirtyCount; }

 private:
  int32 RenderStateDirtyCount = 0;
};
