#include "QD_ConsoleCommandBuilder.h"

#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_ConsoleArgumentBuilder.h"
#include "QD_ConsoleCheat.h"
#include "QD_ConsoleRegistry.h"
#include "QD_ConsoleState.h"
#include "QD_ConsoleValueProvider.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_ConsoleCommandBuilder, QDDeveloperConsole) {
  R.Property("DefinitionClass", &UQD_ConsoleCommandBuilder::DefinitionClass);
  R.Property("CommandName", &UQD_ConsoleCommandBuilder::CommandName);
  R.Property("TargetName", &UQD_ConsoleCommandBuilder::TargetName);
  R.Property("Aliases", &UQD_ConsoleCommandBuilder::Aliases);
  R.Property("AliasOptions", &UQD_ConsoleCommandBuilder::AliasOptions);
  R.Property("HelpText", &UQD_ConsoleCommandBuilder::HelpText);
  R.Property("CommandOrigin", &UQD_ConsoleCommandBuilder::CommandOrigin);
  R.Property("ExecClass", &UQD_ConsoleCommandBuilder::ExecClass);
  R.Property("ExecFunction", &UQD_ConsoleCommandBuilder::ExecFunction);
  R.Property("HandlerClass", &UQD_ConsoleCommandBuilder::HandlerClass);
  R.Property("HandlerFunction", &UQD_ConsoleCommandBuilder::HandlerFunction);
  R.Property("NativeHandlerClass", &UQD_ConsoleCommandBuilder::NativeHandlerClass);
  R.Property("Route", &UQD_ConsoleCommandBuilder::Route);
  R.Property("ArgumentNames", &UQD_ConsoleCommandBuilder::ArgumentNames);
  R.Property("Arguments", &UQD_ConsoleCommandBuilder::Arguments);
  R.Property("States", &UQD_ConsoleCommandBuilder::States);
  R.Property("bInvalid", &UQD_ConsoleCommandBuilder::bInvalid);
  R.Property("bCompletionOnly", &UQD_ConsoleCommandBuilder::bCompletionOnly);
  R.Property("SuggestionClass", &UQD_ConsoleCommandBuilder::SuggestionClass);
  R.Property("SuggestionFunction", &UQD_ConsoleCommandBuilder::SuggestionFunction);
  R.Property("bAbilitySystemAlias", &UQD_ConsoleCommandBuilder::bAbilitySystemAlias);
}

QD_IMPLEMENT_CLASS(UQD_ConsoleCheat, QDDeveloperConsole) { R.ClassFlags(CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UQD_ConsoleDefinitions, QDDeveloperConsole) { R.ClassFlags(CLASS_Abstract); }

UWorld* UQD_ConsoleCheat::GetWorld() const {
  if (HasAnyFlags(RF_ClassDefaultObject)) return nullptr;
  UObject* Outer = GetOuter();
  return Outer ? Outer->GetWorld() : nullptr;
}

UQD_ConsoleCommandBuilder* UQD_ConsoleCommandBuilder::Name(const FString& Value) {
  CommandName = Value;
  return this;
}

UQD_ConsoleCommandBuilder* UQD_ConsoleCommandBuilder::Help(const FString& Value) {
  HelpText = Value;
  return this;
}

FQD_ConsoleAliasOptions& UQD_ConsoleCommandBuilder::AddAlias(const FString& Value, EQD_ConsoleRoute Routing) {
  bool bDuplicate = false;
  for (const FString& Existing : Aliases) bDuplicate = bDuplicate || QD::Ascii::Equals(Existing, Value);
  if (bDuplicate) {
    bInvalid = true;
    UE_LOG(LogTemp, Error, "Console definition %s: duplicate alias %s", *CommandName, *Value);
  } else {
    Aliases.push_back(Value);
  }
  FQD_ConsoleAliasOptions& Options = AliasOptions[Value.ToLower()];
  Options.Route = Routing;
  return Options;
}

UQD_ConsoleCommandBuilder* UQD_ConsoleCommandBuilder::Alias(const FString& Value, EQD_ConsoleRoute Routing) {
  AddAlias(Value, Routing);
  return this;
}

UQD_ConsoleCommandBuilder* UQD_ConsoleCommandBuilder::AliasBool(const FString& Value, bool bArgument,
                                                                EQD_ConsoleRoute Routing) {
  AddAlias(Value, Routing).Value = bArgument;
  return this;
}

UQD_ConsoleCommandBuilder* UQD_ConsoleCommandBuilder::Arg(FName Argument, UQD_ConsoleArgumentBuilder* ArgumentBuilder) {
  const bool bTaken = std::find(ArgumentNames.begin(), ArgumentNames.end(), Argument) != ArgumentNames.end();
  if (Argument.IsNone() || !ArgumentBuilder || bTaken) {
    bInvalid = true;
    UE_LOG(LogTemp, Error, "Console definition %s: missing or duplicate argument %s", *CommandName,
           *Argument.ToString());
    return this;
  }
  ArgumentNames.push_back(Argument);
  Arguments.push_back(DuplicateObject(ArgumentBuilder, this));
  return this;
}

UQD_ConsoleCommandBuilder* UQD_ConsoleCommandBuilder::State(UQD_ConsoleStateBuilder* Specification) {
  if (!Specification) {
    bInvalid = true;
    UE_LOG(LogTemp, Error, "Console definition %s: missing state specification", *CommandName);
    return this;
  }
  UQD_ConsoleStateBuilder* Copy = DuplicateObject(Specification, this);
  const auto* Registry = Cast<UQD_ConsoleRegistry>(GetOuter());
  Copy->ReaderClass = Registry ? Registry->DefiningClass : nullptr;
  States.push_back(Copy);
  return this;
}

UQD_ConsoleCommandBuilder* UQD_ConsoleCommandBuilder::ArgProvider(FName Argument,
                                                                  TSubclassOf<UQD_ConsoleValueProvider> Provider) {
  return Arg(Argument, UQD_ConsoleArgs::Custom(Provider));
}

UQD_ConsoleCommandBuilder* UQD_ConsoleCommandBuilder::ExecuteByName(FName Function) {
  HandlerFunction = Function;
  return this;
}

UQD_ConsoleCommandBuilder* UQD_ConsoleCommandBuilder::Local() {
  Route = EQD_ConsoleRoute::Local;
  return this;
}

UQD_ConsoleCommandBuilder* UQD_ConsoleCommandBuilder::OnServer() {
  Route = EQD_ConsoleRoute::Server;
  return this;
}

UQD_ConsoleCommandBuilder* UQD_ConsoleCommandBuilder::HandlerManaged() {
  Route = EQD_ConsoleRoute::HandlerManaged;
  return this;
}

UQD_ConsoleCommandBuilder* UQD_ConsoleCommandBuilder::Origin(EQD_ConsoleOrigin Value) {
  CommandOrigin = Value;
  return this;
}

UQD_ConsoleArgumentBuilder* UQD_ConsoleCommandBuilder::FindArgument(const FString& ArgumentName) const {
  for (int32 Index = 0; Index < Num(ArgumentNames) && Index < Num(Arguments); ++Index) {
    if (QD::Ascii::Equals(ArgumentNames[Index].ToString(), ArgumentName)) return Arguments[Index].Get();
  }
  return nullptr;
}
