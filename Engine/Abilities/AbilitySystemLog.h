#pragma once
// The ability system's log category, shared with the code that extends it.

#include "Core/Logging.h"

DECLARE_LOG_CATEGORY_EXTERN(LogAbilitySystem, Log, All)
