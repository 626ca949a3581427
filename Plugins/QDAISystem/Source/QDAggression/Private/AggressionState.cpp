/*
 * Registers the enum's names for reflection, with the header's numbers.
 */
#include "AggressionState.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_ENUM(EAggressionState, QDAggression) {
  E.Value("Neutral", 0);
  E.Value("Threatening", 1);
  E.Value("Dangerous", 2);
}
