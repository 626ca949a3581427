// Validation of declarations and their registration as engine console commands.

#include <gtest/gtest.h>

#include "ConsoleTestTypes.h"
#include "Core/Config.h"
#include "Core/Console.h"
#include "Core/FileManager.h"
#include "Testing/EngineTestFixture.h"
#include "QD_ConsoleCommandBuilder.h"
#include "QD_ConsoleArgumentBuilder.h"
#include "QD_ConsoleRegistry.h"
#include "Object/CoreDelegates.h"
#include "Object/UObjectGlobals.h"
#include "QDDeveloperConsole.h"
#include "Script/ScriptReload.h"
#include "QD_ConsoleValueProvider.h"
#include "World/Engine.h"

namespace {

// Finding an object is not enough: one that carries ECVF_Unregistered can still be found by name,
// and it counts as absent here.
bool IsRegisteredName(const char* Name) {
  IConsoleObject* Object = IConsoleManager::Get().FindConsoleObject(Name);
  return Object && !Object->TestFlags(ECVF_Unregistered);
}

TEST(ConsoleRegistry, OneInvalidNameDisablesEveryDeclaredCommand) {
  // One class is valid and the other is not, so the test can show that the valid one is disabled
  // along with it.
  FConsoleRegistryScope Scope({UConsoleTestToggleRecording::StaticClass(), UConsoleTestBadName::StaticClass()});
  FLogCapture Log;
  UQD_ConsoleRegistry* Registry = Scope.Rebuild();
  ASSERT_NE(Registry, nullptr);
  const FString Prefix = "bad name! [" + UConsoleTestBadName::StaticClass()->GetPathName() + "]: ";
  // The bad name gives two errors, its cause and the rejection that follows. Comparing the whole
  // list also shows that the valid class adds none.
  EXPECT_EQ(Registry->Errors, (TArray<FString>{Prefix + "Invalid command name", Prefix + "Definition rejected"}));
  EXPECT_TRUE(Log.Contains(
      "Developer console declarations failed validation (2 errors). Declared commands are disabled. Fix the "
      "declarations and reload scripts; see the log for details."));
  EXPECT_TRUE(Log.Contains("Console declaration: " + Prefix + "Invalid command name"));
  EXPECT_TRUE(Log.Contains("Console declaration: " + Prefix + "Definition rejected"));
  // The first two names belong to the valid declaration and must be missing as well.
  for (const char* Name : {"ks.Debug.VisualLogger.ToggleRecording", "ToggleVisLoggerRecording", "bad name!"}) {
    EXPECT_FALSE(IsRegisteredName(Name)) << Name;
  }
  // The flag is set on every command, including those without a fault of their own.
  for (UQD_ConsoleCommandBuilder* Command : Registry->Commands) EXPECT_TRUE(Command->bInvalid);
  EXPECT_TRUE(Registry->NameIndex.empty());
}

TEST(ConsoleRegistry, ValidSetRegistersItsPublicNamesAgainOnEveryRebuild) {
  FConsoleRegistryScope Scope({UConsoleTestToggleRecording::StaticClass()});
  // The second round matters: the rebuild has to take back the names of the first one, or they
  // would clash with its own.
  for (int32 Build = 0; Build < 2; ++Build) {
    UQD_ConsoleRegistry* Registry = Scope.Rebuild();
    ASSERT_NE(Registry, nullptr);
    EXPECT_TRUE(Registry->Errors.empty()) << (Registry->Errors.empty() ? "" : *Registry->Errors[0]);
    for (const char* Name : {"ks.Debug.VisualLogger.ToggleRecording", "ToggleVisLoggerRecording"}) {
      IConsoleObject* Object = IConsoleManager::Get().FindConsoleObject(Name);
      // Stops the test on a missing object, because the next two lines use the pointer.
      ASSERT_TRUE(Object && !Object->TestFlags(ECVF_Unregistered)) << Name << " build " << Build;
      EXPECT_EQ(Object->GetHelp(), "Set Visual Logger recording to file.");
      EXPECT_TRUE(Object->TestFlags(ECVF_Cheat));
    }
    // Counts the builders that are alive, leaving out the class default object. The two public
    // names share one builder, so a second one could only come from the earlier build.
    int32 LiveCommands = 0;
    ForEachObjectOfClass(UQD_ConsoleCommandBuilder::StaticClass(), [&LiveCommands](UObject* Object) {
      LiveCommands += IsValid(Object) && !Object->HasAnyFlags(RF_ClassDefaultObject) ? 1 : 0;
    });
    EXPECT_EQ(LiveCommands, 1) << "a rebuild leaves nothing of the previous registry";
  }
  // Releasing the registry must also take its names out of the console manager.
  UQD_ConsoleRegistry::Release();
  EXPECT_FALSE(IsRegisteredName("ToggleVisLoggerRecording"));
}

}  // namespace

