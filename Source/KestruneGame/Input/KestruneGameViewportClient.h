#pragma once
// UKestruneGameViewportClient: the game's viewport client. Each frame it hands every player's
// view point to the significance manager. Its viewport console is always the plain engine
// console. A viewport that merely loses focus (a widget takes the keyboard) keeps held keys
// pressed; deactivating the window lets go of every controller's keys; regaining focus applies
// each local player's UI input configuration again.

#include "Object/WeakObjectPtr.h"
#include "UI/CommonGameViewportClient.h"

class APlayerController;

class UKestruneGameViewportClient : public UCommonGameViewportClient {
  QD_CLASS(UKestruneGameViewportClient, UCommonGameViewportClient)

  void Tick(float DeltaTime) override;
  void SetupInitialLocalPlayer() override;
  void LostFocus() override;
  void ReceivedFocus() override;
  void Deactivated() override;

  APlayerController* GetCachedLocalPlayerController() const { return CachedLocalPlayerController.Get(); }

 private:
  // The world, when it is not being torn down.
  UWorld* GetLiveWorld() const;

  TWeakObjectPtr<APlayerController> CachedLocalPlayerController;
};
