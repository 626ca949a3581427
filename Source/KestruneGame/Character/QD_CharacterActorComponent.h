#pragma once
// Components that live on a character: they cache the character, its movement components and
// its ability system component, and hear the character's restart and input set-up.

#include "KestruneGame/Core/QD_ActorComponent.h"
#include "Object/WeakObjectPtr.h"

class AQD_CharacterBase;
class UEnhancedInputComponent;
class UKestruneAbilitySystemComponent;
class UQD_BaseCharacterMovementComponent;
class UQD_DidodDruvelCharacterMovementComponent;

class UQD_CharacterActorComponentInterface : public UInterface {
  QD_CLASS(UQD_CharacterActorComponentInterface, UInterface)
};
class IQD_CharacterActorComponentInterface {
 public:
  virtual ~IQD_CharacterActorComponentInterface() = default;

  // Fills the references from the component's owner.
  void CacheReferences(UActorComponent* Component);
  virtual void OnOwnerRestart() {}
  virtual void OnOwnerSetupInput(UEnhancedInputComponent* EnhancedInputComponent) {}

 protected:
  TWeakObjectPtr<AQD_CharacterBase> OwnerAsBaseCharacter;
  TWeakObjectPtr<UQD_BaseCharacterMovementComponent> OwnerCharacterMovementComponent;
  TWeakObjectPtr<UQD_DidodDruvelCharacterMovementComponent> OwnerDidodDruvelCharacterMovementComponent;
  TWeakObjectPtr<UKestruneAbilitySystemComponent> OwnerAbilitySystemComponent;
};

class UQD_CharacterActorComponent : public UQD_ActorComponent, public IQD_CharacterActorComponentInterface {
  QD_CLASS(UQD_CharacterActorComponent, UQD_ActorComponent)

  void OnOwnerRestart() override { ReceiveRestart(); }
  void OnOwnerSetupInput(UEnhancedInputComponent* EnhancedInputComponent) override {
    ReceiveSetupInput(EnhancedInputComponent);
  }

  // Script events.
  virtual void ReceiveRestart() {}
  virtual void ReceiveSetupInput(UEnhancedInputComponent* EnhancedInputComponent) {}

  AQD_CharacterBase* GetAsBaseCharacter() const;
  UQD_BaseCharacterMovementComponent* GetAsCharacterMovementComponent() const;
  UQD_DidodDruvelCharacterMovementComponent* GetAsDidodDruvelCharacterMovementComponent() const;

 protected:
  // Each is true when the reference is valid, looked up only when it is not.
  bool CacheOwnerAsBaseCharacter();
  bool CacheDidodDruvelCharacterMovementComponent();
  bool CacheKestruneAbilitySystemComponent();
  bool CacheKestruneCharacterMovementComponent();
};