namespace {

// Errors usually read "name [path]: message". Asking for "]: " in front of the message makes sure
// that it matches as a whole and not as the tail of a longer one. Errors without a prefix have to
// be equal.
bool HasError(const UQD_ConsoleRegistry* Registry, const FString& Message) {
  for (const FString& Error : Registry->Errors) {
    if (Error.EndsWith("]: " + Message, ESearchCase::CaseSensitive) || Error == Message) return true;
  }
  return false;
}

class ConsoleDeclarationTest : public ::testing::Test {
 protected:
  ConsoleDeclarationTest() : Scope({UConsoleTestDefinitions::StaticClass()}) {}
  // Stores the declarations where UConsoleTestDefinitions can reach them and then rebuilds. The
  // order is fixed, since a rebuild before the assignment would use the previous set.
  UQD_ConsoleRegistry* Build(std::function<void(UQD_ConsoleRegistry*)> Definitions) {
    GetTestDefinitions() = std::move(Definitions);
    return Scope.Rebuild();
  }
  TAutoConsoleVariable<int32> IntVariable{"qd.Test.Declarations.Int", 1, "an int"};
  TAutoConsoleVariable<bool> BoolVariable{"qd.Test.Declarations.Bool", false, "a bool"};
  // Declared last, so it is destroyed first. Both variables above therefore stay registered for as
  // long as the registry that describes them.
  FConsoleRegistryScope Scope;
};

TEST_F(ConsoleDeclarationTest, EachFaultyDeclarationIsReported) {
  UClass* Cheats = UConsoleTestCheatManager::StaticClass();
  // Each row holds one fault. A default is checked against its own range, so 20 fails for 0 to 10.
  // A dependency must point backwards, so A cannot depend on the later B. The provider base class
  // itself is not accepted as a provider.
  const struct {
    std::function<void(UQD_ConsoleRegistry*)> Declare;
    const char* Message;
  } Cases[] = {
      {[&](UQD_ConsoleRegistry* R) { R->ExecByName(Cheats, "NotThere"); }, "Missing reflected function: NotThere"},
      {[&](UQD_ConsoleRegistry* R) { R->ExecByName(Cheats, "NotExec"); }, "Target function is not Exec"},
      {[](UQD_ConsoleRegistry* R) { R->DescribeConsole("qd.Test.Declarations.Int")->Arg("Other", UQD_ConsoleArgs::Int()); },
       "Argument Other: A CVar has exactly one parameter named Value"},
      {[](UQD_ConsoleRegistry* R) { R->DescribeConsole("qd.Test.Declarations.Int")->Arg("Value", UQD_ConsoleArgs::Bool()); },
       "Argument Value: Argument type differs from the registered CVar type"},
      {[](UQD_ConsoleRegistry* R) {
         R->DescribeConsole("qd.Test.Declarations.Int")->Arg("Value", UQD_ConsoleArgs::Int()->Range(5, 1));
       },
       "Argument Value: Range must be finite and ordered"},
      {[](UQD_ConsoleRegistry* R) {
         R->DescribeConsole("qd.Test.Declarations.Int")->Arg("Value", UQD_ConsoleArgs::Int()->Range(0, 10)->Default(20));
       },
       "Argument Value: Value must be between 0 and 10. (value: 20)"},
      {[&](UQD_ConsoleRegistry* R) { R->ExecByName(Cheats, "Count")->Alias("God"); },
       "Invalid or conflicting public name: God"},
      {[](UQD_ConsoleRegistry* R) {
         R->DescribeConsole("qd.Test.Declarations.Int")->Alias("qd.test.declarations.int");
       },
       "Invalid or conflicting public name: qd.test.declarations.int"},
      {[](UQD_ConsoleRegistry* R) { R->DescribeConsole("qd.Test.Declarations.Int")->AliasBool("qd.Test.IntOn", true); },
       "Fixed boolean alias requires a boolean CVar: qd.Test.IntOn"},
      {[](UQD_ConsoleRegistry* R) {
         R->DescribeConsole("qd.Test.Declarations.Cmd")
             ->Arg("A", UQD_ConsoleArgs::String()->DependsOn("B"))
             ->Arg("B", UQD_ConsoleArgs::String());
       },
       "Argument A: Dependency must name an earlier argument"},
      {[](UQD_ConsoleRegistry* R) {
         R->DescribeConsole("qd.Test.Declarations.Cmd")->ArgProvider("A", UQD_ConsoleValueProvider::StaticClass());
       },
       "Argument A: Missing or invalid value/example provider"},
  };
  for (const auto& Case : Cases) {
    // Each row starts from a new registry, so errors of earlier rows cannot satisfy the check.
    UQD_ConsoleRegistry* Registry = Build(Case.Declare);
    EXPECT_TRUE(HasError(Registry, Case.Message)) << Case.Message << "; first error: "
                                                  << (Registry->Errors.empty() ? "none" : *Registry->Errors[0]);
    // A single fault leaves the whole index empty, so no command can be found by name.
    EXPECT_TRUE(Registry->NameIndex.empty());
  }
}

TEST_F(ConsoleDeclarationTest, RepeatedDeclarationsShareOneEntry) {
  UQD_ConsoleRegistry* Registry = Build([](UQD_ConsoleRegistry* R) {
    UQD_ConsoleCommandBuilder* First = R->DescribeConsole("qd.Test.Declarations.Int");
    // Names are compared without regard to case, and the same builder comes back, so later calls
    // add to the first declaration.
    EXPECT_EQ(R->DescribeConsole("QD.TEST.DECLARATIONS.INT"), First);
    // Suggesting a name that is already described makes no second entry either; the shared one
    // carries bCompletionOnly afterwards.
    EXPECT_EQ(R->SuggestConsole("qd.Test.Declarations.Int"), First);
    EXPECT_TRUE(First->bCompletionOnly);
    EXPECT_EQ(R->ExecByName(UConsoleTestCheatManager::StaticClass(), "God"),
              R->ExecByName(UConsoleTestCheatManager::StaticClass(), "God"));
    UQD_ConsoleCommandBuilder* Aliased = R->DescribeConsole("qd.Test.Declarations.Bool");
    // Repeating an alias keeps the first spelling in the list, while the route comes from the
    // later call. The command is also marked invalid, which is what leads to the rejection checked
    // at the end.
    Aliased->Alias("qd.Test.Twice", EQD_ConsoleRoute::Local)->Alias("qd.test.twice", EQD_ConsoleRoute::Server);
    EXPECT_EQ(Aliased->Aliases, (TArray<FString>{"qd.Test.Twice"}));
    EXPECT_EQ(Aliased->AliasOptions["qd.test.twice"].Route, EQD_ConsoleRoute::Server);
    EXPECT_TRUE(Aliased->bInvalid);
    UQD_ConsoleCommandBuilder* Args = R->DescribeConsole("qd.Test.Declarations.Cmd");
    // The second A and the argument without a name are both left out, so one name and one argument
    // remain.
    Args->Arg("A", UQD_ConsoleArgs::String())->Arg("A", UQD_ConsoleArgs::String())->Arg(NAME_None, UQD_ConsoleArgs::Int());
    EXPECT_EQ(Num(Args->ArgumentNames), 1);
    EXPECT_EQ(Num(Args->Arguments), 1);
  });
  EXPECT_TRUE(HasError(Registry, "Definition rejected"));
}

}  // namespace

