// Parsing of command lines and their routing and execution.

#include "QD_ConsoleSchema.h"

#include <algorithm>
#include <cstdlib>

#include "Core/Console.h"
#include "Core/Guid.h"
#include "Framework/CheatManager.h"
#include "Framework/PlayerController.h"
#include "Object/ValueBuffer.h"
#include "Object/Class.h"
#include "Object/UObjectGlobals.h"
#include "QD_ConsoleArgumentBuilder.h"
#include "QD_ConsoleCommandBuilder.h"
#include "QD_ConsoleGroups.h"
#include "QD_ConsoleRegistry.h"
#include "QD_ConsoleTransport.h"
#include "World/ActorIterator.h"
#include "World/World.h"

namespace {
// Depth of ParseCommandLine on this thread. It grows when ServerExec has the rest of its line
// parsed by the same function.
thread_local int32 GParseNesting = 0;

// Saves the depth before raising it and puts it back on every way out of the parse, including
// early returns.
struct FNestingGuard {
  FNestingGuard() : Previous(GParseNesting) { ++GParseNesting; }
  ~FNestingGuard() { GParseNesting = Previous; }
  int32 Previous;
};

bool HasCheatManager(const APlayerController* Player) { return Player && IsValid(Player->CheatManager.Get()); }

// An unregistered object can still be found by name, so finding it is not enough to use it.
bool IsRegistered(const IConsoleObject* Object) { return Object && !Object->TestFlags(ECVF_Unregistered); }

// Leaves ResolvedLine and bRunOnServer as they are, so after a failure they may hold partial data;
// callers have to test bSuccess first.
FQD_ConsoleParseResult& Fail(FQD_ConsoleParseResult& Result, const FString& Message) {
  Result.bSuccess = false;
  Result.Message = Message;
  return Result;
}

FQD_ConsoleParseResult& Succeed(FQD_ConsoleParseResult& Result) {
  Result.bSuccess = true;
  Result.Message.Empty();
  return Result;
}

// Handles the query, the "?" help request and the assignment of one variable. It does not set the
// route, which stays as the caller left it. Queries and help are settled before the read-only
// test, so a read-only variable can still be read.
void AssignInto(FQD_ConsoleParseResult& Result, APlayerController* Player, const FQD_ConsoleCommandInfo& D,
                const FString& Rest) {
  IConsoleObject* Object = IConsoleManager::Get().FindConsoleObject(D.ExecName);
  if (!IsRegistered(Object)) {
    Fail(Result, "The console variable is no longer registered.");
    return;
  }
  const FQD_ConsoleArgumentInfo* Argument = D.Arguments.empty() ? nullptr : &D.Arguments[0];
  const UQD_ConsoleArgumentBuilder* Declared = Argument ? Argument->Declaration.Get() : nullptr;
  const FString Typed = Rest.TrimStartAndEnd();
  FString Value;
  if (Typed.IsEmpty()) {
    // Without text, only a default from the declaration turns the line into an assignment; the
    // description's own default is just the current value.
    if (!Declared || !Declared->DefaultValue) {
      Result.ResolvedLine = D.ExecName;  // a query: the engine prints the value
      Succeed(Result);
      return;
    }
    Value = *Declared->DefaultValue;
  } else {
    Value = StripConsoleVariableValue(Typed);
  }
  if (Value == "?") {
    Result.ResolvedLine = D.ExecName + " ?";
    Succeed(Result);
    return;
  }
  if (Object->TestFlags(ECVF_ReadOnly)) {
    Fail(Result, "Read-only console variable.");
    return;
  }
  // Kept for comparison, because validation can rewrite Value, which it receives by reference.
  const FString Stripped = Value;
  if (Argument) {
    FQD_ConsoleValueContext Context;
    Context.Player = Player;
    Context.Input = Value;
    FString Message;
    if (!ValidateArgumentValue(*Argument, Context, Value, Message, true)) {
      Fail(Result, Message);
      return;
    }
  }
  // Text that validation left unchanged is passed on exactly as typed. Otherwise the value is
  // quoted anew: a value "=x" is written as "==x" inside quotes, and the console's stripping
  // brings it back to "=x".
  if (!Typed.IsEmpty() && QD::Ascii::Equals(Value, Stripped)) {
    Result.ResolvedLine = D.ExecName + " " + Typed;
  } else {
    // The console removes surrounding quotes and then one leading "=": a value that begins
    // with "=" keeps it through an extra one.
    Result.ResolvedLine = D.ExecName + " \"" + (Value.StartsWith("=") ? "=" : "") + Value + "\"";
  }
  Succeed(Result);
}

// Turns one line into the line to run and its route. The checks run from general to specific: line
// shape, cheat permission, ServerExec, aliases, console variables, forwarded text, and last the
// described arguments one by one.
void ParseInto(FQD_ConsoleParseResult& Result, APlayerController* Player, const FString& Line) {
  Result.ResolvedLine.Empty();
  Result.bRunOnServer = false;
  // A line of exactly MaxLineLength characters is still accepted. A line break is refused because
  // one line stands for one command.
  if (Line.Len() > QD_ConsoleLimits::MaxLineLength || Line.find_first_of("\r\n") != FString::npos) {
    Fail(Result, "Enter one command of at most 4096 characters.");
    return;
  }
  Result.ResolvedLine = Line;
  const TArray<FQD_ConsoleToken> Tokens = TokenizeCommandLine(Line);
  if (Tokens.empty()) {
    Fail(Result, "Enter a command.");
    return;
  }
  const FQD_ConsoleToken& First = Tokens[0];
  if (!First.bClosed) {
    Fail(Result, "Close the quoted command name before executing.");
    return;
  }
  const FString& Typed = First.Text;
  UQD_ConsoleRegistry* Registry = UQD_ConsoleRegistry::GetIfExists();

  // A declared cheat needs a cheat manager for the player; only the process's own terminal
  // parses for nobody, and it may run the commands that act for no player.
  UQD_ConsoleCommandBuilder* Named = Registry ? Registry->FindByName(Typed) : nullptr;
  // The cheat manager test is skipped just when there is no player and the command can run without
  // one. Without a cheat manager, a command with a handler, a server-routed alias and a
  // fixed-value alias are refused; other declared names carry on to the checks below.
  if (Named && !(!Player && Named->RunsWithoutPlayer()) && !HasCheatManager(Player)) {
    const auto Options = Named->AliasOptions.find(Typed.ToLower());
    const bool bGatedAlias = Options != Named->AliasOptions.end() &&
                             (Options->second.Route == EQD_ConsoleRoute::Server || Options->second.Value.has_value());
    if (Named->HandlerClass || bGatedAlias) {
      Fail(Result, "Cheats are disabled for this player.");
      return;
    }
  }

  if (QD::Ascii::Equals(Typed, "ServerExec")) {
    if (Num(Tokens) < 2) {
      Fail(Result, Typed + " requires a command.");
      return;
    }
    // The rest is cut from the original line, not rebuilt from tokens, so its quoting survives.
    // The inner result supplies the resolved line without the ServerExec word, and the route
    // becomes the server whatever the inner command said.
    const FQD_ConsoleParseResult Nested = ParseCommandLine(Player, Line.Mid(Tokens[1].Start));
    if (!Nested.bSuccess) {
      Fail(Result, Nested.Message);
      return;
    }
    Result.ResolvedLine = Nested.ResolvedLine;
    Result.bRunOnServer = true;
    Succeed(Result);
    return;
  }

  const FQD_ConsoleCommandInfo D = ResolveCommand(Player, Typed);
  Result.bRunOnServer = D.bServer;
  IConsoleObject* W = IConsoleManager::Get().FindConsoleObject(D.ExecName);
  const bool bRegistered = IsRegistered(W);
  const UQD_ConsoleCommandBuilder* U = D.Declaration.Get();
  if (U) {
    // Concerns an alias whose target should be a console object: no exec class, no handler,
    // nothing registered, and a typed name that differs from the target. It stops here instead of
    // forwarding a name the console does not have.
    if (!U->ExecClass && !U->HandlerClass && !bRegistered && !QD::Ascii::Equals(Typed, D.ExecName)) {
      Fail(Result, "The alias target is not registered in this build.");
      return;
    }
    const auto Options = U->AliasOptions.find(Typed.ToLower());
    if (Options != U->AliasOptions.end() && Options->second.Value) {
      if (Num(Tokens) > 1) {
        Fail(Result, Typed + " accepts no arguments.");
      } else if (D.bConsoleVariable && W && W->IsVariableBool()) {
        // Resolved again under the command's own name, because ApplyAliasOptions emptied the
        // arguments for the typed alias and AssignInto needs the first one to validate the value.
        // The route set from the alias stays.
        AssignInto(Result, Player, ResolveCommand(Player, U->CommandName), *Options->second.Value ? "true" : "false");
      } else {
        Fail(Result, "A fixed boolean alias requires a boolean console variable.");
      }
      return;
    }
  }
  // Starts right after the name token, so Rest keeps its leading space and can be appended to the
  // target name as it is.
  const FString Rest = Line.Mid(First.End);
  // Comes before the check for closed quotes: a variable takes the whole remaining text as its
  // value, not separate tokens.
  if (D.bConsoleVariable) {
    AssignInto(Result, Player, D, Rest);
    return;
  }
  // A help request for a console object is answered by the local console, whatever route the
  // command itself has.
  if (W && !(Registry && Registry->IsRegisteredObjectName(D.ExecName)) && Rest.TrimStartAndEnd() == "?") {
    Result.ResolvedLine = D.ExecName + " ?";
    Result.bRunOnServer = false;
    Succeed(Result);
    return;
  }
  for (const FQD_ConsoleToken& Token : Tokens) {
    if (!Token.bClosed) {
      Fail(Result, "Close the quoted argument before executing.");
      return;
    }
  }
  // Forwarded text is not validated; only the name is replaced by its target.
  if (D.bPassThrough || (!U && !D.Function && !D.bConsoleVariable)) {
    Result.ResolvedLine = D.ExecName + Rest;
    Succeed(Result);
    return;
  }
  // Checked now so the user gets a message; RunResolvedLine repeats the same search when the line
  // is run.
  if (D.Function && !FindReceiver(Player, D.Function, U && U->ExecClass ? U->ExecClass : nullptr)) {
    Fail(Result, "The command has no receiver for this player.");
    return;
  }
  const int32 N = Num(D.Arguments);
  // The command name is a token too. With N = 2, three tokens are exactly enough, and five are
  // accepted only when the last argument takes the rest of the line.
  const bool bExtra = Num(Tokens) > N + 1;
  if (bExtra && !(N > 0 && D.Arguments.back().bRestOfLine)) {
    Fail(Result, FString::Printf("%s accepts %d arguments.", *D.Name, N));
    return;
  }
  // With an exec class the typed name is kept, because RunResolvedLine finds the declaration again
  // by the first word of the line.
  Result.ResolvedLine = (U && U->ExecClass) ? Typed : D.ExecName;
  // Filled step by step with validated and default values, so that a later argument is checked
  // against the final values of the earlier ones and not against the raw text.
  TArray<FQD_ConsoleToken> Working = Tokens;
  for (int32 I = 1; I <= N; ++I) {
    const FQD_ConsoleArgumentInfo& A = D.Arguments[I - 1];
    FString Value;
    if (I < Num(Tokens)) {
      Value = Tokens[I].Text;
    } else if (A.bOptionalOmitted) {
      // Arguments are positional, so nothing after an omitted one can be filled in without
      // shifting into its place.
      break;
    } else if (!A.Default) {
      Fail(Result, "Missing " + A.Name + ".");
      return;
    } else {
      Value = *A.Default;
    }
    // Takes the raw text from this token to the end, keeping inner spaces and quotes. With one
    // argument, "say hello big world" has four tokens, more than two, and gives "hello big world".
    // A single quoted token is not extra and uses its unquoted text.
    if (bExtra && A.bRestOfLine && I < Num(Tokens)) Value = Line.Mid(Tokens[I].Start).TrimStartAndEnd();
    const FQD_ConsoleValueContext Context = MakeValueContext(Player, D, Working, I - 1);
    FString Message;
    if (!ValidateArgumentValue(A, Context, Value, Message, true)) {
      Fail(Result, Message);
      return;
    }
    // Quoted because the resolved line is split into tokens again when it is run, and each value
    // has to come back as one token.
    Result.ResolvedLine += " " + QuoteArgument(Value);
    if (I < Num(Working)) {
      Working[I].Text = Value;
    } else {
      FQD_ConsoleToken Filled;
      Filled.Text = Value;
      Working.push_back(Filled);
    }
  }
  Succeed(Result);
}

// Where the output of a line typed at the terminal goes.
FQD_ConsoleOutputSink MakePrintSink(const std::function<void(const FString&)>& Print) {
  // Print is captured by value, so the sink stays usable after the caller's copy is gone.
  return [Print](const TArray<FQD_ConsoleOutputMessage>& Messages, const FString&) {
    for (const FQD_ConsoleOutputMessage& Message : Messages) Print(Message.Text);
  };
}
}  // namespace

