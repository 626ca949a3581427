#pragma once
// Log category of the online services.

#include "Core/Logging.h"

DECLARE_LOG_CATEGORY_EXTERN(LogOnline, Log, All)
