#pragma once
// The schema of creature brain state trees: the AI component schema with the creature character
// as context actor, and the character's ability system component as required context data.

#include "AI/StateTree.h"

class UQD_StateTreeSchema : public UStateTreeAIComponentSchema {
  QD_CLASS(UQD_StateTreeSchema, UStateTreeAIComponentSchema)
  UQD_StateTreeSchema();
};