// Quotes go first and then one "=", the order the console itself uses. A quoted "=5" becomes 5,
// while an "=" in front of a quoted 5 loses just the sign and keeps the quotes. Text of one
// character is returned as it is.
FString StripConsoleVariableValue(const FString& Text) {
  FString Value = Text.TrimStartAndEnd();
  if (Value.Len() <= 1) return Value;
  if (Value.front() == '"' && Value.back() == '"') Value = Value.Mid(1, Value.Len() - 2);
  if (Value.StartsWith("=")) Value = Value.Mid(1);
  return Value;
}

FQD_ConsoleParseResult ParseCommandLine(APlayerController* Player, const FString& Line) {
  FQD_ConsoleParseResult Result;
  // Tested before the guard raises the depth, so a refused call leaves the counter untouched.
  if (GParseNesting >= QD_ConsoleLimits::MaxParseNesting) return Fail(Result, "Too many nested forwarding commands.");
  FNestingGuard Guard;
  ParseInto(Result, Player, Line);
  return Result;
}

// Gives access to the assignment step for a variable that is already resolved; it applies none of
// ParseInto's line, cheat or alias checks.
FQD_ConsoleParseResult AssignConsoleVariable(APlayerController* Player, const FQD_ConsoleCommandInfo& Description,
                                             const FString& Rest) {
  FQD_ConsoleParseResult Result;
  AssignInto(Result, Player, Description, Rest);
  return Result;
}