namespace {

TEST(ConsoleRegistry, ProfiledRebuildLogsItsPhaseTimings) {
  FConsoleRegistryScope Scope({UConsoleTestToggleRecording::StaticClass()});
  IConsoleVariable* Profile = IConsoleManager::Get().FindConsoleVariable("ks.Debug.Console.ProfileValidation");
  ASSERT_NE(Profile, nullptr);
  // The variable is on only around the rebuild, so that later tests do not log timings.
  Profile->Set(true);
  FLogCapture Log;
  Scope.Rebuild();
  Profile->Set(false);
  // The expected text ends before the first number because the measured time differs from run to
  // run.
  EXPECT_TRUE(Log.ContainsSubstring("ConsoleValidationTiming reason=Startup status=valid commands=1 providers=0 total_ms="));
  EXPECT_TRUE(Log.ContainsSubstring(" reporting_ms="));
}

TEST(ConsolePreview, RowsAreBoundedInNumberAndLength) {
  auto* Preview = NewObject<UQD_ConsolePreviewProvider>(GetTransientPackage());
  Preview->Add(FString(5000, 'a'), "detail", 1);
  // A label longer than 4096 characters is cut to that length; the row itself is kept.
  EXPECT_EQ(Preview->Rows[0].Label.Len(), 4096);
  // With the long row this makes 200 rows offered, of which 160 are kept. The other 40 are
  // dropped, and bLimited records that something is missing.
  for (int32 Row = 1; Row < 200; ++Row) Preview->Add("row", FString(), 0);
  EXPECT_EQ(Num(Preview->Rows), 160);
  EXPECT_TRUE(Preview->bLimited);
  // A reset has to clear the limit flag together with the rows, or the next preview would look cut
  // short from the start.
  Preview->ResetPreview();
  EXPECT_TRUE(Preview->Rows.empty());
  EXPECT_FALSE(Preview->bLimited);
  EXPECT_EQ(Preview->Status, "Loading preview...");
}

}  // namespace

