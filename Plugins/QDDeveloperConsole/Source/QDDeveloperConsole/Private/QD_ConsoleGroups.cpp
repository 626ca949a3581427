/*
 * Runs a saved console group by feeding its lines to the command registry, and offers the stored
 * groups as completions for the argument. Run wraps its execution context in four callbacks, and
 * RunConsoleGroup does the work through those alone. A line may itself be a group.run, so the list
 * of running names and the line counters are static and shared by nested runs. They assume that a
 * nested run finishes inside the call that started it.
 */
#include "QD_ConsoleGroups.h"

#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "QD_ConsoleArgumentBuilder.h"
#include "QD_ConsoleCommandBuilder.h"
#include "QD_ConsoleEditorSettings.h"
#include "QD_ConsoleExecution.h"
#include "QD_ConsoleRegistry.h"

QD_IMPLEMENT_CLASS(UQD_ConsoleGroupRunCheat, QDDeveloperConsole) {
  QD_FUNCTION(R, Run, FUNC_Native, {"Context", "Group"});
}

QD_IMPLEMENT_CLASS(UQD_ConsoleGroupValueProvider, QDDeveloperConsole) {}

namespace {
FString NoGroupMessage(const FString& Text) {
  return FString::Printf("No console group is named or numbered %s.", *Text);
}
}  // namespace

// Names of the groups now running, outermost first. It is returned by reference because
// RunConsoleGroup adds and removes its own entry.
TArray<FString>& UQD_ConsoleGroupRunCheat::GetRunningGroups() {
  static TArray<FString> Running;
  return Running;
}

void UQD_ConsoleGroupRunCheat::Define(UQD_ConsoleCommandBuilder* Command) const {
  Command->Name("group.run")
      ->Help("Run every command in a saved console group, in order. Pass the group name or its position (1 is the "
             "first group).")
      ->Arg("Group", UQD_ConsoleArgs::Custom(UQD_ConsoleGroupValueProvider::StaticClass()))
      ->Local()
      ->ExecuteByName("Run");
  Command->NativeHandlerClass = UQD_ConsoleGroupRunCheat::StaticClass();
}

void RunConsoleGroup(const FString& Text, const FQD_ConsoleGroupRunner& Runner) {
  const TArray<FQD_ConsoleCommandGroup>& Stored = UQD_ConsoleEditorSettings::Get()->CommandGroups;
  const TOptional<int32> Index = FindCommandGroup(Stored, Text);
  if (!Index) {
    Runner.Fail(NoGroupMessage(Text));
    return;
  }
  // A copy: a line may change the stored groups while the group runs.
  const FQD_ConsoleCommandGroup G = Stored[*Index];
  TArray<FString>& Running = UQD_ConsoleGroupRunCheat::GetRunningGroups();
  // This also catches indirect loops: if A runs B and B runs A, the list holds A and B when the
  // second A arrives, and that call is refused.
  for (const FString& Name : Running) {
    if (QD::Ascii::Equals(Name, G.Name)) {
      Runner.Fail(FString::Printf("Group %s is already running. A group cannot run itself.", *G.Name));
      return;
    }
  }
  // Lines the outermost run has expanded to so far, nested groups included.
  static int32 LinesRun = 0;
  static bool bStopped = false;
  // An empty list means this is the outermost run, so the shared budget starts afresh. Nested runs
  // keep adding to it.
  if (Running.empty()) {
    LinesRun = 0;
    bStopped = false;
  }
  Running.push_back(G.Name);
  int32 Count = 0;
  for (const FString& Line : G.Commands) {
    // A nested run may have set the flag, which then ends the groups around it too.
    if (bStopped) break;
    const FString Trimmed = Line.TrimStartAndEnd();
    if (Trimmed.IsEmpty()) continue;
    // Blank lines are not counted, but a line that starts a nested group is. With a limit of 3,
    // the third line still runs and the fourth stops the run.
    if (++LinesRun > MaxConsoleGroupRunLines) {
      bStopped = true;
      Runner.Fail(FString::Printf("Group %s stopped: one group run may expand to at most %d lines.", *G.Name,
                                  MaxConsoleGroupRunLines));
      break;
    }
    if (!Runner.IsCompleted()) Runner.Write("> " + Trimmed);
    Runner.RunLine(Trimmed);
    ++Count;
  }
  // Without this removal the group would be refused as already running from then on. The early
  // returns above come before the name is added, so they leave nothing to undo.
  for (auto It = Running.begin(); It != Running.end(); ++It) {
    if (*It == G.Name) {
      Running.erase(It);
      break;
    }
  }
  if (Count == 0 && !bStopped && !Runner.IsCompleted()) Runner.Write(FString::Printf("Group %s has no commands.", *G.Name));
}

// The callbacks hold the raw Context pointer, so the runner must not outlive this call.
void UQD_ConsoleGroupRunCheat::Run(UQD_ConsoleExecution* Context, const FString& Group) {
  if (!Context) return;
  FQD_ConsoleGroupRunner Runner;
  Runner.RunLine = [Context](const FString& Line) {
    // The group's context stays current, so lines that run here join its output.
    FQD_ConsoleExecutionScope Scope(Context->Context);
    UQD_ConsoleRegistry::Execute(Context->Player.Get(), Line);
  };
  Runner.Write = [Context](const FString& Text) { Context->Write(Text); };
  Runner.Fail = [Context](const FString& Message) { Context->Fail(Message); };
  Runner.IsCompleted = [Context] { return Context->IsCompleted(); };
  RunConsoleGroup(Group, Runner);
}

UQD_ConsoleGroupValueProvider::UQD_ConsoleGroupValueProvider() {
  TypeId = FName("CommandGroup");
  RefreshSeconds = 1.0f;
}

TArray<FQD_ConsoleOption> UQD_ConsoleGroupValueProvider::Complete(const FQD_ConsoleValueContext& Query) const {
  TArray<FQD_ConsoleOption> Options;
  const TArray<FQD_ConsoleCommandGroup>& Groups = UQD_ConsoleEditorSettings::Get()->CommandGroups;
  for (int32 Index = 0; Index < Num(Groups); ++Index) {
    const FQD_ConsoleCommandGroup& Group = Groups[Index];
    FQD_ConsoleOption Option;
    // A name that fails validation is replaced by the group's position counted from 1, so the
    // third group is then offered as "3" while its label still shows the name.
    Option.Value = ValidateGroupName(Groups, Index, Group.Name).IsEmpty() ? Group.Name : FString::FromInt(Index + 1);
    Option.Label = Group.Name.IsEmpty() ? Option.Value : Group.Name;
    const int32 Lines = Num(Group.Commands);
    Option.Detail = FString::Printf("Group %d - %d %s", Index + 1, Lines, Lines == 1 ? "command" : "commands");
    Options.push_back(std::move(Option));
  }
  return Options;
}

FQD_ConsoleValueResult UQD_ConsoleGroupValueProvider::ResolveValue(const FQD_ConsoleValueContext& Query,
                                                                    const FString& Value) const {
  FQD_ConsoleValueResult Result;
  if (FindCommandGroup(Value)) {
    Result.bValid = true;
    // The text is kept as given, not turned into an index; RunConsoleGroup looks it up again when
    // the command runs.
    Result.Value = Value;
  } else {
    Result.Error = NoGroupMessage(Value);
  }
  return Result;
}
