#pragma once
// ULD_CelestialRotationComponent: turns the director's clock reading into the rotations of the
// sun and the moon, their light alphas and the phases the blending and the sky use. The sun
// rises and sets at times given by the day-light fraction and follows a parabola in altitude;
// the moon runs the same curve on its own cycle. It does not tick; the director calls Update.

#include "Core/Math/Rotator.h"
#include "LD_PresetTypes.h"
#include "World/ActorComponent.h"

class ULD_CelestialRotationComponent : public UActorComponent {
  QD_CLASS(ULD_CelestialRotationComponent, UActorComponent)

  ULD_CelestialRotationComponent();

  // T: days passed, with the fraction of the current day.
  void Update(float TotalNormalizedTimePassed);
  FRotator GetSunRotationRaw() const { return SunRotationRaw; }
  FRotator GetMoonRotationRaw() const { return MoonRotationRaw; }
  FRotator GetSunRotationForLights() const { return LimitRotationForLights(SunRotationRaw); }
  FRotator GetMoonRotationForLights() const { return LimitRotationForLights(MoonRotationRaw); }
  float GetSunAlpha() const { return SunAlpha; }
  float GetMoonAlpha() const { return MoonAlpha; }
  // +1 at noon, 0 at sunrise and sunset, -1 at midnight (before the curves remap it).
  float GetCelestialElevationPhase() const;
  // 0 at sunrise, 1 at noon, 2 at sunset, 3 at midnight; below 4.
  float GetCelestialCyclePhase() const;
  // The sun (0) when it is up, else the moon (1) when it is up; outputs untouched otherwise.
  bool TryGetLightAboveHorizon(int32& OutIndex, FRotator& OutRotator) const;

  // The body's rotation at fraction T of its cycle (A noon altitude, D depth, F day fraction,
  // Y extra yaw).
  FRotator ComputeCelestialRotator(float T, float A, float D, float F, float Y) const;
  // Lights stand higher than the bodies drawn in the sky, never below the minimum while up.
  FRotator LimitRotationForLights(const FRotator& R) const;
  static bool IsAboveHorizon(const FRotator& R);

  FLD_CelstialRotationSettings RotationSettings;
  float NormalizedDayTime = 0.0f;
  float TotalNormalizedTime = 0.0f;
  float DayLightFraction = 0.25f;
  FRotator SunRotationRaw = FRotator::ZeroRotator;
  FRotator MoonRotationRaw = FRotator::ZeroRotator;
  float MoonAlpha = 0.0f;
  float SunAlpha = 0.0f;

 private:
  const UCurveFloat* CurveForSunSide(bool bSunUp) const;
};
