#pragma once
// AModularGameMode: the match game mode that game features extend with components; here the
// plain match rules.

#include "Framework/GameMode.h"

class AModularGameMode : public AGameMode {
  QD_CLASS(AModularGameMode, AGameMode)
};
