/*
 * Supplies the commands, cheat manager and controller that the console tests run against, and the
 * scope that sets the registry up and takes it down. A handler does almost nothing but append its
 * player and argument to one process-wide list, which a test reads afterwards to see what ran, for
 * whom and how often. FConsoleRegistryScope clears that list, loads the module and limits the
 * registry to chosen classes, but builds nothing until Rebuild is called. Definitions made by a
 * test must therefore be stored before the Rebuild that should pick them up.
 */
#include "ConsoleTestTypes.h"

#include <algorithm>

#include "Object/Reflection.h"
#include "QDDeveloperConsole.h"
#include "QD_ConsoleArgumentBuilder.h"
#include "QD_ConsoleCommandBuilder.h"
#include "QD_ConsoleRegistry.h"
#include "QD_ConsoleTransport.h"

QD_IMPLEMENT_CLASS(AConsoleTestPlayerController, QDDeveloperConsoleTests) {
  QD_PROPERTY(R, Transport);
}
AConsoleTestPlayerController::AConsoleTestPlayerController() {
  // Made in the constructor, so every controller of this class has a transport, on the server and
  // on the client alike.
  Transport = CreateDefaultSubobject<UQD_ConsoleTransport>("DeveloperConsole");
}

QD_IMPLEMENT_CLASS(AConsoleTestGameMode, QDDeveloperConsoleTests) {}
// Gives joining players a controller that has a transport; the transport tests look it up on both
// sides.
AConsoleTestGameMode::AConsoleTestGameMode() { PlayerControllerClass = AConsoleTestPlayerController::StaticClass(); }

TArray<FConsoleTestRun>& GetConsoleTestRuns() {
  // A local static, so the list outlives any single test; the scope empties it on construction and
  // destruction.
  static TArray<FConsoleTestRun> Runs;
  return Runs;
}

namespace {
void Record(UQD_ConsoleExecution* Execution, const FString& Argument) {
  // A handler called without an execution is recorded with a null player.
  GetConsoleTestRuns().push_back({Execution ? Execution->Player.Get() : nullptr, Argument});
}
}  // namespace

QD_IMPLEMENT_CLASS(UConsoleTestToggleRecording, QDDeveloperConsoleTests) {
  QD_FUNCTION(R, Run, FUNC_Native, {"Execution", "ShouldRecord"});
}
void UConsoleTestToggleRecording::Define(UQD_ConsoleCommandBuilder* Command) const {
  Command->Name("ks.Debug.VisualLogger.ToggleRecording")
      ->Alias("ToggleVisLoggerRecording", EQD_ConsoleRoute::Inferred)
      ->Help("Set Visual Logger recording to file.")
      ->Arg("ShouldRecord", UQD_ConsoleArgs::Bool())
      ->OnServer()
      ->ExecuteByName("Run");
  Command->NativeHandlerClass = UConsoleTestToggleRecording::StaticClass();
}
void UConsoleTestToggleRecording::Run(UQD_ConsoleExecution* Execution, bool ShouldRecord) {
  // Records the parsed value and not the typed text, so "1" and "true" both end up as "true".
  Record(Execution, ShouldRecord ? "true" : "false");
}

QD_IMPLEMENT_CLASS(UConsoleTestBadName, QDDeveloperConsoleTests) {
  QD_FUNCTION(R, Run, FUNC_Native, {"Execution"});
}
void UConsoleTestBadName::Define(UQD_ConsoleCommandBuilder* Command) const {
  Command->Name("bad name!")->Local()->ExecuteByName("Run");
}
void UConsoleTestBadName::Run(UQD_ConsoleExecution* Execution) { Record(Execution, FString()); }

QD_IMPLEMENT_CLASS(UConsoleTestOutput, QDDeveloperConsoleTests) {
  QD_FUNCTION(R, Run, FUNC_Native, {"Execution", "Mode"});
}
void UConsoleTestOutput::Define(UQD_ConsoleCommandBuilder* Command) const {
  // Mode 0 is in range too and writes nothing, for tests that need only the command's state.
  Command->Name("qd.Test.Output")->Arg("Mode", UQD_ConsoleArgs::Int()->Range(0, 2))->OnServer()->ExecuteByName("Run");
}
void UConsoleTestOutput::Run(UQD_ConsoleExecution* Execution, int32 Mode) {
  Record(Execution, FString::FromInt(Mode));
  if (Mode == 1) {
    for (int32 Line = 0; Line < 100; ++Line) {
      // These lines go through the log and not through Execution->Write, so they reach the caller
      // only if log output is captured during the run. Even lines are Display and odd ones
      // Warning.
      if (Line % 2 == 0) UE_LOG(LogTemp, Display, "line %d", Line);
      else UE_LOG(LogTemp, Warning, "line %d", Line);
    }
  } else if (Mode == 2) {
    // A single write of 4,464 characters more than the 65,536 that the transport test expects to
    // get back.
    Execution->Write(FString(70000, 'x'));
  }
}

