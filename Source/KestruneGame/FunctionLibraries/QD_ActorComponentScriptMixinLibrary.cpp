/*
 * Gives scripts one set of functions that take a general component and act on the more specific
 * type behind it. Self is narrowed to the class a call needs, or followed to the pawn that owns
 * it, and a call that does not fit the component does nothing or returns an empty answer. Scripts
 * therefore need no cast of their own, but they get no error either. The collision functions
 * depend on each other: setting responses on a static mesh marks its profile as custom, and
 * reading them back relies on that mark.
 */
#include "KestruneGame/FunctionLibraries/QD_ActorComponentScriptMixinLibrary.h"

#include "Framework/Character.h"
#include "Framework/Pawn.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Foliage/QD_InteractableFoliageStaticMeshComponent.h"
#include "KestruneGame/FunctionLibraries/KestruneActorFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_ActorScriptMixinLibrary.h"
#include "KestruneGame/Character/QD_CharacterFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_PawnScriptMixinLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_StaticMeshMixinLibrary.h"
#include "KestruneGame/FunctionLibraries/ScriptMixinLibrariesHelpers.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "Object/Reflection.h"
#include "Physics/BodySetup.h"
#include "Physics/ShapeComponent.h"

using namespace ScriptMixinLibraries;

QD_IMPLEMENT_CLASS(UQD_ActorComponentScriptMixinLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, BuildTreeIfOutdated, Callable, {"Self", "Async", "Force"});
  QD_FUNCTION(R, ForceSetCollision, Callable, {"Self", "Index", "CollisionType"});
  QD_FUNCTION(R, GetCollisionResponseToChannels, Pure, {"Self"});
  QD_FUNCTION(R, GetComponentDataAssetByType, Pure, {"Self", "InType"});
  QD_FUNCTION(R, GetController, Pure, {"Self"});
  QD_FUNCTION(R, HasPhysicsBody, Pure, {"Self", "Index", "BoneName", "bGetWelded"});
  QD_FUNCTION(R, InitInstanceBody, Callable, {"Self", "Index"});
  QD_FUNCTION(R, IsLocalPlayerController, Pure, {"Self"});
  QD_FUNCTION(R, IsPhysicsStateCreated, Pure, {"Self"});
  QD_FUNCTION(R, IsPlayerControlled, Pure, {"Self"});
  QD_FUNCTION(R, IsRegistered, Pure, {"Self"});
  QD_FUNCTION(R, RecreatePhysicsState, Callable, {"Self"});
  QD_FUNCTION(R, SetCollisionResponseToChannels, Callable, {"Self", "InContainer"});
  QD_FUNCTION(R, SetGenerateHitEvents, Callable, {"Self", "NewState"});
  QD_FUNCTION(R, ShouldCreatePhysicsState, Pure, {"Self"});
  QD_FUNCTION(R, UpdateBounds, Callable, {"Self"});
}

// ---- Components ----

void UQD_ActorComponentScriptMixinLibrary::BuildTreeIfOutdated(UActorComponent* Self, bool Async, bool Force) {
  if (auto* Tree = LiveAs<UHierarchicalInstancedStaticMeshComponent>(Self)) Tree->BuildTreeIfOutdated(Async, Force);
}

void UQD_ActorComponentScriptMixinLibrary::ForceSetCollision(UActorComponent* Self, int32 Index,
                                                            ECollisionEnabled::Type CollisionType) {
  auto* Mesh = LiveAs<UStaticMeshComponent>(Self);
  // Looks up one instance's body by index, without a bone and without following welds, so a welded
  // parent's collision is not changed by accident. If there is no such body, nothing happens.
  if (FBodyInstance* Body = Mesh ? Mesh->GetBodyInstance(NAME_None, false, Index) : nullptr) {
    Body->SetCollisionEnabled(CollisionType, true);
  }
}

FCollisionResponseContainer UQD_ActorComponentScriptMixinLibrary::GetCollisionResponseToChannels(
    const UActorComponent* Self) {
  // Under the custom profile the responses on the body instance are the authority and are returned
  // directly. A static mesh with any other profile falls through to the general primitive query
  // below, and a component that is no primitive gets a default container.
  if (const auto* Mesh = LiveAs<const UStaticMeshComponent>(Self);
      Mesh && Mesh->GetCollisionProfileName() == GetCustomCollisionProfileName()) {
    return Mesh->BodyInstance.Responses;
  }
  if (const auto* Primitive = LiveAs<const UPrimitiveComponent>(Self)) {
    return QD::Physics::GetCollisionResponseToChannels(Primitive);
  }
  return FCollisionResponseContainer();
}

UCharacterComponentDataAsset* UQD_ActorComponentScriptMixinLibrary::GetComponentDataAssetByType(
    const UActorComponent* Self, UClass* InType) {
  const UActorComponent* Component = LiveAs<const UActorComponent>(Self);
  const ACharacter* Character = Component ? LiveAs<const ACharacter>(Component->GetOwner()) : nullptr;
  // Character may be null here, when the component is not live or its owner is no character; the
  // null is passed on and not handled in this function.
  return UQD_CharacterFunctionLibrary::GetComponentDataAssetByType(Character, InType);
}

AActor* UQD_ActorComponentScriptMixinLibrary::GetController(const UActorComponent* Self) {
  const APawn* Pawn = OwningPawn(Self);
  return Pawn ? Pawn->GetController() : nullptr;
}

