#pragma once
// The one registry of developer-console commands. It is rebuilt from scratch at start-up and
// after every script reload: every declaring class declares its entries, the declarations are
// validated all-or-nothing, and the public names of valid commands become engine cheat
// console commands.

#include <functional>

#include "Object/Object.h"
#include "QD_ConsoleTypes.h"

class APlayerController;
class IConsoleObject;
class UQD_ConsoleCommandBuilder;
class UQD_ConsoleExecution;
class UQD_ConsoleValueProvider;

class UQD_ConsoleRegistry : public UObject {
  QD_CLASS(UQD_ConsoleRegistry, UObject)

  // The registry; made (rooted, in the transient package) and built when none exists.
  static UQD_ConsoleRegistry* Get();
  // The registry when one exists; never builds one.
  static UQD_ConsoleRegistry* GetIfExists();
  // Drops the registry: interrupts its executions, removes its engine console commands and
  // releases it.
  static void Release();

  // Declaration functions of definitions classes; each returns the entry so calls chain.
  UQD_ConsoleCommandBuilder* ExecByName(UClass* Class, FName Function);
  UQD_ConsoleCommandBuilder* DescribeConsole(const FString& Command);
  UQD_ConsoleCommandBuilder* SuggestConsole(const FString& Command);
  UQD_ConsoleCommandBuilder* AbilitySystemAlias(const FString& Command, UClass* Class, FName Function);

  TArray<UClass*> GetValueTypes() const;
  UClass* ValueType(FName TypeId) const;

  // Runs a command line for a player controller (the entry of the engine console commands).
  static void Execute(APlayerController* Player, const FString& Command);

  // Validation, indexing and engine registration.
  void BuildDeclarations();
  void RecordCommandError(UQD_ConsoleCommandBuilder* Command, const FString& Message);
  void RecordError(const FString& Message);
  void RegisterConsoleCommands();
  void UnregisterConsoleCommands();
  void DisableOnErrors();
  // Fails the running executions of World (all of them when null).
  void InterruptExecutions(UWorld* World);
  void ReportValidationSummary() const;

  // Lookups by lower-cased public name and by Exec function.
  UQD_ConsoleCommandBuilder* FindByName(const FString& Name) const;
  UQD_ConsoleCommandBuilder* FindByExecFunction(const UFunction* Function) const;
  bool IsRegisteredObjectName(const FString& Name) const;
  UQD_ConsoleValueProvider* FindProvider(const UClass* ProviderClass) const;

  // Which classes a rebuild collects (every loaded class when unset); tests narrow it to
  // their own declarations.
  static void SetClassFilter(std::function<bool(const UClass*)> Filter);

  TArray<TObjectPtr<UQD_ConsoleCommandBuilder>> Commands;
  TMap<UClass*, TObjectPtr<UQD_ConsoleValueProvider>> Providers;
  TArray<TObjectPtr<UQD_ConsoleExecution>> ActiveExecutions;
  UClass* DefiningClass = nullptr;
  TMap<FString, int32> NameIndex;
  TMap<const UFunction*, int32> ExecIndex;
  TArray<FString> Errors;
  TMap<FString, IConsoleObject*> RegisteredObjects;  // keyed by the lower-cased name

 private:
  void CollectProviders(const TArray<UClass*>& Classes);
  void CollectDeclarations(const TArray<UClass*>& Classes);
  void CheckCommand(int32 Index);
  void CheckArgument(UQD_ConsoleCommandBuilder* Command, int32 Position, UFunction* Function,
                     class IConsoleVariable* Variable);
  void CheckHandlerSignature(UQD_ConsoleCommandBuilder* Command, UFunction* Function);
  void CheckStates(UQD_ConsoleCommandBuilder* Command);
  void IndexPublicNames();
};

// True when Text has a character and every one is a letter, digit, '-', '.' or '_'.
bool IsValidConsoleName(const FString& Text);
// The public names of a valid command: its aliases and, unless it only describes its own
// target, its command name; duplicates ignoring case dropped.
TArray<FString> GetPublicNames(const UQD_ConsoleCommandBuilder* Command);
