#pragma once
// The scripting plug-in's ability task: the base scripts (and the game's own tasks) derive
// their tasks from.

#include "Abilities/AbilityTask.h"

class UAngelscriptAbilityTask : public UAbilityTask {
  QD_CLASS(UAngelscriptAbilityTask, UAbilityTask)
};
