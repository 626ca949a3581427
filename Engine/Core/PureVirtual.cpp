/*
 * Logs the call as an error and returns; null is logged as an empty name.
 */
#include "Core/PureVirtual.h"

#include "Core/Logging.h"

void ReportPureVirtualCall(const char* FunctionName) {
  UE_LOG(LogCore, Error, "Pure virtual not implemented (%s)", FunctionName ? FunctionName : "");
}
