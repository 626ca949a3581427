#pragma once
// One declared console command: the fluent builder that declarations call and, afterwards,
// the record that execution, resolution and help read. Misuse never stops a declaration: it
// marks the command invalid and logs one line; validation reports it.

#include "Object/Object.h"
#include "QD_ConsoleTypes.h"

class UQD_ConsoleArgumentBuilder;
class UQD_ConsoleStateBuilder;

class UQD_ConsoleCommandBuilder : public UObject {
  QD_CLASS(UQD_ConsoleCommandBuilder, UObject)

  UQD_ConsoleCommandBuilder* Name(const FString& Value);
  UQD_ConsoleCommandBuilder* Help(const FString& Value);
  UQD_ConsoleCommandBuilder* Alias(const FString& Value, EQD_ConsoleRoute Routing = EQD_ConsoleRoute::Inferred);
  UQD_ConsoleCommandBuilder* AliasBool(const FString& Value, bool bArgument,
                                       EQD_ConsoleRoute Routing = EQD_ConsoleRoute::Inferred);
  // Stores a duplicate of ArgumentBuilder owned by this command.
  UQD_ConsoleCommandBuilder* Arg(FName Argument, UQD_ConsoleArgumentBuilder* ArgumentBuilder);
  UQD_ConsoleCommandBuilder* ArgProvider(FName Argument, TSubclassOf<UQD_ConsoleValueProvider> Provider);
  UQD_ConsoleCommandBuilder* ExecuteByName(FName Function);
  UQD_ConsoleCommandBuilder* Local();
  UQD_ConsoleCommandBuilder* OnServer();
  UQD_ConsoleCommandBuilder* HandlerManaged();
  // A local handler command whose handler needs no player (nor a world): a dedicated server's
  // terminal runs it for nobody when no player has joined.
  UQD_ConsoleCommandBuilder* WithoutPlayer();
  UQD_ConsoleCommandBuilder* Origin(EQD_ConsoleOrigin Value);
  // Attaches a copy of StateBuilder (so one state description may serve several commands); its
  // reader class is the declaring class when the registry is declaring. Null marks the
  // command invalid.
  UQD_ConsoleCommandBuilder* State(UQD_ConsoleStateBuilder* StateBuilder);

  // Kinds of entry, by which class fields are set.
  bool IsExecCommand() const { return ExecClass != nullptr; }
  bool IsHandlerCommand() const { return HandlerClass != nullptr; }
  bool IsConsoleObjectEntry() const { return !ExecClass && !HandlerClass; }
  bool RunsWithoutPlayer() const {
    return bRunsWithoutPlayer && !bInvalid && HandlerClass && !ExecClass && Route == EQD_ConsoleRoute::Local;
  }
  // The argument builder of a declared argument (names compared ignoring case), or null.
  UQD_ConsoleArgumentBuilder* FindArgument(const FString& ArgumentName) const;

  UClass* DefinitionClass = nullptr;
  FString CommandName;
  FString TargetName;
  TArray<FString> Aliases;
  TMap<FString, FQD_ConsoleAliasOptions> AliasOptions;  // keyed by the lower-cased alias
  FString HelpText;
  TOptional<EQD_ConsoleOrigin> CommandOrigin;
  UClass* ExecClass = nullptr;
  FName ExecFunction;
  UClass* HandlerClass = nullptr;
  FName HandlerFunction;
  UClass* NativeHandlerClass = nullptr;
  EQD_ConsoleRoute Route = EQD_ConsoleRoute::Inferred;
  TArray<FName> ArgumentNames;
  TArray<TObjectPtr<UQD_ConsoleArgumentBuilder>> Arguments;
  TArray<TObjectPtr<UQD_ConsoleStateBuilder>> States;
  bool bInvalid = false;
  bool bCompletionOnly = false;
  UClass* SuggestionClass = nullptr;
  FName SuggestionFunction;
  bool bAbilitySystemAlias = false;
  bool bRunsWithoutPlayer = false;

 private:
  FQD_ConsoleAliasOptions& AddAlias(const FString& Value, EQD_ConsoleRoute Routing);
};
