#pragma once
// APlayerCameraManager: the view of one local player: its view target and cached point of
// view, a screen fade to a colour (animated over time or set by hand) and the colour scale of
// the view. UpdateCamera runs every frame (the manager ticks itself).

#include "Core/Math/Color.h"
#include "Core/Math/Rotator.h"
#include "Core/Math/Vector.h"
#include "Core/Math/Vector2D.h"
#include "World/Actor.h"

class APlayerController;

struct FMinimalViewInfo {
  QD_STRUCT(FMinimalViewInfo)
  FVector Location = FVector::ZeroVector;
  FRotator Rotation = FRotator::ZeroRotator;
  float FOV = 90.f;
};

enum EViewTargetBlendFunction : uint8 { VTBlend_Linear, VTBlend_Cubic, VTBlend_EaseIn, VTBlend_EaseOut, VTBlend_EaseInOut };
QD_DECLARE_ENUM(EViewTargetBlendFunction)

struct FViewTargetTransitionParams {
  QD_STRUCT(FViewTargetTransitionParams)
  float BlendTime = 0.f;
  EViewTargetBlendFunction BlendFunction = VTBlend_Cubic;
  float BlendExp = 2.f;
  bool bLockOutgoing = false;
};

struct FTViewTarget {
  TWeakObjectPtr<AActor> Target;
  FMinimalViewInfo POV;
};

class APlayerCameraManager : public AActor {
  QD_CLASS(APlayerCameraManager, AActor)

  APlayerCameraManager();

  void Tick(float DeltaSeconds) override;

  // Sets the owner and view target, then updates the camera once.
  virtual void InitializeFor(APlayerController* PC);
  // Advances the fade and the colour scale and refreshes the cached view.
  virtual void UpdateCamera(float DeltaTime);

  // Fades from FromAlpha to ToAlpha over Duration seconds; without bHoldWhenFinished fading
  // switches off when it ends.
  void StartCameraFade(float FromAlpha, float ToAlpha, float Duration, FLinearColor Color, bool bShouldFadeAudio = false,
                       bool bHoldWhenFinished = false);
  void StopCameraFade();
  // Holds the screen at the fade amount until changed.
  void SetManualCameraFade(float InFadeAmount, FLinearColor Color, bool bInFadeAudio);

  void SetViewTarget(AActor* NewViewTarget, FViewTargetTransitionParams TransitionParams = FViewTargetTransitionParams());
  AActor* GetViewTarget() const { return ViewTarget.Target.Get(); }
  // The last view-target change's blend and the part of it still to run (world seconds).
  const FViewTargetTransitionParams& GetBlendParams() const { return BlendParams; }
  float GetBlendTimeToGo() const { return BlendTimeToGo; }
  const FMinimalViewInfo& GetCameraCacheView() const { return CameraCachePOV; }
  void SetCameraCachePOV(const FMinimalViewInfo& InPOV) { CameraCachePOV = InPOV; }
  APlayerController* GetOwningPlayerController() const { return PCOwner.Get(); }
  void SetPCOwner(APlayerController* InOwner) { PCOwner = InOwner; }
  // Blends the colour scale to NewColorScale over InterpTime seconds.
  void SetDesiredColorScale(FVector NewColorScale, float InterpTime);
  const FVector& GetColorScale() const { return ColorScale; }

  // ---- Fade state ----
  FLinearColor FadeColor = FLinearColor::Black;
  float FadeAmount = 0.f;
  // Start (X) and target (Y) alpha of the running fade.
  FVector2D FadeAlpha = FVector2D(0.0, 0.0);
  float FadeTime = 0.f;
  float FadeTimeRemaining = 0.f;
  bool bEnableFading = false;
  bool bFadeAudio = false;
  bool bHoldFadeWhenFinished = false;
  bool bAutoAnimateFade = false;

  float DefaultFOV = 90.f;

 protected:
  TWeakObjectPtr<APlayerController> PCOwner;
  FTViewTarget ViewTarget;
  FViewTargetTransitionParams BlendParams;
  float BlendTimeToGo = 0.f;
  FMinimalViewInfo CameraCachePOV;
  FVector ColorScale = FVector(1.0, 1.0, 1.0);
  FVector OriginalColorScale = FVector(1.0, 1.0, 1.0);
  FVector DesiredColorScale = FVector(1.0, 1.0, 1.0);
  float ColorScaleInterpDuration = 0.f;
  float ColorScaleInterpElapsed = 0.f;
  bool bEnableColorScaleInterp = false;
};
