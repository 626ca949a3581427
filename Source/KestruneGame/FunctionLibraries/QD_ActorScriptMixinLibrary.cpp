/*
 * Gives scripts three pure, static queries on an actor: two bounding boxes and its ability system
 * component. The box queries forward straight to UKestruneActorFunctionLibrary, so what a null
 * actor yields is decided there, whereas the component lookup filters its argument through LiveAs
 * first.
 */
#include "KestruneGame/FunctionLibraries/QD_ActorScriptMixinLibrary.h"

#include "Framework/Character.h"
#include "Framework/Pawn.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Foliage/QD_InteractableFoliageStaticMeshComponent.h"
#include "KestruneGame/FunctionLibraries/KestruneActorFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_ActorComponentScriptMixinLibrary.h"
#include "KestruneGame/Character/QD_CharacterFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_PawnScriptMixinLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_StaticMeshMixinLibrary.h"
#include "KestruneGame/FunctionLibraries/ScriptMixinLibrariesHelpers.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "Object/Reflection.h"
#include "Physics/BodySetup.h"
#include "Physics/ShapeComponent.h"

using namespace ScriptMixinLibraries;

QD_IMPLEMENT_CLASS(UQD_ActorScriptMixinLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, GetCapsuleBoundingBox, Pure, {"InActor"});
  QD_FUNCTION(R, GetKestruneAbilitySystemComponent, Pure, {"InActor"});
  QD_FUNCTION(R, GetVisibleBoundingBox, Pure, {"InActor"});
}

// ---- Actors ----

FBox UQD_ActorScriptMixinLibrary::GetCapsuleBoundingBox(const AActor* InActor) {
  return UKestruneActorFunctionLibrary::GetCapsuleBoundingBox(InActor);
}

UKestruneAbilitySystemComponent* UQD_ActorScriptMixinLibrary::GetKestruneAbilitySystemComponent(const AActor* InActor) {
  const AActor* Actor = LiveAs<const AActor>(InActor);
  if (!Actor) return nullptr;
  // The character's own getter has the last word: a null from it does not fall through to the
  // component search below.
  if (const auto* Character = Cast<AQD_CharacterBase>(Actor)) return Character->GetKestruneAbilitySystemComponent();
  // The search asks for the base class and casts afterwards, so an actor whose found component is
  // of another ability system class gives null.
  return Cast<UKestruneAbilitySystemComponent>(Actor->FindComponentByClass<UAbilitySystemComponent>());
}

FBox UQD_ActorScriptMixinLibrary::GetVisibleBoundingBox(const AActor* InActor) {
  return UKestruneActorFunctionLibrary::GetVisibleBoundingBox(InActor, nullptr);
}
