#pragma once
// UQD_LocationGenSource: marks an actor around which locations stream. While it plays it is
// listed in its world's locations subsystem, which loads every location within its asset's
// streaming distance of the owner's root component.

#include "World/ActorComponent.h"

class UQD_LocationGenSource : public UActorComponent {
  QD_CLASS(UQD_LocationGenSource, UActorComponent)

  void BeginPlay() override;
  void EndPlay(EEndPlayReason::Type EndPlayReason) override;
};
