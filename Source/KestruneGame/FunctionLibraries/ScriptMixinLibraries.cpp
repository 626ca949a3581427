// The mixin libraries: script methods on components, actors, pawns and static meshes.

#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Foliage/QD_InteractableFoliageStaticMeshComponent.h"
#include "Framework/Character.h"
#include "Framework/Pawn.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/FunctionLibraries/KestruneActorFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_ActorComponentScriptMixinLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_ActorScriptMixinLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_CharacterFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_PawnScriptMixinLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_StaticMeshMixinLibrary.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "Object/Reflection.h"
#include "Physics/BodySetup.h"
#include "Physics/ShapeComponent.h"

namespace {
// For methods that act on an object, which comes in as the first argument.
const EFunctionFlags Callable = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable;
// For methods that answer a question and change nothing in their own code.
const EFunctionFlags Pure = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable | FUNC_BlueprintPure;

// Casts Object to T and returns it only while it is fit for use; a wrong type, an invalid object
// and a component or actor being destroyed give null, so a caller needs just one null test. T may
// be const, since is_base_of ignores const: LiveAs<const APawn> still takes the actor branch.
template <class T, class U>
T* LiveAs(U* Object) {
  // The local variable hides the Cast template even in its own initializer, so the leading :: is
  // needed.
  T* Cast = ::Cast<T>(Object);
  if (!IsValid(Cast)) return nullptr;
  // Each destroy test is compiled only for types that have it; other types get IsValid alone.
  if constexpr (std::is_base_of_v<UActorComponent, T>) {
    if (Cast->IsBeingDestroyed()) return nullptr;
  } else if constexpr (std::is_base_of_v<AActor, T>) {
    if (Cast->IsActorBeingDestroyed()) return nullptr;
  }
  return Cast;
}

// Both steps use LiveAs, since a live component may have an owner that is being destroyed. An
// owner that is not a pawn gives null.
const APawn* OwningPawn(const UActorComponent* Self) {
  const UActorComponent* Component = LiveAs<const UActorComponent>(Self);
  return Component ? LiveAs<const APawn>(Component->GetOwner()) : nullptr;
}
}  // namespace

QD_IMPLEMENT_CLASS(UQD_ActorComponentScriptMixinLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  using L = UQD_ActorComponentScriptMixinLibrary;
  // Each name list follows the order of the method's parameters, so a parameter added, dropped or
  // moved must be changed here as well.
  R.Function("BuildTreeIfOutdated", &L::BuildTreeIfOutdated, Callable, {"Self", "Async", "Force"});
  R.Function("ForceSetCollision", &L::ForceSetCollision, Callable, {"Self", "Index", "CollisionType"});
  R.Function("GetCollisionResponseToChannels", &L::GetCollisionResponseToChannels, Pure, {"Self"});
  R.Function("GetComponentDataAssetByType", &L::GetComponentDataAssetByType, Pure, {"Self", "InType"});
  R.Function("GetController", &L::GetController, Pure, {"Self"});
  R.Function("HasPhysicsBody", &L::HasPhysicsBody, Pure, {"Self", "Index", "BoneName", "bGetWelded"});
  R.Function("InitInstanceBody", &L::InitInstanceBody, Callable, {"Self", "Index"});
  R.Function("IsLocalPlayerController", &L::IsLocalPlayerController, Pure, {"Self"});
  R.Function("IsPhysicsStateCreated", &L::IsPhysicsStateCreated, Pure, {"Self"});
  R.Function("IsPlayerControlled", &L::IsPlayerControlled, Pure, {"Self"});
  R.Function("IsRegistered", &L::IsRegistered, Pure, {"Self"});
  R.Function("RecreatePhysicsState", &L::RecreatePhysicsState, Callable, {"Self"});
  R.Function("SetCollisionResponseToChannels", &L::SetCollisionResponseToChannels, Callable, {"Self", "InContainer"});
  R.Function("SetGenerateHitEvents", &L::SetGenerateHitEvents, Callable, {"Self", "NewState"});
  R.Function("ShouldCreatePhysicsState", &L::ShouldCreatePhysicsState, Pure, {"Self"});
  R.Function("UpdateBounds", &L::UpdateBounds, Callable, {"Self"});
}
QD_IMPLEMENT_CLASS(UQD_ActorScriptMixinLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  using L = UQD_ActorScriptMixinLibrary;
  R.Function("GetCapsuleBoundingBox", &L::GetCapsuleBoundingBox, Pure, {"InActor"});
  R.Function("GetKestruneAbilitySystemComponent", &L::GetKestruneAbilitySystemComponent, Pure, {"InActor"});
  R.Function("GetVisibleBoundingBox", &L::GetVisibleBoundingBox, Pure, {"InActor"});
}
QD_IMPLEMENT_CLASS(UQD_PawnScriptMixinLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  using L = UQD_PawnScriptMixinLibrary;
  R.Function("GetCharacterHeadOffset", &L::GetCharacterHeadOffset, Pure, {"Pawn"});
  R.Function("GetFeetTransform", &L::GetFeetTransform, Pure, {"Pawn"});
  R.Function("IsLocalPlayerController", &L::IsLocalPlayerController, Pure, {"Pawn"});
  R.Function("PawnClientRestart", &L::PawnClientRestart, Callable, {"Pawn"});
  R.Function("TryTeleportTo", &L::TryTeleportTo, Callable, {"Pawn", "InDestination", "InRotation", "IsATest", "NoCheck"});
}
QD_IMPLEMENT_CLASS(UQD_StaticMeshMixinLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  R.Function("CreateBodySetup", &UQD_StaticMeshMixinLibrary::CreateBodySetup, Callable, {"Self"});
}