bool UQD_ActorComponentScriptMixinLibrary::HasPhysicsBody(UActorComponent* Self, int32 Index, FName BoneName,
                                                         bool bGetWelded) {
  auto* Mesh = LiveAs<UStaticMeshComponent>(Self);
  if (!Mesh) return false;
  FBodyInstance* Body = Mesh->GetBodyInstance(BoneName, bGetWelded, Index);
  // An instance without a body of its own falls back to index -1, the component's single body.
  // With Index 3 and no body there, the component's body is checked; when Index is already -1 the
  // same lookup is not repeated.
  if (!Body && Index != -1) Body = Mesh->GetBodyInstance(BoneName, bGetWelded, -1);
  // Having a body instance is not enough: it must have a physics actor and have been put into a
  // scene, or at least be past the not-added state.
  return Body && Body->bHasPhysicsActor && Body->SceneState != EBodyInstanceSceneState::NotAdded;
}

void UQD_ActorComponentScriptMixinLibrary::InitInstanceBody(UActorComponent* Self, int32 Index) {
  auto* Foliage = LiveAs<UQD_InteractableFoliageStaticMeshComponent>(Self);
  // The index must name an existing slot, as this function fills slots but does not grow the
  // array.
  if (!Foliage || Index < 0 || Index >= Num(Foliage->InstanceBodies)) return;
  std::unique_ptr<FBodyInstance>& Entry = Foliage->InstanceBodies[static_cast<size_t>(Index)];
  // An existing body is kept, so repeated calls are harmless; replacing it would destroy a body
  // that may be in use.
  if (Entry) return;
  // The array entry owns the body, and Entry is a reference, so the assignment lands in the array.
  // InitInstanceBody on the component then works on the raw pointer while ownership stays here.
  Entry = std::make_unique<FBodyInstance>();
  Foliage->InitInstanceBody(Index, Entry.get());
}

bool UQD_ActorComponentScriptMixinLibrary::IsLocalPlayerController(const UActorComponent* Self) {
  const APawn* Pawn = OwningPawn(Self);
  // The cast serves only as a type test: a pawn that is no character gives false even when it is
  // controlled locally.
  return Cast<ACharacter>(Pawn) && UQD_CharacterFunctionLibrary::IsLocallyControlled(Pawn);
}

bool UQD_ActorComponentScriptMixinLibrary::IsPhysicsStateCreated(const UActorComponent* Self) {
  const auto* Mesh = LiveAs<const UStaticMeshComponent>(Self);
  return Mesh && Mesh->IsPhysicsStateCreated();
}

bool UQD_ActorComponentScriptMixinLibrary::IsPlayerControlled(const UActorComponent* Self) {
  const APawn* Pawn = OwningPawn(Self);
  return Pawn && Pawn->IsPlayerControlled();
}

bool UQD_ActorComponentScriptMixinLibrary::IsRegistered(const UActorComponent* Self) {
  const UActorComponent* Component = LiveAs<const UActorComponent>(Self);
  return Component && Component->IsRegistered();
}

void UQD_ActorComponentScriptMixinLibrary::RecreatePhysicsState(UActorComponent* Self) {
  auto* Mesh = LiveAs<UStaticMeshComponent>(Self);
  if (!Mesh) return;
  Mesh->DestroyPhysicsState();
  // The old state is always torn down, but a new one is built only for a registered component, so
  // an unregistered mesh ends up without physics state.
  if (Mesh->IsRegistered()) Mesh->CreatePhysicsState(true);
}

void UQD_ActorComponentScriptMixinLibrary::SetCollisionResponseToChannels(UActorComponent* Self,
                                                                         const FCollisionResponseContainer& InContainer) {
  // Shape components simply take the responses, with no profile to update. Other kinds of
  // components than these two are left alone.
  if (auto* Shape = LiveAs<UShapeComponent>(Self)) {
    Shape->Responses = InContainer;
  } else if (auto* Mesh = LiveAs<UStaticMeshComponent>(Self)) {
    // Responses set by hand make the profile a custom one.
    Mesh->BodyInstance.Responses = InContainer;
    // The custom name goes to both the body instance and the component.
    // GetCollisionResponseToChannels compares the component's name, so without it the responses
    // set here would not be read back directly.
    Mesh->BodyInstance.SetCollisionProfileName(GetCustomCollisionProfileName());
    Mesh->SetCollisionProfileName(GetCustomCollisionProfileName());
  }
}

void UQD_ActorComponentScriptMixinLibrary::SetGenerateHitEvents(UActorComponent* Self, bool NewState) {
  if (auto* Mesh = LiveAs<UStaticMeshComponent>(Self)) Mesh->SetNotifyRigidBodyCollision(NewState);
}

// Answers only for instanced meshes; a plain static mesh component gives false whatever its own
// state is.
bool UQD_ActorComponentScriptMixinLibrary::ShouldCreatePhysicsState(const UActorComponent* Self) {
  const auto* Instanced = LiveAs<const UInstancedStaticMeshComponent>(Self);
  return Instanced && Instanced->ShouldCreatePhysicsState();
}

void UQD_ActorComponentScriptMixinLibrary::UpdateBounds(UActorComponent* Self) {
  if (auto* Mesh = LiveAs<UStaticMeshComponent>(Self)) Mesh->UpdateBounds();
}