// Maps different spellings of one command to one text. Functions are named by their full path,
// which keeps functions of the same name on different classes apart; arguments are rebuilt from
// tokens, so extra spaces do not count. An empty line is returned unchanged.
FString MakeCommandIdentity(APlayerController* Player, const FString& Line) {
  const TArray<FQD_ConsoleToken> Tokens = TokenizeCommandLine(Line);
  if (Tokens.empty()) return Line;
  UQD_ConsoleRegistry* Registry = UQD_ConsoleRegistry::GetIfExists();
  if (const UQD_ConsoleCommandBuilder* U = Registry ? Registry->FindByName(Tokens[0].Text) : nullptr) {
    const auto Options = U->AliasOptions.find(Tokens[0].Text.ToLower());
    // An alias with a fixed value carries that value in its name, so it gets the target's
    // lower-case name followed by " true" or " false".
    if (Options != U->AliasOptions.end() && Options->second.Value) {
      return U->TargetName.ToLower() + (*Options->second.Value ? " true" : " false");
    }
  }
  const FQD_ConsoleCommandInfo D = ResolveCommand(Player, Tokens[0].Text);
  FString Identity = D.Function ? D.Function->GetPathName() : D.ExecName.ToLower();
  for (int32 Index = 1; Index < Num(Tokens); ++Index) Identity += " " + QuoteArgument(Tokens[Index].Text);
  return Identity;
}

