#pragma once
// UQD_PCGLevelRemovalSubsystem: keeps the procedural-generation scheduler off the runtime
// components of a level that is leaving the world. As a level's removal begins, its activated
// runtime-generated PCG components are switched off (while "ks.PCG.DeactivateOnLevelRemoval"
// is not 0) and remembered; when the level is added back they are switched on again.
// Components that were off before the removal stay off.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"
#include "World/WorldSubsystem.h"

class ULevel;
class UPCGComponent;
class UWorld;

class UQD_PCGLevelRemovalSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_PCGLevelRemovalSubsystem, UWorldSubsystem)

  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;
  bool DoesSupportWorldType(EWorldType::Type WorldType) const override;

  // The components this subsystem switched off that are still waiting for their level.
  int32 GetNumDeactivatedComponents() const { return Num(DeactivatedComponents); }

 private:
  // The engine's notifications: a level's removal begins, and a level was added.
  void OnLevelRemovedFromWorld(ULevel* Level, UWorld* World);
  void OnLevelAddedToWorld(ULevel* Level, UWorld* World);

  TArray<TWeakObjectPtr<UPCGComponent>> DeactivatedComponents;
  FDelegateHandle RemovalHandle;
  FDelegateHandle AddedHandle;
};
