/*
 * Holds default movement values and input mapping contexts as plain data, with no logic of its
 * own; an asset can override each default.
 */
#pragma once
// The tuning a Druvel's movement component takes when its player input is set up.

#include "Core/Math/Rotator.h"
#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"
#include "Object/WeakObjectPtr.h"

// Forward declarations are enough here, since the class holds these types only through object
// pointers.
class UCurveFloat;
class UInputMappingContext;

class UDruvelMovementComponentDataAsset : public UCharacterComponentDataAsset {
  QD_CLASS(UDruvelMovementComponentDataAsset, UCharacterComponentDataAsset)

  TObjectPtr<UInputMappingContext> InputMappingContextCamera;
  TObjectPtr<UInputMappingContext> InputMappingContextWalking;
  TObjectPtr<UInputMappingContext> InputMappingContextClimbing;
  TObjectPtr<UInputMappingContext> InputMappingContextFlight;
  TObjectPtr<UInputMappingContext> InputMappingContextSlide;
  // Kept for the zipline's scripts; the component takes no context from it.
  TObjectPtr<UInputMappingContext> InputMappingContextZipline;
  TObjectPtr<UInputMappingContext> InputMappingContextExternal;
  float MaxStepHeight = 5.f;
  float WalkableFloorAngle = 50.f;
  float MaxWalkSpeed = 400.f;
  float MaxWalkSpeedCrouched = 150.f;
  float CrouchedHalfHeight = 35.f;
  float AirControl = 0.4f;
  float MaxSwimSpeed = 128.f;
  float Buoyancy = 2.f;
  // The arguments are pitch, yaw and roll, so only yaw has a turning rate.
  FRotator RotationRate = FRotator(0.f, 900.f, 0.f);
  bool OrientRotationToMovement = true;
  TObjectPtr<UCurveFloat> HighVelocityNormalizedWalkingControl;
  float HighVelocityThreshold = 700.f;
  float GroundFrictionNoControl = 0.1f;
  // The three times rise and should stay in that order: 1.5 in the air reaches the normal and hard
  // limits but not the critical one.
  float NormalLanding_RequiredTimeInAir = 0.8f;
  float HardLanding_RequiredTimeInAir = 1.3f;
  float CriticalLanding_RequiredTimeInAir = 1.7f;
};