// A dedicated server has no local player, so the search is skipped there. With several local
// players, the first one met in the actor range is returned.
APlayerController* GetFirstLocalPlayerController(UWorld* World) {
  if (!World || World->GetNetMode() == NM_DedicatedServer) return nullptr;
  for (APlayerController* Controller : TActorRange<APlayerController>(World)) {
    if (IsValid(Controller) && !Controller->IsActorBeingDestroyed() && Controller->IsLocalController()) return Controller;
  }
  return nullptr;
}

// Goes through GetCommandController, so a debug camera finds the transport of the controller it
// stands in for.
UQD_ConsoleTransport* FindTransport(APlayerController* Player) {
  APlayerController* Controller = GetCommandController(Player);
  return Controller ? Controller->FindComponentByClass<UQD_ConsoleTransport>() : nullptr;
}

// Produces a short text for display and runs nothing. Reasons why the command cannot run come
// before the route, so a server command without a cheat manager reads as unavailable.
FString DescribeRoute(APlayerController* Player, const FString& Command) {
  const TArray<FQD_ConsoleToken> Tokens = TokenizeCommandLine(Command);
  if (Tokens.empty()) return FString();
  if (!Player) return "Unavailable | no player";
  const FQD_ConsoleCommandInfo D = ResolveCommand(Player, Tokens[0].Text);
  if (D.bServer && !HasCheatManager(Player)) return "Unavailable | cheats disabled";
  IConsoleObject* Object = IConsoleManager::Get().FindConsoleObject(D.ExecName);
  if (D.bConsoleVariable && Object) {
    const FString Value = StripConsoleVariableValue(Command.Mid(Tokens[0].End));
    const UQD_ConsoleArgumentBuilder* Declared = D.Arguments.empty() ? nullptr : D.Arguments[0].Declaration.Get();
    // Follows the rules of AssignInto: an empty value assigns only through a declared default
    // other than "?", and a typed value assigns unless it is "?". Reading a read-only variable is
    // therefore not reported as unavailable.
    const bool bAssigns = Value.IsEmpty() ? (Declared && Declared->DefaultValue && *Declared->DefaultValue != "?") : Value != "?";
    if (bAssigns && Object->TestFlags(ECVF_ReadOnly)) return "Unavailable | read-only variable";
  }
  if (D.bServer) return "Server";
  if (D.bPassThrough) return "Command-defined | routing set by handler";
  return "Local";
}

