#pragma once
// Tickable objects: plain C++ objects the engine ticks once per frame, after the worlds and
// before the core ticker. An object registers itself when constructed and leaves when destroyed;
// objects made or destroyed during the pass are safe (new ones tick from the next frame).

#include "Core/CoreTypes.h"

class FTickableGameObject {
 public:
  FTickableGameObject();
  virtual ~FTickableGameObject();
  FTickableGameObject(const FTickableGameObject&) = delete;
  FTickableGameObject& operator=(const FTickableGameObject&) = delete;

  virtual void Tick(float DeltaTime) = 0;
  // Asked every frame before Tick.
  virtual bool IsTickable() const { return true; }

  // Ticks every registered object that is tickable (the engine calls this).
  static void TickObjects(float DeltaTime);
};
