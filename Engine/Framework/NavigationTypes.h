#pragma once
// What a moving agent can do and how big it is, as navigation and movement both read it: a
// movement component keeps its agent's properties, and the navigation system builds and
// searches its data for them.

#include <cmath>

#include "Object/Class.h"

struct FMovementProperties {
  QD_STRUCT(FMovementProperties)
  bool bCanJump = true;
};

struct FNavAgentProperties : FMovementProperties {
  QD_STRUCT_DERIVED(FNavAgentProperties, FMovementProperties)
  float AgentRadius = 34.f;
  float AgentHeight = 144.f;
  float AgentStepHeight = 45.f;
  // Agents of about one size share navigation data, whatever they can do.
  bool IsEquivalent(const FNavAgentProperties& O) const {
    return std::abs(AgentRadius - O.AgentRadius) < 1.f && std::abs(AgentHeight - O.AgentHeight) < 1.f;
  }
};
