#pragma once
// The locations module's log category.

#include "Core/Logging.h"

DECLARE_LOG_CATEGORY_EXTERN(LogQDLocations, Log, All)