QD_IMPLEMENT_CLASS(UConsoleTestSlot, QDDeveloperConsoleTests) {
  QD_FUNCTION(R, Run, FUNC_Native, {"Execution", "SlotName"});
}
void UConsoleTestSlot::Define(UQD_ConsoleCommandBuilder* Command) const {
  // PlainName makes the check part of the argument, so a value such as "../evil" is refused before
  // Run and never recorded.
  Command->Name("qd.Test.Slot")->Arg("SlotName", UQD_ConsoleArgs::String()->PlainName())->OnServer()->ExecuteByName("Run");
}
void UConsoleTestSlot::Run(UQD_ConsoleExecution* Execution, const FString& SlotName) { Record(Execution, SlotName); }

QD_IMPLEMENT_CLASS(UConsoleTestDeferred, QDDeveloperConsoleTests) {
  QD_FUNCTION(R, Run, FUNC_Native, {"Execution"});
}
UQD_ConsoleExecution*& GetDeferredTestExecution() {
  // Returned by reference, so a test can read the pointer and also reset it. It does not own the
  // execution and keeps its value from one test to the next.
  static UQD_ConsoleExecution* Execution = nullptr;
  return Execution;
}
void UConsoleTestDeferred::Define(UQD_ConsoleCommandBuilder* Command) const {
  Command->Name("qd.Test.Defer")->Local()->ExecuteByName("Run");
}
void UConsoleTestDeferred::Run(UQD_ConsoleExecution* Execution) {
  Record(Execution, FString());
  // Has to be called before Run returns, since that is what keeps the execution open for the test
  // to finish later.
  Execution->Defer();
  Execution->Write("started");
  GetDeferredTestExecution() = Execution;
}

QD_IMPLEMENT_CLASS(UConsoleTestCount, QDDeveloperConsoleTests) {
  QD_FUNCTION(R, Run, FUNC_Native, {"Execution", "Count"});
}
void UConsoleTestCount::Define(UQD_ConsoleCommandBuilder* Command) const {
  // The kind of the argument is taken from Run's int32 parameter, so changing that signature
  // changes what the command accepts.
  Command->Name("qd.Test.Count")->Arg("Count", UQD_ConsoleArgs::Inferred())->Local()->ExecuteByName("Run");
}
void UConsoleTestCount::Run(UQD_ConsoleExecution* Execution, int32 Count) { Record(Execution, FString::FromInt(Count)); }

QD_IMPLEMENT_CLASS(UConsoleTestDefinitions, QDDeveloperConsoleTests) {}
std::function<void(UQD_ConsoleRegistry*)>& GetTestDefinitions() {
  static std::function<void(UQD_ConsoleRegistry*)> Definitions;
  return Definitions;
}
void UConsoleTestDefinitions::Define(UQD_ConsoleRegistry* Registry) const {
  // Empty unless a test has set it, and calling an empty std::function would throw.
  if (GetTestDefinitions()) GetTestDefinitions()(Registry);
}

QD_IMPLEMENT_CLASS(UConsoleTestCheatManager, QDDeveloperConsoleTests) {
  QD_FUNCTION(R, God, FUNC_Native | FUNC_Exec);
  QD_FUNCTION(R, Count, FUNC_Native | FUNC_Exec, {"N"});
  QD_FUNCTION(R, Summon, FUNC_Native | FUNC_Exec | FUNC_BlueprintAuthorityOnly,
             {"What"});
  // Registered without FUNC_Exec, so it is known to reflection but is no console command.
  QD_FUNCTION(R, NotExec, FUNC_Native);
}

FConsoleRegistryScope::FConsoleRegistryScope(TArray<UClass*> Classes) {
  FModuleManager::Get().LoadModule(FQDDeveloperConsoleModule::GetModuleName());
  // The filter stays in use after the constructor has returned, so it holds its own copy of the
  // list. An empty list lets no class through.
  UQD_ConsoleRegistry::SetClassFilter([Classes](const UClass* Class) {
    return std::find(Classes.begin(), Classes.end(), Class) != Classes.end();
  });
  GetConsoleTestRuns().clear();
}

FConsoleRegistryScope::~FConsoleRegistryScope() {
  UQD_ConsoleRegistry::Release();
  UQD_ConsoleRegistry::SetClassFilter(nullptr);
  // The stored function may refer to locals of the test that set it, so it must not survive into
  // the next one.
  GetTestDefinitions() = nullptr;
  FModuleManager::Get().UnloadModule(FQDDeveloperConsoleModule::GetModuleName());
  GetConsoleTestRuns().clear();
}

UQD_ConsoleRegistry* FConsoleRegistryScope::Rebuild() {
  // May be called again within a test, for instance after GetTestDefinitions() has changed. The
  // registry returned is not the caller's to delete.
  FQDDeveloperConsoleModule::RebuildConsoleRegistry("Startup");
  return UQD_ConsoleRegistry::GetIfExists();
}