namespace {

TEST(ConsoleModule, BuildsAfterModuleLoadingAndEndsItsSessionOnceAtExit) {
  // The filter is static and outlives the module, so it is set before loading and removed at the
  // end of the test. With it, one class supplies all declarations.
  UQD_ConsoleRegistry::SetClassFilter([](const UClass* Class) { return Class == UConsoleTestToggleRecording::StaticClass(); });
  FModuleManager::Get().LoadModule(FQDDeveloperConsoleModule::GetModuleName());
  // Loading the module alone must not build the registry; that waits for the broadcast that ends
  // module loading.
  EXPECT_EQ(UQD_ConsoleRegistry::GetIfExists(), nullptr);
  FCoreDelegates::OnAllModuleLoadingPhasesComplete.Broadcast();
  ASSERT_NE(UQD_ConsoleRegistry::GetIfExists(), nullptr);
  EXPECT_TRUE(IsRegisteredName("ToggleVisLoggerRecording"));
  // Every script reload rebuilds the registry from scratch.
  const UQD_ConsoleRegistry* BeforeReload = UQD_ConsoleRegistry::GetIfExists();
  FScriptHostEvents::OnPostReload.Broadcast(true);
  // The old pointer is only compared and never read, since its object may be gone after the
  // rebuild.
  EXPECT_NE(UQD_ConsoleRegistry::GetIfExists(), BeforeReload);
  EXPECT_TRUE(IsRegisteredName("ToggleVisLoggerRecording"));

  // Leaving the engine releases the registry and takes its names out of the console manager,
  // before the module itself is unloaded.
  FCoreDelegates::OnPreExit.Broadcast();
  EXPECT_EQ(UQD_ConsoleRegistry::GetIfExists(), nullptr);
  EXPECT_FALSE(IsRegisteredName("ToggleVisLoggerRecording"));
  // The session has ended: module loading completing again builds nothing.
  FCoreDelegates::OnAllModuleLoadingPhasesComplete.Broadcast();
  // A script reload after the end of the session must not bring the registry back either.
  FScriptHostEvents::OnPostReload.Broadcast(false);
  EXPECT_EQ(UQD_ConsoleRegistry::GetIfExists(), nullptr);
  FModuleManager::Get().UnloadModule(FQDDeveloperConsoleModule::GetModuleName());
  UQD_ConsoleRegistry::SetClassFilter(nullptr);
}

}  // namespace

