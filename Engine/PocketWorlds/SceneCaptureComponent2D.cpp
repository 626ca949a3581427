/*
 * Stores the settings of a scene capture and counts the captures, without drawing anything.
 * Callers set the view, target and source first and call CaptureScene last. The registrations
 * expose the enum, the target's size and part of the component's settings to reflection.
 */
#include "PocketWorlds/SceneCaptureComponent2D.h"

#include <algorithm>

#include "Object/Reflection.h"

QD_IMPLEMENT_ENUM(ESceneCaptureSource, QDPocketWorlds) {
  E.Value("SCS_SceneColorHDR", SCS_SceneColorHDR);
  E.Value("SCS_SceneColorHDRNoAlpha", SCS_SceneColorHDRNoAlpha);
  E.Value("SCS_FinalColorLDR", SCS_FinalColorLDR);
  E.Value("SCS_SceneColorSceneDepth", SCS_SceneColorSceneDepth);
  E.Value("SCS_SceneDepth", SCS_SceneDepth);
  E.Value("SCS_DeviceDepth", SCS_DeviceDepth);
  E.Value("SCS_Normal", SCS_Normal);
  E.Value("SCS_BaseColor", SCS_BaseColor);
  E.Value("SCS_FinalColorHDR", SCS_FinalColorHDR);
  E.Value("SCS_FinalToneCurveHDR", SCS_FinalToneCurveHDR);
}
QD_IMPLEMENT_CLASS(UTextureRenderTarget2D, QDPocketWorlds) {
  QD_PROPERTY(R, SizeX, CPF_Edit);
  QD_PROPERTY(R, SizeY, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FEngineShowFlags, QDPocketWorlds) {}
QD_IMPLEMENT_CLASS(USceneCaptureComponent2D, QDPocketWorlds) {
  QD_PROPERTY(R, TextureTarget, CPF_Edit);
  QD_PROPERTY(R, PostProcessSettings, CPF_Edit);
  QD_PROPERTY(R, CaptureSource, CPF_Edit);
  QD_PROPERTY(R, bAlwaysPersistRenderingState, CPF_Edit);
  QD_PROPERTY(R, bUseRayTracingIfEnabled, CPF_Edit);
  QD_PROPERTY(R, bCaptureEveryFrame, CPF_Edit);
}

void UTextureRenderTarget2D::ResizeTarget(int32 InSizeX, int32 InSizeY) {
  // Each side is clamped on its own: 0 by 9000 becomes 1 by 8192.
  SizeX = std::clamp(InSizeX, 1, 8192);
  SizeY = std::clamp(InSizeY, 1, 8192);
}

void USceneCaptureComponent2D::SetCameraView(const FMinimalViewInfo& DesiredView) {
  View = DesiredView;
  // The field of view is held twice, in View and in FOVAngle; setting both here keeps them equal.
  FOVAngle = DesiredView.FOV;
}

void USceneCaptureComponent2D::CaptureScene() { ++CaptureCount; }
