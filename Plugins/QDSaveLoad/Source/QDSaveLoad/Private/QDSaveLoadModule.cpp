// The save module's log categories, defined in one unit of the module.

#include "QD_SaveTypes.h"

DEFINE_LOG_CATEGORY(LogQD_SaveLoad)
DEFINE_LOG_CATEGORY(LogQD_JsonProcessors)
