#pragma once
// UPawnMovementComponent: moves a pawn's updated component (the owner's root unless another is
// set) from the movement input the pawn gathers during a frame. Every move goes through one
// overridable step, so a pawn's own movement can bend all of its moves in one place.

#include "Core/Math/Quat.h"
#include "Core/Math/Vector.h"
#include "World/ActorComponent.h"
#include "World/SceneComponent.h"

class APawn;
struct FHitResult;

class UPawnMovementComponent : public UActorComponent {
  QD_CLASS(UPawnMovementComponent, UActorComponent)

  UPawnMovementComponent();
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  void OnRegister() override;

  APawn* GetPawnOwner() const;
  USceneComponent* GetUpdatedComponent() const { return UpdatedComponent.Get(); }
  void SetUpdatedComponent(USceneComponent* NewUpdatedComponent) { UpdatedComponent = NewUpdatedComponent; }
  virtual float GetMaxSpeed() const { return 0.f; }

  // The pawn's movement input of this frame, and taking it (it is then gone for the frame).
  FVector GetPendingInputVector() const;
  FVector ConsumeInputVector();

  // Moves the updated component by Delta and turns it to NewRotation. Nothing here collides,
  // so a sweep reports no hit. False without an updated component.
  bool MoveUpdatedComponent(const FVector& Delta, const FQuat& NewRotation, bool bSweep, FHitResult* OutHit = nullptr,
                            ETeleportType Teleport = ETeleportType::None);

  FVector Velocity = FVector::ZeroVector;

 protected:
  virtual bool MoveUpdatedComponentImpl(const FVector& Delta, const FQuat& NewRotation, bool bSweep,
                                        FHitResult* OutHit, ETeleportType Teleport);

 private:
  TObjectPtr<USceneComponent> UpdatedComponent;
};
