#pragma once
// UCheatManager: the cheats of one local player controller, with the extension objects that
// modules attach to it. Whoever creates a cheat manager calls InitCheatManager once, which
// tells everyone registered for the creation notification.

#include "Object/Delegates.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

class ADebugCameraController;
class APlayerController;
class UCheatManager;

class UCheatManagerExtension : public UObject {
  QD_CLASS(UCheatManagerExtension, UObject)

  UCheatManager* GetCheatManager() const;
  virtual void AddedToCheatManager() {}
  virtual void RemovedFromCheatManager() {}
};

DECLARE_MULTICAST_DELEGATE_OneParam(FOnCheatManagerCreated, UCheatManager*);

class UCheatManager : public UObject {
  QD_CLASS(UCheatManager, UObject)

  // A cheat manager of the class (UCheatManager when none) for the controller, initialised.
  static UCheatManager* CreateCheatManager(APlayerController* OwningController, UClass* CheatClass = nullptr);

  // Raises the creation notification; once per cheat manager.
  virtual void InitCheatManager();
  APlayerController* GetPlayerController() const;

  // No duplicate of one object; the extension is told it was added.
  void AddCheatManagerExtension(UCheatManagerExtension* Extension);
  void RemoveCheatManagerExtension(UCheatManagerExtension* Extension);
  const TArray<TObjectPtr<UCheatManagerExtension>>& GetCheatManagerExtensions() const { return CheatManagerExtensions; }

  // Exec cheats. Fly and Ghost make the controller's character fly (Ghost also without
  // collision), Walk ends either; PlayersOnly toggles the world's players-only mode (applied at
  // the start of the next frame); ToggleDebugCamera starts or ends a debug camera controller
  // that stands in for this player.
  virtual void Fly();
  virtual void Ghost();
  virtual void Walk();
  virtual void PlayersOnly();
  virtual void ToggleDebugCamera();
  // This controller's debug camera, while it is on.
  ADebugCameraController* GetDebugCameraController() const;

  static FDelegateHandle RegisterForOnCheatManagerCreated(FOnCheatManagerCreated::FDelegate&& Delegate);
  static void UnregisterFromOnCheatManagerCreated(FDelegateHandle Handle);

 private:
  TArray<TObjectPtr<UCheatManagerExtension>> CheatManagerExtensions;
  TObjectPtr<ADebugCameraController> DebugCameraControllerRef;
  bool bInitialized = false;
};