// Runs a line that belongs to a declared command. False means the line was not run through the
// declaration, and callers with a player then hand it to ConsoleCommand. True means it was dealt
// with, which includes failures that were reported.
bool RunResolvedLine(APlayerController* P, const FString& Line) {
  const TArray<FQD_ConsoleToken> Tokens = TokenizeCommandLine(Line);
  UQD_ConsoleRegistry* Registry = UQD_ConsoleRegistry::GetIfExists();
  if (Tokens.empty() || !Registry) return false;
  UQD_ConsoleCommandBuilder* U = Registry->FindByName(Tokens[0].Text);
  if (!U || (!P && !U->RunsWithoutPlayer())) return false;
  FOutputDeviceToLog Log;
  // A declared console command with named arguments is called directly with the split tokens. "?"
  // is left to the console, which answers it with the help text.
  if (U->IsConsoleObjectEntry() && !U->bCompletionOnly && !U->ArgumentNames.empty()) {
    if (Num(Tokens) == 2 && Tokens[1].Text == "?") return false;
    IConsoleObject* Object = IConsoleManager::Get().FindConsoleObject(U->TargetName);
    if (IsRegistered(Object) && Object->AsCommand() && !Registry->IsRegisteredObjectName(U->TargetName)) {
      TArray<FString> Args;
      for (int32 Index = 1; Index < Num(Tokens); ++Index) Args.push_back(Tokens[Index].Text);
      return Object->AsCommand()->Execute(Args, P->GetWorld(), Log);
    }
  }
  if (U->ExecClass) {
    UFunction* Function = U->ExecClass->FindFunctionByName(U->ExecFunction);
    if (UObject* Receiver = FindReceiver(P, Function, U->ExecClass)) {
      // The function's name replaces the typed alias, and the rest of the line is passed on as raw
      // text with its quotes.
      Receiver->CallFunctionByNameWithArguments(*(U->ExecFunction.ToString() + Line.Mid(Tokens[0].End)), Log, P);
    } else {
      UE_LOG(LogTemp, Warning, "Console alias has no receiver: %s", *Tokens[0].Text);
    }
    // Also returned when no receiver was found: the warning is the answer, and the line is not
    // tried a second time by the engine console.
    return true;
  }
  if (!U->HandlerClass) return false;
  UFunction* Function = U->HandlerClass->FindFunctionByName(U->HandlerFunction);
  if (!Function) return false;
  auto* Execution = NewObject<UQD_ConsoleExecution>(GetTransientPackage());
  Execution->AddToRoot();  // held for the call; the handler is held by the execution
  Execution->Player = P;
  // Stores the context that is current now, so the execution still has it if the handler finishes
  // later.
  Execution->Context = GetCurrentExecutionContext();
  UObject* Handler = NewObject<UObject>(Execution, U->HandlerClass);
  Execution->Handler = Handler;
  {
    // Holds the parameters for the call. Its block ends before the execution leaves the root set,
    // so objects the execution holds are still protected while the buffer is torn down.
    FValueBuffer Block(Function);
    bool bConverted = true;
    for (FProperty* Parameter : Function->GetOwnProperties()) {
      if (!Parameter->HasAnyPropertyFlags(CPF_Parm)) break;
      if (Parameter->HasAnyPropertyFlags(CPF_ReturnParm)) continue;
      void* Value = Parameter->ContainerPtrToValuePtr<void>(Block.Get());
      const auto* Object = CastField<FObjectPropertyBase>(Parameter);
      // Recognised by type and not by name, and uses up no token, so the handler may place this
      // parameter anywhere.
      if (Object && Object->PropertyClass == UQD_ConsoleExecution::StaticClass()) {
        Object->SetObjectPropertyValue(Value, Execution);
        continue;
      }
      // Parameters are matched to arguments by name, so the handler's order may differ from the
      // declared one. With argument names Count and Item, the parameter Item has Position 1 and
      // reads token 2.
      int32 Position = INDEX_NONE;
      for (int32 Index = 0; Index < Num(U->ArgumentNames); ++Index) {
        if (QD::Ascii::Equals(U->ArgumentNames[Index].ToString(), Parameter->GetName())) Position = Index;
      }
      // A parameter that is not declared or was omitted keeps the value the buffer gave it.
      if (Position == INDEX_NONE || Position + 1 >= Num(Tokens)) continue;
      const FString& Text = Tokens[Position + 1].Text;
      // Strings and names are copied as typed; the other types go through ImportText, which can
      // refuse the text.
      if (Parameter->IsA<FStrProperty>()) {
        *static_cast<FString*>(Value) = Text;
      } else if (Parameter->IsA<FNameProperty>()) {
        *static_cast<FName*>(Value) = FName(Text);
      } else if (!Parameter->ImportText(*Text, Value)) {
        // The first failed conversion ends the loop and the handler is not called, so it does not
        // see half-filled parameters.
        Execution->Fail("Cannot convert argument " + Parameter->GetName());
        bConverted = false;
        break;
      }
    }
    if (bConverted) {
      Handler->ProcessEvent(Function, Block.Get());
      // A handler that has deferred itself is still working and is completed later; any other is
      // finished once ProcessEvent returns.
      if (!Execution->IsDeferred()) Execution->Complete();
    }
  }
  Execution->RemoveFromRoot();
  return true;
}

