#pragma once
// Marks an actor as something a player can interact with. An actor with an ability system is
// interactable only while one of its abilities would answer the interaction event.

#include "KestruneGame/Core/QD_ActorComponent.h"

class UKestruneInteractableComponent : public UQD_ActorComponent {
  QD_CLASS(UKestruneInteractableComponent, UQD_ActorComponent)

 public:
  UKestruneInteractableComponent();

  void SetCanBeInteractedWith(bool NewValue) { bCanBeInteractedWith = NewValue; }
  bool GetCanBeInteractedWith() const;

 private:
  bool bCanBeInteractedWith = true;
};
