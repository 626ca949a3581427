#pragma once
// The game's AI controller: its pawn's path-following component comes with it, and its brain is
// whatever logic component the creature's set-up gives it.

#include "Framework/AIController.h"

class AKestruneAIController : public AAIController {
  QD_CLASS(AKestruneAIController, AAIController)
  AKestruneAIController();
};
