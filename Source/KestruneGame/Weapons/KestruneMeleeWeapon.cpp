/*
 * Builds a weapon from a root sphere with a capsule attached to it and switches the overlap events
 * of its shapes. BeginPlay gathers weak references to the shapes in HitBoxes and turns them off;
 * SetHitboxActive walks that list, so before BeginPlay fills it a call changes nothing.
 */
#include "KestruneGame/Weapons/KestruneMeleeWeapon.h"

#include <algorithm>

#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"

QD_IMPLEMENT_CLASS(AKestruneMeleeWeapon, KestruneGame) {
  QD_PROPERTY(R, SphereComponent, CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_EditConst);
  QD_PROPERTY(R, CapsuleComponent, CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_EditConst);
  QD_FUNCTION(R, SetHitboxActive, FUNC_Native | FUNC_BlueprintCallable, {"Activate"});
  QD_FUNCTION(R, GetHitboxActive, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const);
}
QD_IMPLEMENT_CLASS(AQD_RangedWeapon, KestruneGame) {}

AKestruneMeleeWeapon::AKestruneMeleeWeapon() {
  SetReplicates(true);
  PrimaryActorTick.bCanEverTick = false;
  SphereComponent = CreateDefaultSubobject<USphereComponent>(FName("Root"));
  SetRootComponent(SphereComponent.Get());
  CapsuleComponent = CreateDefaultSubobject<UCapsuleComponent>(FName("HitBox"));
  CapsuleComponent->SetupAttachment(SphereComponent.Get());
}

void AKestruneMeleeWeapon::BeginPlay() {
  Super::BeginPlay();
  TArray<UShapeComponent*> Shapes;
  GetComponents(Shapes);
  for (UShapeComponent* Shape : Shapes) {
    if (!IsValid(Shape)) continue;
    const TWeakObjectPtr<UShapeComponent> HitBox(Shape);
    // The search keeps a shape that is already listed from being added twice.
    if (std::find(HitBoxes.begin(), HitBoxes.end(), HitBox) == HitBoxes.end()) HitBoxes.push_back(HitBox);
  }
  // Has to follow the loop, because it reaches only shapes already in HitBoxes.
  SetHitboxActive(false);
}

void AKestruneMeleeWeapon::SetHitboxActive(bool Activate) {
  for (const TWeakObjectPtr<UShapeComponent>& HitBox : HitBoxes) {
    // A shape destroyed since it was listed yields null here and is passed over.
    if (UShapeComponent* Shape = HitBox.Get()) Shape->SetGenerateOverlapEvents(Activate);
  }
}

bool AKestruneMeleeWeapon::GetHitboxActive() const {
  // Shapes beyond these two are not consulted: sphere on and capsule off gives false, whatever the
  // others do.
  return SphereComponent && CapsuleComponent && SphereComponent->GetGenerateOverlapEvents() &&
         CapsuleComponent->GetGenerateOverlapEvents();
}
