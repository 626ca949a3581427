/*
 * Runs a callback when a fade to black completes, by checking the fade amount after every engine
 * camera update. One callback slot is shared by both fade directions: starting either fade empties
 * it first, so a superseded callback is dropped without being run.
 */
#include "KestruneGame/Player/QD_PlayerCameraManager.h"

#include <algorithm>
#include <utility>

#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "World/World.h"
#include "World/WorldSettings.h"

QD_IMPLEMENT_CLASS(AQD_PlayerCameraManager, KestruneGame) {
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, OnInitializeFor, FUNC_Event | FUNC_BlueprintEvent | FUNC_Native, {"PC"});
  QD_FUNCTION(R, AS_GetCameraCacheView, Callable | FUNC_BlueprintPure);
  QD_FUNCTION(R, AS_SetCameraCachePOV, Callable, {"InPOV"});
  QD_FUNCTION(R, AS_SetViewTarget, Callable, {"NewViewTarget", "TransitionParams"});
  QD_FUNCTION(R, AS_UpdateCamera, Callable, {"DeltaTime"});
  QD_FUNCTION(R, GetPCOwner, Callable | FUNC_BlueprintPure);
  QD_FUNCTION(R, SetPCOwner, Callable, {"InOwner"});
  QD_FUNCTION(R, SetDefaultColorScale, Callable);
}

void AQD_PlayerCameraManager::InitializeFor(APlayerController* PC) { OnInitializeFor(PC); }

void AQD_PlayerCameraManager::UpdateCamera(float DeltaTime) {
  Super::UpdateCamera(DeltaTime);
  if (IsFullyFaded() && PendingFadeCallback.IsBound()) {
    // The slot is emptied before the call, because the callback may start another fade and store
    // its own callback there. Clearing afterwards would wipe that new one.
    FQD_OnCameraFadeComplete Callback = std::move(PendingFadeCallback);
    PendingFadeCallback = FQD_OnCameraFadeComplete();
    Callback.ExecuteIfBound();
  }
}

void AQD_PlayerCameraManager::StartFadeOut(float Duration, FQD_OnCameraFadeComplete OnFadedOut) {
  PendingFadeCallback = FQD_OnCameraFadeComplete();
  if (!IsFullyFaded() && Duration > 0.f) {
    // A fade already heading to black keeps its own timing and just receives the new callback;
    // restarting it would delay the black screen.
    const bool bFadingToBlack = bEnableFading && bHoldFadeWhenFinished && FadeAlpha.Y == 1.0 && FadeTimeRemaining > 0.f;
    if (!bFadingToBlack) {
      const float Start = bEnableFading ? std::clamp(FadeAmount, 0.f, 1.f) : 0.f;
      // The duration shrinks with the part already faded: from an amount of 0.25 and a Duration of
      // 2 seconds, the rest takes 0.75 * 2 = 1.5 seconds.
      StartCameraFade(Start, 1.f, (1.f - Start) * Duration, FadeColor, true, true);
    }
    PendingFadeCallback = std::move(OnFadedOut);
    return;
  }
  SetManualCameraFade(1.f, FadeColor, true);
  OnFadedOut.ExecuteIfBound();
}

void AQD_PlayerCameraManager::StartFadeIn(float Duration) {
  PendingFadeCallback = FQD_OnCameraFadeComplete();
  if (bEnableFading) StartCameraFade(FadeAmount, 0.f, Duration, FadeColor, true, false);
}

void AQD_PlayerCameraManager::SetDefaultColorScale() {
  const UWorld* World = GetWorld();
  const AWorldSettings* Settings = World ? World->GetWorldSettings() : nullptr;
  if (Settings) SetDesiredColorScale(Settings->DefaultColorScale, 5.0f);
}
