/*
 * Looks up the entries of one configuration section as console variables and passes their text to
 * Set, which accepts or refuses it by priority.
 */
#include "Core/ConsoleVariablesIni.h"

#include "Core/Config.h"

int32 ApplyCVarSettingsFromIni(std::string_view Section, const FString& ConfigName, EConsoleVariableFlags SetBy) {
  TArray<std::pair<FString, FString>> Entries;
  if (!GConfig->GetSection(Section, Entries, ConfigName)) return 0;
  int32 Applied = 0;
  for (const auto& [Name, Value] : Entries) {
    IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(Name);
    // Also null for commands and for variables kept after unregistration.
    if (!Variable) {
      UE_LOG(LogConsoleManager, Log, "[%s] of %s names no console variable '%s'", FString(Section).c_str(),
             *ConfigName, *Name);
      continue;
    }
    // A write refused for its lower priority is not counted, and nothing is logged here.
    if (Variable->Set(Value, SetBy)) ++Applied;
  }
  return Applied;
}
