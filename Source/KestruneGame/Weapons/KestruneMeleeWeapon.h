#pragma once
// Weapons whose hits scripts handle through the overlap events of their hit boxes. A weapon
// starts harmless; switching the hit boxes is local to each machine.

#include "Core/CoreMinimal.h"
#include "Object/WeakObjectPtr.h"
#include "World/Actor.h"

class UCapsuleComponent;
class UShapeComponent;
class USphereComponent;

class AKestruneMeleeWeapon : public AActor {
  QD_CLASS(AKestruneMeleeWeapon, AActor)

 public:
  AKestruneMeleeWeapon();
  void BeginPlay() override;

  void SetHitboxActive(bool Activate);
  // Both the root sphere and the hit-box capsule generate overlaps.
  bool GetHitboxActive() const;

  TObjectPtr<USphereComponent> SphereComponent;
  TObjectPtr<UCapsuleComponent> CapsuleComponent;
  // Every shape of the weapon at begin play, those scripts added included.
  TArray<TWeakObjectPtr<UShapeComponent>> HitBoxes;
};

// Ranged behaviour lives in scripts.
class AQD_RangedWeapon : public AKestruneMeleeWeapon {
  QD_CLASS(AQD_RangedWeapon, AKestruneMeleeWeapon)
};