// ---- Components ----

void UQD_ActorComponentScriptMixinLibrary::BuildTreeIfOutdated(UActorComponent* Self, bool Async, bool Force) {
  // Only hierarchical instanced meshes are served; for other components the call does nothing.
  if (auto* Tree = LiveAs<UHierarchicalInstancedStaticMeshComponent>(Self)) Tree->BuildTreeIfOutdated(Async, Force);
}

void UQD_ActorComponentScriptMixinLibrary::ForceSetCollision(UActorComponent* Self, int32 Index,
                                                            ECollisionEnabled::Type CollisionType) {
  auto* Mesh = LiveAs<UStaticMeshComponent>(Self);
  // NAME_None names no bone, so Index alone picks the body; without a mesh or a body nothing is
  // set.
  if (FBodyInstance* Body = Mesh ? Mesh->GetBodyInstance(NAME_None, false, Index) : nullptr) {
    Body->SetCollisionEnabled(CollisionType, true);
  }
}

FCollisionResponseContainer UQD_ActorComponentScriptMixinLibrary::GetCollisionResponseToChannels(
    const UActorComponent* Self) {
  // SetCollisionResponseToChannels leaves a mesh with the custom profile and its responses in the
  // body instance, so they are read from there. A mesh with another profile goes on to the
  // primitive path.
  if (const auto* Mesh = LiveAs<const UStaticMeshComponent>(Self);
      Mesh && Mesh->GetCollisionProfileName() == GetCustomCollisionProfileName()) {
    return Mesh->BodyInstance.Responses;
  }
  if (const auto* Primitive = LiveAs<const UPrimitiveComponent>(Self)) {
    return QD::Physics::GetCollisionResponseToChannels(Primitive);
  }
  // A component that is not a live primitive gets a default-built container, not an error.
  return FCollisionResponseContainer();
}

UCharacterComponentDataAsset* UQD_ActorComponentScriptMixinLibrary::GetComponentDataAssetByType(
    const UActorComponent* Self, UClass* InType) {
  const UActorComponent* Component = LiveAs<const UActorComponent>(Self);
  const ACharacter* Character = Component ? LiveAs<const ACharacter>(Component->GetOwner()) : nullptr;
  // Character is null when the component or owner is gone or the owner is no character; the
  // library function settles the answer for null.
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
  // Falls back to the body under -1 when the index has none: with Index 5 and no body there, the
  // lookup runs again with -1. Index -1 itself is not tried twice.
  if (!Body && Index != -1) Body = Mesh->GetBodyInstance(BoneName, bGetWelded, -1);
  // A body object alone is not enough: it must have a physics actor and a scene state other than
  // NotAdded.
  return Body && Body->bHasPhysicsActor && Body->SceneState != EBodyInstanceSceneState::NotAdded;
}

void UQD_ActorComponentScriptMixinLibrary::InitInstanceBody(UActorComponent* Self, int32 Index) {
  auto* Foliage = LiveAs<UQD_InteractableFoliageStaticMeshComponent>(Self);
  // With 4 entries, indexes 0 to 3 pass while -1 and 4 are ignored. The sign test also keeps a
  // negative index away from the cast to size_t.
  if (!Foliage || Index < 0 || Index >= Num(Foliage->InstanceBodies)) return;
  std::unique_ptr<FBodyInstance>& Entry = Foliage->InstanceBodies[static_cast<size_t>(Index)];
  // A body already there is kept, so a second call for the same index does nothing.
  if (Entry) return;
  // The array entry owns the body, and the component's InitInstanceBody gets a raw pointer to it
  // once it is stored.
  Entry = std::make_unique<FBodyInstance>();
  Foliage->InitInstanceBody(Index, Entry.get());
}

bool UQD_ActorComponentScriptMixinLibrary::IsLocalPlayerController(const UActorComponent* Self) {
  const APawn* Pawn = OwningPawn(Self);
  // Despite the name, this asks whether the owner is a locally controlled character; another kind
  // of pawn gives false.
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
  // The old state must go before a new one is made. An unregistered mesh loses its state and gets
  // no new one here.
  Mesh->DestroyPhysicsState();
  if (Mesh->IsRegistered()) Mesh->CreatePhysicsState(true);
}

