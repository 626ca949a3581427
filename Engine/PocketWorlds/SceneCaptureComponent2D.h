#pragma once
// A 2-D scene capture without a renderer: it keeps what it would draw (the actors to show, the
// view, the target, the post-process and the show flags) and counts its captures, so callers
// can check what a picture would contain.

#include "Core/Math/IntPoint.h"
#include "Framework/PlayerController.h"  // the camera manager and its view types
#include "Object/WeakObjectPtr.h"
#include "Render/PostProcessSettings.h"
#include "World/SceneComponent.h"

class AActor;
class UPrimitiveComponent;

enum ESceneCaptureSource : uint8 {
  SCS_SceneColorHDR,
  SCS_SceneColorHDRNoAlpha,
  SCS_FinalColorLDR,
  SCS_SceneColorSceneDepth,
  SCS_SceneDepth,
  SCS_DeviceDepth,
  SCS_Normal,
  SCS_BaseColor,
  SCS_FinalColorHDR,
  SCS_FinalToneCurveHDR,
};
QD_DECLARE_ENUM(ESceneCaptureSource)

// A render target the capture writes into: its size only.
class UTextureRenderTarget2D : public UObject {
  QD_CLASS(UTextureRenderTarget2D, UObject)
  // Each side at least 1 and at most 8192.
  void ResizeTarget(int32 InSizeX, int32 InSizeY);
  int32 SizeX = 0;
  int32 SizeY = 0;
};

// The show flags a capture can switch, by name; a flag never set reads as on.
struct FEngineShowFlags {
  QD_STRUCT(FEngineShowFlags)
  void SetSingleFlag(FName Flag, bool bEnabled) { Flags.insert_or_assign(Flag, bEnabled); }
  bool GetSingleFlag(FName Flag) const {
    auto It = Flags.find(Flag);
    return It == Flags.end() || It->second;
  }
  TMap<FName, bool> Flags;
};

class USceneCaptureComponent2D : public USceneComponent {
  QD_CLASS(USceneCaptureComponent2D, USceneComponent)

  void SetCameraView(const FMinimalViewInfo& DesiredView);
  // Records one picture of the current settings.
  void CaptureScene();
  int32 GetCaptureCount() const { return CaptureCount; }

  TArray<TWeakObjectPtr<AActor>> ShowOnlyActors;
  TArray<TWeakObjectPtr<UPrimitiveComponent>> ShowOnlyComponents;
  TObjectPtr<UTextureRenderTarget2D> TextureTarget;
  FPostProcessSettings PostProcessSettings;
  float PostProcessBlendWeight = 1.f;
  FEngineShowFlags ShowFlags;
  FMinimalViewInfo View;
  float FOVAngle = 90.f;
  ESceneCaptureSource CaptureSource = SCS_SceneColorHDR;
  bool bAlwaysPersistRenderingState = false;
  bool bUseRayTracingIfEnabled = true;
  bool bCaptureEveryFrame = false;
  FString ProfilingEventName;

 private:
  int32 CaptureCount = 0;
};
