#pragma once
// The world's mesh-blend activator: ticks its logic every frame (editor worlds too, not while
// paused), follows "r.MeshBlend.Enable", and takes full-refresh requests from the game.

#include "MeshBlendActivatorLogic.h"
#include "World/Actor.h"
#include "World/WorldSubsystem.h"

class UMeshBlendActivatorSubsystem : public UTickableWorldSubsystem {
  QD_CLASS(UMeshBlendActivatorSubsystem, UTickableWorldSubsystem)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // None without a world or such a subsystem.
  static UMeshBlendActivatorSubsystem* GetInstance(const UObject* WorldContextObject);
  // Taken up by the next tick while blending is enabled: a soft full refresh of the world.
  void RequestFullRefresh() {
    bPendingFullRefresh = true;
    ++FullRefreshRequestCount;
  }
  bool IsFullRefreshPending() const { return bPendingFullRefresh; }
  // Requests made over the subsystem's life, for tools and tests that check a caller asked.
  int32 GetFullRefreshRequestCount() const { return FullRefreshRequestCount; }
  void RefreshActor(AActor* Actor, bool bSoftReset);

  void PostInitialize() override;
  void Deinitialize() override;
  void Tick(float DeltaTime) override;
  bool IsTickableInEditor() const override { return true; }

  TObjectPtr<UMeshBlendActivatorLogic> MeshBlendActivatorLogic;
  bool CachedCVarMeshBlendEnable = true;

 private:
  bool bPendingFullRefresh = false;
  int32 FullRefreshRequestCount = 0;
};

// A placeable marker with no behaviour of its own.
class AMeshBlendActivator : public AActor {
  QD_CLASS(AMeshBlendActivator, AActor)
};