void UQD_ActorComponentScriptMixinLibrary::SetCollisionResponseToChannels(UActorComponent* Self,
                                                                         const FCollisionResponseContainer& InContainer) {
  // A shape keeps its responses in its own field and no profile is touched; components of neither
  // kind are ignored.
  if (auto* Shape = LiveAs<UShapeComponent>(Self)) {
    Shape->Responses = InContainer;
  } else if (auto* Mesh = LiveAs<UStaticMeshComponent>(Self)) {
    // Responses set by hand make the profile a custom one.
    Mesh->BodyInstance.Responses = InContainer;
    // The name goes to the component as well as the body instance, because
    // GetCollisionResponseToChannels asks the component for it before it reads the responses
    // stored here.
    Mesh->BodyInstance.SetCollisionProfileName(GetCustomCollisionProfileName());
    Mesh->SetCollisionProfileName(GetCustomCollisionProfileName());
  }
}

void UQD_ActorComponentScriptMixinLibrary::SetGenerateHitEvents(UActorComponent* Self, bool NewState) {
  if (auto* Mesh = LiveAs<UStaticMeshComponent>(Self)) Mesh->SetNotifyRigidBodyCollision(NewState);
}

bool UQD_ActorComponentScriptMixinLibrary::ShouldCreatePhysicsState(const UActorComponent* Self) {
  const auto* Instanced = LiveAs<const UInstancedStaticMeshComponent>(Self);
  // Only instanced meshes are asked; a plain static mesh component gets false.
  return Instanced && Instanced->ShouldCreatePhysicsState();
}

void UQD_ActorComponentScriptMixinLibrary::UpdateBounds(UActorComponent* Self) {
  if (auto* Mesh = LiveAs<UStaticMeshComponent>(Self)) Mesh->UpdateBounds();
}

// ---- Actors ----

FBox UQD_ActorScriptMixinLibrary::GetCapsuleBoundingBox(const AActor* InActor) {
  return UKestruneActorFunctionLibrary::GetCapsuleBoundingBox(InActor);
}

UKestruneAbilitySystemComponent* UQD_ActorScriptMixinLibrary::GetKestruneAbilitySystemComponent(const AActor* InActor) {
  const AActor* Actor = LiveAs<const AActor>(InActor);
  if (!Actor) return nullptr;
  // The game's characters hand over their component directly, while other actors are searched. A
  // component found that is not of the Kestrune type casts to null.
  if (const auto* Character = Cast<AQD_CharacterBase>(Actor)) return Character->GetKestruneAbilitySystemComponent();
  return Cast<UKestruneAbilitySystemComponent>(Actor->FindComponentByClass<UAbilitySystemComponent>());
}

FBox UQD_ActorScriptMixinLibrary::GetVisibleBoundingBox(const AActor* InActor) {
  return UKestruneActorFunctionLibrary::GetVisibleBoundingBox(InActor, nullptr);
}

// ---- Pawns ----

FVector UQD_PawnScriptMixinLibrary::GetCharacterHeadOffset(const APawn* Pawn) {
  const auto* Character = LiveAs<const AQD_CharacterBase>(Pawn);
  // A zero offset is also the answer for a pawn that is gone or not of the game's character class.
  return Character ? Character->GetCharacterHeadOffset() : FVector::ZeroVector;
}

FTransform UQD_PawnScriptMixinLibrary::GetFeetTransform(const APawn* Pawn) {
  const auto* Character = LiveAs<const ACharacter>(Pawn);
  // Works for ACharacter in general, not just AQD_CharacterBase; for other pawns the identity
  // transform stands in, which puts the feet at the origin.
  return Character ? UQD_CharacterFunctionLibrary::GetFeetTransform(Character) : FTransform::Identity;
}

bool UQD_PawnScriptMixinLibrary::IsLocalPlayerController(const APawn* Pawn) {
  const auto* Character = LiveAs<const ACharacter>(Pawn);
  return Character && UQD_CharacterFunctionLibrary::IsLocallyControlled(Character);
}

void UQD_PawnScriptMixinLibrary::PawnClientRestart(APawn* Pawn) {
  if (APawn* Live = LiveAs<APawn>(Pawn)) Live->PawnClientRestart();
}

bool UQD_PawnScriptMixinLibrary::TryTeleportTo(APawn* Pawn, const FVector& InDestination, const FRotator& InRotation,
                                               bool IsATest, bool NoCheck) {
  APawn* Live = LiveAs<APawn>(Pawn);
  // False means either that there was no live pawn or that TeleportTo failed; the caller can't
  // tell which.
  return Live && Live->TeleportTo(InDestination, InRotation, IsATest, NoCheck);
}

// ---- Static meshes ----

UBodySetup* UQD_StaticMeshMixinLibrary::CreateBodySetup(UStaticMesh* Self) {
  // A mesh is neither a component nor an actor, so IsValid is the whole test.
  UStaticMesh* Mesh = IsValid(Self) ? Self : nullptr;
  return Mesh ? Mesh->CreateBodySetup() : nullptr;
}
