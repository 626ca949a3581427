#pragma once
// The light director's console variables ("ld."), read where they apply.

#include "Core/CoreMinimal.h"

namespace LightDirector {
// "ld.OverridePostProcessExposure" is not 0.
bool ShouldOverrideExposure();
float GetExposureMinEV100();
float GetExposureMaxEV100();
// "ld.DisableDOF" is not 0.
bool IsDepthOfFieldDisabled();
}  // namespace LightDirector
