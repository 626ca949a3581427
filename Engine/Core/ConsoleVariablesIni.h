#pragma once
// Console variables set from configuration: every "name=value" line of a section is written
// with the given priority, so a value in Config/ overrides a variable's default while a higher
// source (the command line, the console) still wins. The engine applies
//   [ConsoleVariables] of the "Engine" configuration with ECVF_SetByConsoleVariablesIni
// when it starts.

#include "Core/Console.h"

// Returns how many variables took a value. Names that no variable has are skipped with a log line.
int32 ApplyCVarSettingsFromIni(std::string_view Section, const FString& ConfigName, EConsoleVariableFlags SetBy);
