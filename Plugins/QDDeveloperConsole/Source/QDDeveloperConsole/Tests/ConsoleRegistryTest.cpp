// Validation of declarations and their registration as engine console commands.

#include <gtest/gtest.h>

#include "ConsoleTestTypes.h"
#include "Core/Console.h"
#include "QD_ConsoleCommandBuilder.h"
#include "QD_ConsoleRegistry.h"

namespace {

bool IsRegisteredName(const char* Name) {
  IConsoleObject* Object = IConsoleManager::Get().FindConsoleObject(Name);
  return Object && !Object->TestFlags(ECVF_Unregistered);
}

TEST(ConsoleRegistry, OneInvalidNameDisablesEveryDeclaredCommand) {
  FConsoleRegistryScope Scope({UConsoleTestToggleRecording::StaticClass(), UConsoleTestBadName::StaticClass()});
  FLogCapture Log;
  UQD_ConsoleRegistry* Registry = Scope.Rebuild();
  ASSERT_NE(Registry, nullptr);
  const FString Prefix = "bad name! [" + UConsoleTestBadName::StaticClass()->GetPathName() + "]: ";
  EXPECT_EQ(Registry->Errors, (TArray<FString>{Prefix + "Invalid command name", Prefix + "Definition rejected"}));
  EXPECT_TRUE(Log.Contains(
      "Developer console declarations failed validation (2 errors). Declared commands are disabled. Fix the "
      "declarations and reload scripts; see the log for details."));
  EXPECT_TRUE(Log.Contains("Console declaration: " + Prefix + "Invalid command name"));
  EXPECT_TRUE(Log.Contains("Console declaration: " + Prefix + "Definition rejected"));
  for (const char* Name : {"ks.Debug.VisualLogger.ToggleRecording", "ToggleVisLoggerRecording", "bad name!"}) {
    EXPECT_FALSE(IsRegisteredName(Name)) << Name;
  }
  for (UQD_ConsoleCommandBuilder* Command : Registry->Commands) EXPECT_TRUE(Command->bInvalid);
  EXPECT_TRUE(Registry->NameIndex.empty());
}

TEST(ConsoleRegistry, ValidSetRegistersItsPublicNamesAgainOnEveryRebuild) {
  FConsoleRegistryScope Scope({UConsoleTestToggleRecording::StaticClass()});
  for (int32 Build = 0; Build < 2; ++Build) {
    UQD_ConsoleRegistry* Registry = Scope.Rebuild();
    ASSERT_NE(Registry, nullptr);
    EXPECT_TRUE(Registry->Errors.empty()) << (Registry->Errors.empty() ? "" : *Registry->Errors[0]);
    for (const char* Name : {"ks.Debug.VisualLogger.ToggleRecording", "ToggleVisLoggerRecording"}) {
      IConsoleObject* Object = IConsoleManager::Get().FindConsoleObject(Name);
      ASSERT_TRUE(Object && !Object->TestFlags(ECVF_Unregistered)) << Name << " build " << Build;
      EXPECT_EQ(Object->GetHelp(), "Set Visual Logger recording to file.");
      EXPECT_TRUE(Object->TestFlags(ECVF_Cheat));
    }
  }
  UQD_ConsoleRegistry::Release();
  EXPECT_FALSE(IsRegisteredName("ToggleVisLoggerRecording"));
}

}  // namespace
