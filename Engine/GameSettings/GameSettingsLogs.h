#pragma once
// The game-settings framework's log category.

#include "Core/Logging.h"

DECLARE_LOG_CATEGORY_EXTERN(LogGameSettings, Log, All)
