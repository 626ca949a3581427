#pragma once
// Marks an actor as a receiver of attacks; scripts test for its presence.

#include "KestruneGame/Core/QD_ActorComponent.h"

class UKestruneAttackReceiverComponent : public UQD_ActorComponent {
  QD_CLASS(UKestruneAttackReceiverComponent, UQD_ActorComponent)

 public:
  UKestruneAttackReceiverComponent();
};
