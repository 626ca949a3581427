#pragma once
// AQD_PlayerCameraManager: the game's camera manager. It fades to black and calls back once
// the screen is fully black (a newer request replaces the pending callback), fades back in,
// and leaves its initialisation for a controller to scripts, which reach the engine's camera
// operations through the AS_ forwards.

#include "Framework/PlayerCameraManager.h"
#include "Object/Delegates.h"

DECLARE_DELEGATE(FQD_OnCameraFadeComplete);

class AQD_PlayerCameraManager : public APlayerCameraManager {
  QD_CLASS(AQD_PlayerCameraManager, APlayerCameraManager)

  void UpdateCamera(float DeltaTime) override;
  // Raises OnInitializeFor only; the engine's own initialisation runs when scripts call it.
  void InitializeFor(APlayerController* PC) override;

  // Fades to black over Duration (scaled by what is left of a partial fade); OnFadedOut runs
  // once the screen is fully black, at once for a zero duration or a screen already black.
  void StartFadeOut(float Duration, FQD_OnCameraFadeComplete OnFadedOut);
  void StartFadeIn(float Duration);
  bool HasPendingFadeCallback() const { return PendingFadeCallback.IsBound(); }

  // Script event of InitializeFor.
  virtual void OnInitializeFor(APlayerController* PC) {}

 protected:
  FMinimalViewInfo AS_GetCameraCacheView() const { return GetCameraCacheView(); }
  void AS_SetCameraCachePOV(const FMinimalViewInfo& InPOV) { SetCameraCachePOV(InPOV); }
  void AS_SetViewTarget(AActor* NewViewTarget, FViewTargetTransitionParams TransitionParams) {
    SetViewTarget(NewViewTarget, TransitionParams);
  }
  void AS_UpdateCamera(float DeltaTime) { UpdateCamera(DeltaTime); }
  APlayerController* GetPCOwner() const { return GetOwningPlayerController(); }
  // Returns the colour scale to the world's default over 5 seconds.
  void SetDefaultColorScale();

 private:
  bool IsFullyFaded() const { return bEnableFading && FadeAmount >= 1.f; }

  FQD_OnCameraFadeComplete PendingFadeCallback;
};
