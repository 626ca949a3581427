/*
 * Implements the actor helpers offered to scripts: delayed destruction, bounding boxes and access
 * to input components. Each one first checks that the actor is live and otherwise does nothing or
 * returns an empty box, false or null. Delayed destruction keeps no record of its own: it sets the
 * actor's life span, and the matching query reads that same span back.
 */
#include "KestruneGame/FunctionLibraries/KestruneActorFunctionLibrary.h"

#include <bit>
#include <cmath>
#include <limits>

#include "Core/Math/Matrix.h"
#include "Framework/GameStateBase.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Framework/SkeletalMeshComponent.h"
#include "Framework/StaticMeshComponent.h"
#include "Input/InputComponent.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/FunctionLibraries/GameplayFunctionLibrariesHelpers.h"
#include "KestruneGame/FunctionLibraries/KestrunePawnFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/KestrunePlayerFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_ClassFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_ComponentFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_CounterFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_MathFunctionLibrary.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"
#include "World/ActorIterator.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

using namespace GameplayLibraries;

QD_IMPLEMENT_CLASS(UKestruneActorFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  // Registered as Callable because it changes the actor; the remaining entries only read and are
  // Pure.
  QD_FUNCTION(R, DelayedDestroyActor, Callable, {"Actor", "Delay"});
  QD_FUNCTION(R, IsBeingDelayedDestroyed, Pure, {"Actor"});
  QD_FUNCTION(R, GetCapsuleBoundingBox, Pure, {"Actor"});
  QD_FUNCTION(R, GetVisibleBoundingBox, Pure, {"Actor", "ComponentClass"});
  QD_FUNCTION(R, GetInputComponent, Pure, {"Actor"});
  QD_FUNCTION(R, GetEnhancedInputComponent, Pure, {"Actor"});
}

// ---- Actors ----

void UKestruneActorFunctionLibrary::DelayedDestroyActor(AActor* Actor, float Delay) {
  if (!IsLive(Actor)) return;
  if (Actor->GetActorEnableCollision()) Actor->SetActorEnableCollision(false);
  Actor->SetActorHiddenInGame(true);
  // A life span of 0 means "never": the shortest timer destroys the actor on the next tick.
  constexpr float NextTick = 0.001f;
  // Calling again replaces the earlier span, so a second call with a longer delay postpones the
  // destruction.
  Actor->SetLifeSpan(Delay > 0.f ? Delay : NextTick);
}

bool UKestruneActorFunctionLibrary::IsBeingDelayedDestroyed(const AActor* Actor) {
  // Must stay below NextTick, or an actor destroyed with a delay of 0 would not be reported.
  return IsLive(Actor) && Actor->GetLifeSpan() > 0.0001f;
}

FBox UKestruneActorFunctionLibrary::GetCapsuleBoundingBox(const AActor* Actor) {
  const UCapsuleComponent* Capsule = IsLive(Actor) ? Actor->FindComponentByClass<UCapsuleComponent>() : nullptr;
  return Capsule ? QD::Physics::CalcBounds(Capsule) : FBox();
}

FBox UKestruneActorFunctionLibrary::GetVisibleBoundingBox(const AActor* Actor, UClass* ComponentClass) {
  FBox Result;
  if (!IsLive(Actor)) return Result;
  Actor->ForEachComponent(false, [&](UActorComponent* Component) {
    if (!IsValid(Component)) return;
    // A null class means any primitive component; the mesh test further down still applies in both
    // cases.
    if (ComponentClass ? !Component->IsA(ComponentClass) : !Component->IsA(UPrimitiveComponent::StaticClass())) return;
    const auto* Primitive = Cast<UPrimitiveComponent>(Component);
    if (!Primitive) return;
    const auto* StaticMesh = Cast<UStaticMeshComponent>(Primitive);
    const auto* SkeletalMesh = Cast<USkeletalMeshComponent>(Primitive);
    const bool bHasMesh = (StaticMesh && StaticMesh->GetStaticMesh()) || (SkeletalMesh && SkeletalMesh->GetSkeletalMeshAsset());
    if (!bHasMesh || !Primitive->IsVisible()) return;
    // Static mesh components compute their own bounds; skeletal ones go through the physics
    // helper.
    const FBox Bounds = StaticMesh ? StaticMesh->CalcBounds() : QD::Physics::CalcBounds(Primitive);
    // The first valid bounds set the box and later ones enlarge it, so the order of the components
    // does not matter.
    if (Bounds.IsValid) Result += Bounds;
  });
  return Result;
}

UInputComponent* UKestruneActorFunctionLibrary::GetInputComponent(const AActor* Actor) {
  // A player controller is not a pawn, so it needs its own branch. It answers with its own input
  // component, even if null, and never with that of the pawn it controls.
  if (const auto* Controller = Cast<APlayerController>(Actor)) return IsLive(Controller) ? Controller->InputComponent.Get() : nullptr;
  const auto* Pawn = Cast<APawn>(Actor);
  return IsLive(Pawn) ? Pawn->InputComponent.Get() : nullptr;
}

UEnhancedInputComponent* UKestruneActorFunctionLibrary::GetEnhancedInputComponent(const AActor* Actor) {
  // Null also when the actor has an input component that is not an enhanced one.
  return Cast<UEnhancedInputComponent>(GetInputComponent(Actor));
}