void RunWithContext(APlayerController* P, const FString& Id, const FString& Line, FQD_ConsoleOutputSink Sink) {
  if (!P) return;
  FQD_ConsoleExecutionContextRef Context = CreateExecutionContext(Sink);
  // Parsed again even when the line is already resolved, so it is checked against the controller
  // that runs it. A resolved line must therefore parse once more to the same command.
  const FQD_ConsoleParseResult Parsed = ParseCommandLine(P, Line);
  if (!Parsed.bSuccess) {
    UE_LOG(LogTemp, Error, "%s", *Parsed.Message);
    if (Sink) Sink({FQD_ConsoleOutputMessage{Parsed.Message, EQD_ConsoleOutputLevel::Error, FString()}}, "Validation failed");
    return;
  }
  {
    // RunResolvedLine picks up the current context for the handler's execution, so the scope has
    // to be open while the line runs and closes before the flush.
    FQD_ConsoleExecutionScope Scope(Context);
    if (!RunResolvedLine(P, Parsed.ResolvedLine)) P->ConsoleCommand(Parsed.ResolvedLine, true);
  }
  Context->bDispatched = true;
  FlushExecutionContext(Context);
}

// Does nothing without a transport. Otherwise a local command runs here, a server command runs
// here when the controller has authority, and anything else is sent to the server.
void DispatchParsedLine(APlayerController* Player, const FQD_ConsoleParseResult& Parsed, const FString& Id) {
  UQD_ConsoleTransport* Transport = FindTransport(Player);
  if (!Transport) return;
  APlayerController* P = Transport->GetOwningController();
  if (!Parsed.bRunOnServer) {
    // Local commands go to the active controller, which may be the debug camera. The server
    // branches use the controller that owns the transport.
    RunWithContext(GetActiveController(P), Id, Parsed.ResolvedLine, Transport->MakeSink(Id));
  } else if (P && P->HasAuthority()) {
    RunWithContext(P, Id, Parsed.ResolvedLine, Transport->MakeSink(Id));
  } else {
    Transport->ServerRun(Id, Parsed.ResolvedLine);
  }
}

void UQD_ConsoleRegistry::Execute(APlayerController* Player, const FString& Command) {
  APlayerController* C = GetActiveController(Player);
  if (!C) return;
  const FQD_ConsoleParseResult Parsed = ParseCommandLine(C, Command);
  if (!Parsed.bSuccess) {
    UE_LOG(LogTemp, Warning, "%s", *Parsed.Message);
    return;
  }
  APlayerController* O = GetCommandController(C);
  // Applies while another command is running, provided the line does not have to travel to a
  // remote server. No new context or identifier is made.
  if (GetCurrentExecutionContext() && O && !(Parsed.bRunOnServer && !O->HasAuthority())) {
    // Nested inside a running command: its output joins that command's.
    if (!RunResolvedLine(O, Parsed.ResolvedLine)) O->ConsoleCommand(Parsed.ResolvedLine, true);
    return;
  }
  if (!FindTransport(Player)) {
    UE_LOG(LogTemp, Warning, "Console execution transport is unavailable for this player.");
    return;
  }
  // A fresh identifier for each top-level command goes along to the sink or to the server call.
  DispatchParsedLine(Player, Parsed, FGuid::NewGuid().ToString());
}

