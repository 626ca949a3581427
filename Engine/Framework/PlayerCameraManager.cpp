/*
 * Keeps the point of view of one player and the fade and colour scale laid over it. InitializeFor
 * ties the manager to its controller, after which the tick drives UpdateCamera, which runs the
 * timers down, derives the fade amount and colour scale from them, and copies the view target's
 * location and rotation into the cached view. The setters only record a start, a goal and a
 * duration, so an animated change shows its progress from the next update on.
 */
#include "Framework/PlayerCameraManager.h"

#include <algorithm>

#include "Framework/PlayerController.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FMinimalViewInfo, QDFramework) {
  QD_PROPERTY(R, Location);
  QD_PROPERTY(R, Rotation);
  QD_PROPERTY(R, FOV);
}

QD_IMPLEMENT_ENUM(EViewTargetBlendFunction, QDFramework) {
  E.Value("VTBlend_Linear", VTBlend_Linear);
  E.Value("VTBlend_Cubic", VTBlend_Cubic);
  E.Value("VTBlend_EaseIn", VTBlend_EaseIn);
  E.Value("VTBlend_EaseOut", VTBlend_EaseOut);
  E.Value("VTBlend_EaseInOut", VTBlend_EaseInOut);
}

QD_IMPLEMENT_STRUCT(FViewTargetTransitionParams, QDFramework) {
  QD_PROPERTY(R, BlendTime);
  QD_PROPERTY(R, BlendFunction);
  QD_PROPERTY(R, BlendExp);
  QD_PROPERTY(R, bLockOutgoing);
}

QD_IMPLEMENT_CLASS(APlayerCameraManager, QDFramework) {
  QD_PROPERTY(R, FadeColor, CPF_Transient);
  QD_PROPERTY(R, FadeAmount, CPF_Transient);
  QD_PROPERTY(R, bEnableFading, CPF_Transient);
  QD_PROPERTY(R, DefaultFOV, CPF_Edit);
}

APlayerCameraManager::APlayerCameraManager() {
  // The manager is not replicated; a machine has one only if it spawns it itself.
  bReplicates = false;
  bHidden = true;
  bCanBeDamaged = false;
  PrimaryActorTick.bCanEverTick = true;
}

void APlayerCameraManager::Tick(float DeltaSeconds) {
  Super::Tick(DeltaSeconds);
  UpdateCamera(DeltaSeconds);
}

void APlayerCameraManager::InitializeFor(APlayerController* PC) {
  // The field of view is set first because UpdateCamera carries it over from the cache, and the
  // owner before the view target because it is the fallback target.
  CameraCachePOV.FOV = DefaultFOV;
  PCOwner = PC;
  SetViewTarget(PC);
  UpdateCamera(0.f);
}

void APlayerCameraManager::UpdateCamera(float DeltaTime) {
  BlendTimeToGo = std::max(BlendTimeToGo - DeltaTime, 0.f);
  if (bEnableFading && bAutoAnimateFade) {
    if (FadeTimeRemaining > 0.f) {
      FadeTimeRemaining = std::max(FadeTimeRemaining - DeltaTime, 0.f);
      // Fraction is the part of the fade still to run. Fading from 0 to 1 over 2 seconds, after
      // 0.5 seconds it is 0.75 and the amount is 0.25.
      const float Fraction = FadeTime > 0.f ? FadeTimeRemaining / FadeTime : 0.f;
      FadeAmount = static_cast<float>(FadeAlpha.Y - (FadeAlpha.Y - FadeAlpha.X) * Fraction);
    }
    // Without the hold, the update that reaches the target alpha also resets the amount to 0, so
    // the end value does not stay.
    if (!bHoldFadeWhenFinished && FadeTimeRemaining <= 0.f) StopCameraFade();
  }
  if (bEnableColorScaleInterp) {
    ColorScaleInterpElapsed += DeltaTime;
    const float Alpha =
        ColorScaleInterpDuration > 0.f ? std::min(ColorScaleInterpElapsed / ColorScaleInterpDuration, 1.f) : 1.f;
    // Going from 1 to 0.5 over 4 seconds, the scale is 0.875 after one second. A duration of zero
    // reaches the goal on the next update.
    ColorScale = OriginalColorScale + (DesiredColorScale - OriginalColorScale) * Alpha;
    if (Alpha >= 1.f) bEnableColorScaleInterp = false;
  }
  // When the target is gone the cached view stays at its last value.
  if (const AActor* Target = ViewTarget.Target.Get()) {
    ViewTarget.POV.Location = Target->GetActorLocation();
    ViewTarget.POV.Rotation = Target->GetActorRotation();
    // The target supplies no field of view, so one stored through SetCameraCachePOV survives the
    // refresh.
    ViewTarget.POV.FOV = CameraCachePOV.FOV;
    CameraCachePOV = ViewTarget.POV;
  }
}

void APlayerCameraManager::StartCameraFade(float FromAlpha, float ToAlpha, float Duration, FLinearColor Color,
                                           bool bShouldFadeAudio, bool bHoldWhenFinished) {
  bEnableFading = true;
  FadeColor = Color;
  FadeAlpha = FVector2D(FromAlpha, ToAlpha);
  FadeTime = Duration;
  FadeTimeRemaining = Duration;
  FadeAmount = FromAlpha;
  bFadeAudio = bShouldFadeAudio;
  bAutoAnimateFade = true;
  bHoldFadeWhenFinished = bHoldWhenFinished;
}

void APlayerCameraManager::StopCameraFade() {
  // With no fade running, FadeAmount and bFadeAudio are left untouched.
  if (!bEnableFading) return;
  bEnableFading = false;
  FadeAmount = 0.f;
  bFadeAudio = false;
}

void APlayerCameraManager::SetManualCameraFade(float InFadeAmount, FLinearColor Color, bool bInFadeAudio) {
  bEnableFading = true;
  FadeColor = Color;
  FadeAmount = InFadeAmount;
  bFadeAudio = bInFadeAudio;
  // Switching the animation off keeps UpdateCamera from overwriting the amount or ending the fade.
  bAutoAnimateFade = false;
  FadeTimeRemaining = 0.f;
}

void APlayerCameraManager::SetViewTarget(AActor* NewViewTarget, FViewTargetTransitionParams TransitionParams) {
  // Nothing is drawn, so the view takes the new target at once; the blend is kept with the
  // time it still has to run for whoever asks how the view is changing.
  BlendParams = TransitionParams;
  BlendTimeToGo = std::max(TransitionParams.BlendTime, 0.f);
  // A null target means the controller itself, or no target while PCOwner is unset.
  ViewTarget.Target = NewViewTarget ? NewViewTarget : static_cast<AActor*>(PCOwner.Get());
}

void APlayerCameraManager::SetDesiredColorScale(FVector NewColorScale, float InterpTime) {
  // Starting from the current scale, not the old goal, lets a new blend interrupt a running one
  // without a jump.
  OriginalColorScale = ColorScale;
  DesiredColorScale = NewColorScale;
  ColorScaleInterpDuration = InterpTime;
  ColorScaleInterpElapsed = 0.f;
  bEnableColorScaleInterp = true;
}