namespace {

TEST(ConsoleModule, CommandletValidatesTheDeclarationsButRegistersNothing) {
  // Set before the module is loaded, so that the module sees a commandlet from its first step to
  // its unloading.
  SetIsRunningCommandlet(true);
  UQD_ConsoleRegistry::SetClassFilter([](const UClass* Class) { return Class == UConsoleTestToggleRecording::StaticClass(); });
  FModuleManager::Get().LoadModule(FQDDeveloperConsoleModule::GetModuleName());
  FCoreDelegates::OnAllModuleLoadingPhasesComplete.Broadcast();
  const UQD_ConsoleRegistry* Registry = UQD_ConsoleRegistry::GetIfExists();
  ASSERT_NE(Registry, nullptr);
  EXPECT_TRUE(Registry->Errors.empty());
  EXPECT_NE(Registry->FindByName("ToggleVisLoggerRecording"), nullptr) << "validated and indexed";
  // FindByName above asks the registry's own index, this line asks the engine. Only the first may
  // know the name in a commandlet.
  EXPECT_FALSE(IsRegisteredName("ToggleVisLoggerRecording"));
  EXPECT_TRUE(Registry->RegisteredObjects.empty());
  FModuleManager::Get().UnloadModule(FQDDeveloperConsoleModule::GetModuleName());
  UQD_ConsoleRegistry::SetClassFilter(nullptr);
  // The flag holds for the whole process and would otherwise turn the following tests into
  // commandlet runs.
  SetIsRunningCommandlet(false);
}

TEST(ConsoleModule, InteractiveConsoleIsOffUnlessTheSettingOrTheSwitchTurnsItOn) {
  // The sandbox supplies its own root, and the settings file below is written under it.
  FScopedConfigSandbox Sandbox;
  // With neither a setting nor a switch, the console is off.
  EXPECT_FALSE(FQDDeveloperConsoleModule::IsInteractiveConsoleEnabled());
  ASSERT_TRUE(FFileHelper::SaveStringToFile("[/Script/QDDeveloperConsole.DeveloperConsole]\nbInteractiveConsole=True\n",
                                            Sandbox.GetRoot() + "/Config/DefaultGame.ini"));
  // The configuration was already read once, so the new file counts only after the reset.
  GConfig->Reset();
  EXPECT_TRUE(FQDDeveloperConsoleModule::IsInteractiveConsoleEnabled());
  // The switch wins over the setting, also when it turns the console off.
  FQDDeveloperConsoleModule::SetInteractiveConsoleEnabled(false);
  EXPECT_FALSE(FQDDeveloperConsoleModule::IsInteractiveConsoleEnabled());
  // Resetting the switch hands the decision back to the setting, which is still True; it does not
  // mean off.
  FQDDeveloperConsoleModule::ResetInteractiveConsoleSwitch();
  EXPECT_TRUE(FQDDeveloperConsoleModule::IsInteractiveConsoleEnabled());
}

}  // namespace
