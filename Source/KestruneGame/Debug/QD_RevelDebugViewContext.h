#pragma once
// A script object that draws a debug view of another world (a revel's). It holds the world
// weakly, lets it go when the world is torn down, and answers that world to everything it calls
// while it draws or releases its view.

#include "Object/Delegates.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

class UWorld;

class UQD_RevelDebugViewContext : public UObject {
  QD_CLASS(UQD_RevelDebugViewContext, UObject)
  void BeginDestroy() override;
  UWorld* GetWorld() const override;

  // A world that is invalid or being torn down counts as none; another world first releases
  // the view of the current one.
  void SetInspectedWorld(UWorld* World);
  void DrawInContext(float DeltaTime);

  // Script events.
  virtual void DrawView(float DeltaTime) {}
  virtual void ReleaseContext() {}

  bool IsBoundToTearDown() const { return WorldTearDownHandle.IsValid(); }

 private:
  TWeakObjectPtr<UWorld> InspectedWorld;
  FDelegateHandle WorldTearDownHandle;
};
