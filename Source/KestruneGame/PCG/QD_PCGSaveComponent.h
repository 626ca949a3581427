#pragma once
// UQD_PCGSaveComponent: the game state's record of procedural generation to save (its contents
// arrive with world generation's saving).

#include "World/ActorComponent.h"

class UQD_PCGSaveComponent : public UActorComponent {
  QD_CLASS(UQD_PCGSaveComponent, UActorComponent)
};
