#pragma once
// USpringArmComponent: holds its socket (where a camera sits) at the arm's length behind its
// origin, pulled in front of whatever the probe meets, with optional location and rotation lag.

#include "Core/Math/Rotator.h"
#include "World/PrimitiveComponent.h"
#include "Physics/CollisionTypes.h"
#include "World/SceneComponent.h"

class USpringArmComponent : public USceneComponent {
  QD_CLASS(USpringArmComponent, USceneComponent)

  USpringArmComponent();
  void OnRegister() override;
  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

  // The rotation the arm aims along: the pawn's control rotation when asked, else its own.
  FRotator GetTargetRotation() const;
  // The socket's world transform.
  FTransform GetEndpointTransform() const;
  FVector GetEndpointLocation() const { return GetEndpointTransform().GetLocation(); }
  bool IsCollisionFixApplied() const { return bIsCameraFixed; }
  FVector GetUnfixedCameraPosition() const { return UnfixedCameraPosition; }

  static const FName SocketName;
  // The physics step's longest delta time.
  static constexpr float MaxPhysicsDeltaTime = 1.f / 30.f;

  float TargetArmLength = 300.f;
  FVector SocketOffset = FVector::ZeroVector;
  FVector TargetOffset = FVector::ZeroVector;
  float ProbeSize = 12.f;
  ECollisionChannel ProbeChannel = ECC_Camera;
  bool bDoCollisionTest = true;
  bool bUsePawnControlRotation = false;
  bool bEnableCameraLag = false;
  bool bEnableCameraRotationLag = false;
  bool bUseCameraLagSubstepping = true;
  bool bClampToMaxPhysicsDeltaTime = false;
  float CameraLagSpeed = 10.f;
  float CameraRotationLagSpeed = 10.f;
  float CameraLagMaxTimeStep = 1.f / 60.f;
  float CameraLagMaxDistance = 0.f;

 protected:
  virtual void UpdateDesiredArmLocation(bool bDoTrace, bool bDoLocationLag, bool bDoRotationLag, float DeltaTime);
  // Where the arm ends after its probe: the hit location when it hit something.
  virtual FVector BlendLocations(const FVector& DesiredArmLocation, const FVector& TraceHitLocation, bool bHitSomething,
                                 float DeltaTime);
  // Rotation lag towards Desired (sub-stepped when asked).
  FRotator LagRotation(const FRotator& Desired, float DeltaTime);
  // Location lag of the arm's origin towards Desired.
  FVector LagLocation(const FVector& Desired, float DeltaTime);
  // Stores the socket from a world transform and updates children.
  void SetSocketFromWorld(const FRotator& Rotation, const FVector& Location);

  bool bIsCameraFixed = false;
  FVector UnfixedCameraPosition = FVector::ZeroVector;
  FVector PreviousDesiredLoc = FVector::ZeroVector;
  FVector PreviousArmOrigin = FVector::ZeroVector;
  FRotator PreviousDesiredRot = FRotator::ZeroRotator;
  FVector RelativeSocketLocation = FVector::ZeroVector;
  FQuat RelativeSocketRotation = FQuat::Identity;
};
