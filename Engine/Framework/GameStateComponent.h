#pragma once
// UGameStateComponent: a component that lives on the game state, on every machine.

#include "Framework/GameStateBase.h"
#include "World/ActorComponent.h"

class UGameStateComponent : public UActorComponent {
  QD_CLASS(UGameStateComponent, UActorComponent)

  template <class T = AGameStateBase>
  T* GetGameState() const {
    return Cast<T>(GetOwner());
  }
};
