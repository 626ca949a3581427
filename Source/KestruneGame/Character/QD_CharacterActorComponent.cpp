/*
 * Gives actor components weak references to the character that owns them, its movement components
 * and its ability system component. CacheReferences looks them all up and overwrites what was
 * held, while the protected Cache functions look one up only when its reference is no longer
 * valid. The getters merely read, so they return null until one of those two paths has found
 * something. AQD_CharacterBase calls CacheReferences before it passes on pre-initialisation,
 * restart and input set-up.
 */
#include "KestruneGame/Character/QD_CharacterActorComponent.h"

#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Character/Components/QD_DidodDruvelCharacterMovementComponent.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "Input/InputComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_ActorComponentInterface, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_ActorComponent, KestruneGame) {
  R.Interface<UQD_ActorComponentInterface>();
  QD_FUNCTION(R, ReceivePreInitialize,
             FUNC_Native | FUNC_Event | FUNC_BlueprintEvent);
  QD_FUNCTION(R, ReceivePostInitialize,
             FUNC_Native | FUNC_Event | FUNC_BlueprintEvent);
}
QD_IMPLEMENT_CLASS(UQD_CharacterActorComponentInterface, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_CharacterActorComponent, KestruneGame) {
  R.Interface<UQD_CharacterActorComponentInterface>();
  QD_FUNCTION(R, ReceiveRestart,
             FUNC_Native | FUNC_Event | FUNC_BlueprintEvent);
  QD_FUNCTION(R, ReceiveSetupInput,
             FUNC_Native | FUNC_Event | FUNC_BlueprintEvent, {"EnhancedInputComponent"});
  // The Cache functions write a reference, so they are callable but not pure; the getters further
  // down change nothing and are registered as pure and const.
  QD_FUNCTION(R, CacheOwnerAsBaseCharacter,
             FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, CacheDidodDruvelCharacterMovementComponent,
             FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, CacheKestruneAbilitySystemComponent,
             FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, CacheKestruneCharacterMovementComponent,
             FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, GetAsBaseCharacter,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const);
  QD_FUNCTION(R, GetAsCharacterMovementComponent,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const);
  QD_FUNCTION(R, GetAsDidodDruvelCharacterMovementComponent,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const);
}

UQD_ActorComponent::UQD_ActorComponent() {
  // Ticking is possible but starts switched off, so a component that needs a tick must enable it.
  PrimaryComponentTick.bCanEverTick = true;
  PrimaryComponentTick.bStartWithTickEnabled = false;
}

void IQD_CharacterActorComponentInterface::CacheReferences(UActorComponent* Component) {
  // A null or dying component is logged and the references stay as they were.
  if (!IsValid(Component) || Component->IsBeingDestroyed()) {
    UE_LOG(LogKestrune, Error, "%s when Initializing from a component, the component was nullptr",
           "IQD_CharacterActorComponentInterface::CacheReferences");
    return;
  }
  AActor* Owner = Component->GetOwner();
  // The cast gives null when the owner is not a character, yet the lookups below still run for any
  // valid owner, so the other references can be set without this one.
  OwnerAsBaseCharacter = Cast<AQD_CharacterBase>(Owner);
  if (!IsValid(Owner)) return;
  // The search also accepts subclasses of the class asked for, and gives null when the owner has
  // no match.
  OwnerCharacterMovementComponent = Owner->FindComponentByClass<UQD_BaseCharacterMovementComponent>();
  OwnerDidodDruvelCharacterMovementComponent = Owner->FindComponentByClass<UQD_DidodDruvelCharacterMovementComponent>();
  OwnerAbilitySystemComponent = Owner->FindComponentByClass<UKestruneAbilitySystemComponent>();
}

AQD_CharacterBase* UQD_CharacterActorComponent::GetAsBaseCharacter() const { return OwnerAsBaseCharacter.Get(); }
UQD_BaseCharacterMovementComponent* UQD_CharacterActorComponent::GetAsCharacterMovementComponent() const {
  return OwnerCharacterMovementComponent.Get();
}
UQD_DidodDruvelCharacterMovementComponent* UQD_CharacterActorComponent::GetAsDidodDruvelCharacterMovementComponent() const {
  return OwnerDidodDruvelCharacterMovementComponent.Get();
}

// A weak reference stops being valid once its object is destroyed, so the next call looks again
// instead of returning a stale answer. False means that the owner is missing or is no
// AQD_CharacterBase.
bool UQD_CharacterActorComponent::CacheOwnerAsBaseCharacter() {
  if (OwnerAsBaseCharacter.IsValid()) return true;
  OwnerAsBaseCharacter = Cast<AQD_CharacterBase>(GetOwner());
  return OwnerAsBaseCharacter.IsValid();
}

bool UQD_CharacterActorComponent::CacheDidodDruvelCharacterMovementComponent() {
  if (OwnerDidodDruvelCharacterMovementComponent.IsValid()) return true;
  AActor* Owner = GetOwner();
  // Without an owner the reference is cleared and the result is false.
  OwnerDidodDruvelCharacterMovementComponent =
      Owner ? Owner->FindComponentByClass<UQD_DidodDruvelCharacterMovementComponent>() : nullptr;
  return OwnerDidodDruvelCharacterMovementComponent.IsValid();
}

bool UQD_CharacterActorComponent::CacheKestruneAbilitySystemComponent() {
  if (OwnerAbilitySystemComponent.IsValid()) return true;
  AActor* Owner = GetOwner();
  OwnerAbilitySystemComponent = Owner ? Owner->FindComponentByClass<UKestruneAbilitySystemComponent>() : nullptr;
  return OwnerAbilitySystemComponent.IsValid();
}

bool UQD_CharacterActorComponent::CacheKestruneCharacterMovementComponent() {
  if (OwnerCharacterMovementComponent.IsValid()) return true;
  AActor* Owner = GetOwner();
  OwnerCharacterMovementComponent = Owner ? Owner->FindComponentByClass<UQD_BaseCharacterMovementComponent>() : nullptr;
  return OwnerCharacterMovementComponent.IsValid();
}