namespace {
// Edits (insert, delete, replace) between two short lower-case words, or Limit + 1 once past it.
int32 EditDistance(std::string_view A, std::string_view B, int32 Limit) {
  // The length difference is the least possible cost: lengths 4 and 9 with a limit of 2 give 3 at
  // once.
  if (std::abs(static_cast<int32>(A.size()) - static_cast<int32>(B.size())) > Limit) return Limit + 1;
  TArray<int32> Row(B.size() + 1);
  for (size_t J = 0; J <= B.size(); ++J) Row[J] = static_cast<int32>(J);
  for (size_t I = 1; I <= A.size(); ++I) {
    // Diagonal holds the previous row's value one column to the left, which the row itself no
    // longer has once it is overwritten; Above saves the next one in time.
    int32 Diagonal = Row[0];
    Row[0] = static_cast<int32>(I);
    int32 Best = Row[0];
    for (size_t J = 1; J <= B.size(); ++J) {
      const int32 Above = Row[J];
      Row[J] = std::min({Row[J] + 1, Row[J - 1] + 1, Diagonal + (A[I - 1] == B[J - 1] ? 0 : 1)});
      Diagonal = Above;
      Best = std::min(Best, Row[J]);
    }
    // The smallest value of a row cannot fall in later rows, so once it is past the limit the
    // final distance is too.
    if (Best > Limit) return Limit + 1;
  }
  return Row[B.size()];
}

// The engine console's names nearest a mistyped one: those it starts, else those within two
// edits, at most three, nearest first.
FString SuggestConsoleNames(const FString& Typed) {
  constexpr int32 MaxShown = 3;
  // Both words are cut to this length, which bounds the work for each name when the typed word is
  // very long.
  constexpr size_t MaxCompared = 128;
  const FString Word = Typed.Left(static_cast<int32>(std::min<size_t>(Typed.size(), MaxCompared))).ToLower();
  if (Word.IsEmpty()) return FString();
  TArray<std::pair<int32, FString>> Ranked;
  IConsoleManager::Get().ForEachConsoleObject([&](const char* Name, IConsoleObject* Object) {
    if (!Object || Object->TestFlags(ECVF_Unregistered)) return;
    const FString Lower = FString(Name).ToLower();
    // A name that starts with the typed word ranks as distance 0, however much longer it is;
    // without this, "sta" would miss "stat.unit" on length alone.
    const int32 Distance = Lower.StartsWith(Word) ? 0 : EditDistance(Word, Lower.Left(static_cast<int32>(MaxCompared)), 2);
    if (Distance <= 2) Ranked.emplace_back(Distance, FString(Name));
  });
  // A stable sort keeps names of equal distance in the order the console manager listed them.
  std::stable_sort(Ranked.begin(), Ranked.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  FString Text;
  for (size_t Index = 0; Index < Ranked.size() && Index < MaxShown; ++Index) Text += (Index ? ", " : "") + Ranked[Index].second;
  return Text;
}
// A declared command that needs no player, run for nobody with its output on the terminal.
void RunPlayerlessLine(const FString& Line, const std::function<void(const FString&)>& Print) {
  // With no player, ParseInto lets declared handler commands past the cheat manager test only if
  // they can run without one.
  const FQD_ConsoleParseResult Parsed = ParseCommandLine(nullptr, Line);
  if (!Parsed.bSuccess) {
    Print(Parsed.Message + "\n");
    return;
  }
  FQD_ConsoleExecutionContextRef Context = CreateExecutionContext(MakePrintSink(Print));
  {
    FQD_ConsoleExecutionScope Scope(Context);
    // The result is not used, because there is no controller to hand an unhandled line to.
    RunResolvedLine(nullptr, Parsed.ResolvedLine);
  }
  Context->bDispatched = true;
  FlushExecutionContext(Context);
}
}  // namespace

// Chooses who a terminal line acts for. A local player comes first; without one, group.run is
// expanded, a declared command takes the first joined player or runs for nobody if it can, and
// what is left goes to the engine console.
void ExecuteTerminalLine(UWorld* World, const FString& Line, const std::function<void(const FString&)>& Print) {
  APlayerController* Player = GetFirstLocalPlayerController(World);
  // Nobody plays on this machine (a dedicated server): its operator runs stored groups line by
  // line, as a player's group.run would; any other line goes to the engine console.
  const TArray<FQD_ConsoleToken> Tokens = TokenizeCommandLine(Line);
  // Needs a group name as second token; a bare "group.run" carries on to the steps below.
  if (!Player && Num(Tokens) >= 2 && QD::Ascii::Equals(Tokens[0].Text, "group.run")) {
    FQD_ConsoleGroupRunner Runner;
    // Each line of the group goes through this whole function again, so it picks its own player.
    // Print is captured by reference, so the runner must not outlive this call.
    Runner.RunLine = [World, &Print](const FString& GroupLine) { ExecuteTerminalLine(World, GroupLine, Print); };
    Runner.Write = [&Print](const FString& Text) { Print(Text + "\n"); };
    Runner.Fail = Runner.Write;
    Runner.IsCompleted = [] { return false; };
    RunConsoleGroup(Line.Mid(Tokens[1].Start).TrimStartAndEnd(), Runner);
    return;
  }
  if (!Player && !Tokens.empty()) {
    // A dedicated server's operator: a declared command acts for the first joined player, and
    // only as far as the server lets that player cheat (its own cheat manager decides).
    const UQD_ConsoleRegistry* Registry = UQD_ConsoleRegistry::GetIfExists();
    const FString& Typed = Tokens[0].Text;
    bool bDeclared = Registry && Registry->FindByName(Typed);
    // Second chance for commands with an exec class that FindByName did not return under the typed
    // name; entries marked invalid are passed over.
    for (size_t Index = 0; Registry && !bDeclared && Index < Registry->Commands.size(); ++Index) {
      const UQD_ConsoleCommandBuilder* Command = Registry->Commands[Index].Get();
      bDeclared = Command && !Command->bInvalid && Command->ExecClass && QD::Ascii::Equals(Command->CommandName, Typed);
    }
    if (bDeclared) {
      for (APlayerController* Controller : TActorRange<APlayerController>(World)) {
        if (IsValid(Controller) && !Controller->IsActorBeingDestroyed() && Controller->HasAuthority()) {
          Player = Controller;
          break;
        }
      }
      // May be null although bDeclared is set, because the loop above can find a command that
      // FindByName does not, hence the check below.
      const UQD_ConsoleCommandBuilder* Declaration = Registry->FindByName(Typed);
      // Running for nobody is the fallback: if a player has joined, even a command that needs none
      // acts for that player.
      if (!Player && Declaration && Declaration->RunsWithoutPlayer()) {
        RunPlayerlessLine(Line, Print);
        return;
      }
      if (!Player) {
        Print(FString::Printf("%s acts for a player; no player has joined this server.\n", *EscapeForLog(Tokens[0].Text)));
        return;
      }
    }
  }
  // Player can still be null here, for an undeclared name; the line is then usually forwarded as
  // typed to the engine console below.
  const FQD_ConsoleParseResult Parsed = ParseCommandLine(Player, Line);
  if (!Parsed.bSuccess) {
    Print(Parsed.Message + "\n");
    return;
  }
  const FString Id = FGuid::NewGuid().ToString();
  if (Player && (!Parsed.bRunOnServer || Player->HasAuthority())) {
    // Passes the original line, since RunWithContext does its own parsing. This path needs no
    // transport, as the output goes straight to Print.
    RunWithContext(Player, Id, Line, MakePrintSink(Print));
    return;
  }
  if (Player) {
    // A client's server command: its output comes back through the transport.
    if (FindTransport(Player)) DispatchParsedLine(Player, Parsed, Id);
    else Print("Console execution transport is unavailable for this player.\n");
    return;
  }
  // Nobody plays on this machine (a dedicated server): the line goes to the engine console.
  FQD_ConsoleExecutionContextRef Context = CreateExecutionContext(MakePrintSink(Print));
  {
    FQD_ConsoleExecutionScope Scope(Context);
    FOutputDeviceToLog Log;
    // False means the console did not know the name, and only then are the message and the
    // suggestions printed.
    if (!IConsoleManager::Get().ProcessUserConsoleInput(*Parsed.ResolvedLine, Log, World)) {
      // Answered once, on the console's own output, with the names the typo is nearest.
      const TArray<FQD_ConsoleToken> Resolved = TokenizeCommandLine(Parsed.ResolvedLine);
      // Suggestions are based on the name after alias resolution, the one the console was asked
      // for.
      const FString Nearest = Resolved.empty() ? FString() : SuggestConsoleNames(Resolved[0].Text);
      Print(FString::Printf("Command not recognized: %s\n", *EscapeForLog(Parsed.ResolvedLine)));
      if (!Nearest.IsEmpty()) Print(FString::Printf("Did you mean: %s?\n", *EscapeForLog(Nearest)));
    }
  }
  Context->bDispatched = true;
  FlushExecutionContext(Context);
}
