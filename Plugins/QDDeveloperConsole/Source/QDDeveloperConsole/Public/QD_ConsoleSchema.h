#pragma once
// Command lines: tokenising and quoting, argument values, resolution of typed names, parsing
// with every user message, and routing to this machine or to the server.

#include <functional>

#include "QD_ConsoleExecution.h"
#include "QD_ConsoleTypes.h"

class AController;
class APlayerController;
class FProperty;
class UQD_ConsoleCommandBuilder;
class UQD_ConsoleTransport;

namespace QD_ConsoleLimits {
inline constexpr int32 MaxLineLength = 4096;
inline constexpr int32 MaxParseNesting = 8;
}  // namespace QD_ConsoleLimits

// ---- Tokens and quoting ----------------------------------------------------------------
TArray<FQD_ConsoleToken> TokenizeCommandLine(const FString& Line);
// A value the tokenizer reads back unchanged: bare when it needs no quotes.
FString QuoteArgument(const FString& Value);
// At most MaxBytes of Text, never ending inside a UTF-8 character.
FString LeftOnCharacterBoundary(const FString& Text, int32 MaxBytes);

// ---- Argument values -------------------------------------------------------------------
struct FQD_ConsoleIntegerText {
  bool bSuccess = false;
  FString Normalised;
  double Number = 0.0;
};
FQD_ConsoleIntegerText ParseIntegerText(const FString& Text, const FString& TypeName);
bool MatchChoice(const FQD_ConsoleArgumentInfo& Argument, const FString& Choice, const FString& Value, double Number);
// Checks Value against the argument, replacing it by its normalised form; Message receives
// the failure text.
bool ValidateArgumentValue(const FQD_ConsoleArgumentInfo& Argument, const FQD_ConsoleValueContext& Context,
                           FString& Value, FString& Message, bool bCheckProvider);
FQD_ConsoleValueContext MakeValueContext(APlayerController* Player, const FQD_ConsoleCommandInfo& Info,
                                         const TArray<FQD_ConsoleToken>& Tokens, int32 ArgumentIndex);
// A name that can safely become part of a file path: no separators, no "..", no control
// characters, no leading dot or drive prefix.
bool IsPlainFileName(const FString& Text);

// ---- Resolution ------------------------------------------------------------------------
FQD_ConsoleCommandInfo ResolveCommand(APlayerController* Player, const FString& TypedName);
FQD_ConsoleCommandInfo DescribeFunction(UFunction* Function);
FQD_ConsoleArgumentInfo DescribeParameter(const FProperty* Parameter);
FQD_ConsoleCommandInfo DescribeConsoleObject(const FString& Name, class IConsoleObject* Object);
FQD_ConsoleArgumentInfo DescribeConsoleVariableValue(class IConsoleObject* Variable);
void ApplyDeclaration(FQD_ConsoleCommandInfo& Info);
void ApplyAliasOptions(const UQD_ConsoleCommandBuilder* Declaration, const FString& TypedName,
                       FQD_ConsoleCommandInfo& Info);
UFunction* FindExecFunction(APlayerController* Player, const FString& Name, bool& bOutAuthorityOnly);
TArray<UObject*> GetReceivers(APlayerController* Player);
UObject* FindReceiver(APlayerController* Player, UFunction* Function, UClass* Class);
APlayerController* GetCommandController(APlayerController* Controller);
bool IsProjectClass(const UClass* Class);
// The project's own modules (lower-cased): its game modules and its "QD" and "Vexley" plug-ins.
const TSet<FString>& GetProjectModuleNames();
FString MakeUsageText(const FQD_ConsoleCommandInfo& Info);
// For input assistance: an ability-system alias offers "-server", as the argument it stands in
// for when typed, or among the first argument's options.
FQD_ConsoleCommandInfo AddServerFlagArgument(const FQD_ConsoleCommandInfo& Info, const TArray<FQD_ConsoleToken>& Tokens);
// Empties the description cache of reflected functions.
void ClearFunctionDescriptionCache();

// ---- Parsing ---------------------------------------------------------------------------
struct FQD_ConsoleParseResult {
  bool bSuccess = false;
  FString ResolvedLine;
  bool bRunOnServer = false;
  FString Message;
};
FQD_ConsoleParseResult ParseCommandLine(APlayerController* Player, const FString& Line);
FQD_ConsoleParseResult AssignConsoleVariable(APlayerController* Player, const FQD_ConsoleCommandInfo& Description,
                                             const FString& Rest);
FString StripConsoleVariableValue(const FString& Text);
FString MakeCommandIdentity(APlayerController* Player, const FString& Line);

// ---- Routing and execution -------------------------------------------------------------
FString DescribeRoute(APlayerController* Player, const FString& Command);
UQD_ConsoleTransport* FindTransport(APlayerController* Player);
APlayerController* GetActiveController(APlayerController* Player);
// Parses Line again for Player and runs it inside a new context whose output goes to Sink.
void RunWithContext(APlayerController* Player, const FString& Id, const FString& Line, FQD_ConsoleOutputSink Sink);
bool RunResolvedLine(APlayerController* Player, const FString& Line);
// Runs a parsed line where it belongs: here, or on the server through the transport.
void DispatchParsedLine(APlayerController* Player, const FQD_ConsoleParseResult& Parsed, const FString& Id);
// The first local player controller of the world (none on a dedicated server): the player
// the engine console and the terminal act for.
APlayerController* GetFirstLocalPlayerController(UWorld* World);
// Runs a line typed at the process's terminal for the world's first local player (or for
// nobody), printing each output line and parse failure through Print.
void ExecuteTerminalLine(UWorld* World, const FString& Line, const std::function<void(const FString&)>& Print);
