/*
 * Collects console commands and value providers declared by reflected classes, validates them and
 * publishes the accepted names to the engine's console manager. Get creates the single registry
 * and builds it at once: providers first, then declarations, then state, argument and name checks.
 * The two lookup maps hold positions in Commands, so entries must not be reordered or removed once
 * they are checked. Problems are gathered in Errors instead of stopping the build, and a single
 * one disables the whole set. Registration with the console manager is a separate step after the
 * build, and Release undoes both.
 */
#include "QD_ConsoleRegistry.h"

#include <algorithm>
#include <cmath>

#include "Core/Console.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_ConsoleArgumentBuilder.h"
#include "QD_ConsoleCheat.h"
#include "QD_ConsoleCommandBuilder.h"
#include "QD_ConsoleExecution.h"
#include "QD_ConsoleSchema.h"
#include "QD_ConsoleState.h"
#include "QD_ConsoleValidationTiming.h"
#include "QD_ConsoleValueProvider.h"

QD_IMPLEMENT_CLASS(UQD_ConsoleRegistry, QDDeveloperConsole) {
  QD_PROPERTY(R, Commands);
  QD_PROPERTY(R, Providers);
  QD_PROPERTY(R, ActiveExecutions);
  QD_PROPERTY(R, DefiningClass, CPF_Transient);
}

namespace {
// Null before the first Get and again after Release; the next Get then builds a fresh registry.
UQD_ConsoleRegistry* GRegistry = nullptr;
// Consulted only while classes are being collected, so a filter set later takes effect at the next
// rebuild. An empty filter lets classes through.
std::function<bool(const UClass*)> GClassFilter;

// A space is not accepted, so a name is always a single word: "Give.Item-2" passes and "Give Item"
// does not.
bool IsNameCharacter(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '-' || C == '.' ||
         C == '_';
}

// An object flagged ECVF_Unregistered counts as absent, which leaves its name free to be taken.
bool IsRegistered(const IConsoleObject* Object) { return Object && !Object->TestFlags(ECVF_Unregistered); }

// Collected classes: concrete, current and alive, in path order ignoring case.
TArray<UClass*> CollectDeclaringClasses() {
  TArray<UClass*> Classes;
  for (UClass* Base : {UQD_ConsoleValueProvider::StaticClass(), UQD_ConsoleCheat::StaticClass(),
                       UQD_ConsoleDefinitions::StaticClass()}) {
    TArray<UClass*> Derived;
    GetDerivedClasses(Base, Derived, true);
    for (UClass* Class : Derived) {
      if (!IsValid(Class) || Class->HasAnyClassFlags(CLASS_Abstract | CLASS_Deprecated | CLASS_NewerVersionExists))
        continue;
      if (GClassFilter && !GClassFilter(Class)) continue;
      // A class reached through more than one base is still collected once, so its Define does not
      // run twice.
      if (std::find(Classes.begin(), Classes.end(), Class) == Classes.end()) Classes.push_back(Class);
    }
  }
  // A fixed order makes the outcome of a clash repeatable: of two providers with one TypeId, the
  // class with the earlier path is kept.
  std::sort(Classes.begin(), Classes.end(),
            [](UClass* A, UClass* B) { return QD::Ascii::Compare(A->GetPathName(), B->GetPathName()) < 0; });
  return Classes;
}

// Restores the registry's defining class when a Define returns.
struct FDefiningClassScope {
  // Previous is read in the initialiser list, before the body overwrites DefiningClass, so nested
  // scopes unwind to the outer class.
  FDefiningClassScope(UQD_ConsoleRegistry* InRegistry, UClass* Class)
      : Registry(InRegistry), Previous(InRegistry->DefiningClass) {
    Registry->DefiningClass = Class;
  }
  ~FDefiningClassScope() { Registry->DefiningClass = Previous; }
  UQD_ConsoleRegistry* Registry;
  UClass* Previous;
};

// An Exec target takes precedence over a managed handler. Entries with neither class give null,
// and the parameter checks are then skipped for them.
UFunction* CommandFunction(const UQD_ConsoleCommandBuilder* Command) {
  if (Command->ExecClass) return Command->ExecClass->FindFunctionByName(Command->ExecFunction);
  if (Command->HandlerClass) return Command->HandlerClass->FindFunctionByName(Command->HandlerFunction);
  return nullptr;
}

// The name match ignores case and covers the function's own properties, which can include its
// return value. CheckArgument therefore tests the property flags afterwards.
FProperty* FindInputParameter(UFunction* Function, FName Name) {
  for (FProperty* P : Function->GetOwnProperties()) {
    if (QD::Ascii::Equals(P->GetName(), Name.ToString())) return P;
  }
  return nullptr;
}

// A numeric property backed by an enum is turned down, although reflection reports it as an
// integer.
bool IsIntegerParameter(const FProperty* P) {
  const auto* Numeric = CastField<FNumericProperty>(P);
  return Numeric && Numeric->IsInteger() && !Numeric->GetIntPropertyEnum();
}

// Other property types, such as structs, arrays and object references, are refused as handler
// parameters. The execution context is recognised separately, before this test.
bool IsSupportedHandlerType(const FProperty* P) {
  return P->IsA<FStrProperty>() || P->IsA<FNameProperty>() || P->IsA<FNumericProperty>() || P->IsA<FBoolProperty>() ||
         P->IsA<FEnumProperty>();
}

// The class must match exactly; a parameter typed as a base or derived class does not count as the
// execution context.
bool IsExecutionParameter(const FProperty* P) {
  const auto* Object = CastField<FObjectPropertyBase>(P);
  return Object && Object->PropertyClass == UQD_ConsoleExecution::StaticClass();
}
}  // namespace

bool IsValidConsoleName(const FString& Text) {
  // The empty case needs its own test because all_of returns true for an empty range.
  if (Text.IsEmpty()) return false;
  return std::all_of(Text.begin(), Text.end(), IsNameCharacter);
}

// Lists the names this plugin has to register itself: aliases first, then the command name,
// without repeats that differ only in case. The command name is left out when it merely repeats
// the target of an Exec or console-object entry, since that name already exists there. An Exec
// entry made by ExecByName, with no rename and no alias, thus yields an empty list.
TArray<FString> GetPublicNames(const UQD_ConsoleCommandBuilder* Command) {
  TArray<FString> Names;
  auto AddName = [&Names](const FString& Name) {
    for (const FString& Existing : Names) {
      if (QD::Ascii::Equals(Existing, Name)) return;
    }
    Names.push_back(Name);
  };
  for (const FString& Alias : Command->Aliases) AddName(Alias);
  if (Command->HandlerClass || !QD::Ascii::Equals(Command->CommandName, Command->TargetName)) {
    AddName(Command->CommandName);
  }
  return Names;
}

void UQD_ConsoleRegistry::SetClassFilter(std::function<bool(const UClass*)> Filter) { GClassFilter = std::move(Filter); }

UQD_ConsoleRegistry* UQD_ConsoleRegistry::GetIfExists() { return GRegistry; }

UQD_ConsoleRegistry* UQD_ConsoleRegistry::Get() {
  if (!GRegistry) {
    UQD_ConsoleRegistry* Registry = NewObject<UQD_ConsoleRegistry>(GetTransientPackage());
    // GRegistry is a plain pointer that the garbage collector does not follow, so the root set is
    // what keeps the registry alive.
    Registry->AddToRoot();
    // The singleton before collection, so a Define that asks for the registry gets this one.
    GRegistry = Registry;
    Registry->BuildDeclarations();
  }
  return GRegistry;
}

void UQD_ConsoleRegistry::Release() {
  UQD_ConsoleRegistry* Registry = GRegistry;
  if (!Registry) return;
  // A null world selects executions in every world. Both calls run while GRegistry still points
  // here, so code they reach that asks for the registry finds this one and does not build another.
  Registry->InterruptExecutions(nullptr);
  Registry->UnregisterConsoleCommands();
  GRegistry = nullptr;
  Registry->RemoveFromRoot();
  // Nothing of a registry outlives its rebuild: its entries, argument descriptions and providers go
  // with it, so rebuilds after every reload keep the object count flat.
  TArray<UObject*> Owned;
  // The nested search also reaches objects whose outer is itself owned by the registry.
  GetObjectsWithOuter(Registry, Owned, true);
  for (UObject* Object : Owned) Object->MarkAsGarbage();
  Registry->MarkAsGarbage();
}

// Finds or creates, so repeated calls for one function extend the same entry. The trailing test of
// Class stops null classes from matching each other; each such call gets its own invalid entry.
UQD_ConsoleCommandBuilder* UQD_ConsoleRegistry::ExecByName(UClass* Class, FName Function) {
  for (UQD_ConsoleCommandBuilder* Existing : Commands) {
    if (Existing && Existing->ExecClass == Class && Existing->ExecFunction == Function && Class) return Existing;
  }
  auto* Command = NewObject<UQD_ConsoleCommandBuilder>(this);
  Command->ExecClass = Class;
  Command->ExecFunction = Function;
  Command->DefinitionClass = DefiningClass;
  Command->CommandName = Command->TargetName = Function.ToString();
  // A bad target still yields a usable pointer for the calling Define. The flag is enough for
  // CheckCommand to reject the entry later.
  Command->bInvalid = !Class || Function.IsNone();
  Commands.push_back(Command);
  return Command;
}

// Text that differs only in case returns the existing entry, with its route and definition class
// left as they were.
UQD_ConsoleCommandBuilder* UQD_ConsoleRegistry::DescribeConsole(const FString& CommandText) {
  for (UQD_ConsoleCommandBuilder* Existing : Commands) {
    if (Existing && Existing->IsConsoleObjectEntry() && QD::Ascii::Equals(Existing->TargetName, CommandText))
      return Existing;
  }
  auto* Command = NewObject<UQD_ConsoleCommandBuilder>(this);
  Command->CommandName = Command->TargetName = CommandText;
  Command->DefinitionClass = DefiningClass;
  Command->Route = EQD_ConsoleRoute::HandlerManaged;
  Commands.push_back(Command);
  return Command;
}

// The entry is shared with DescribeConsole, so calling this for text already described turns that
// entry into a completion-only one.
UQD_ConsoleCommandBuilder* UQD_ConsoleRegistry::SuggestConsole(const FString& CommandText) {
  UQD_ConsoleCommandBuilder* Command = DescribeConsole(CommandText);
  Command->bCompletionOnly = true;
  return Command;
}

// Class and Function supply the signature for completion; CheckCommand later insists that they
// name an Exec function.
UQD_ConsoleCommandBuilder* UQD_ConsoleRegistry::AbilitySystemAlias(const FString& CommandText, UClass* Class,
                                                                   FName Function) {
  UQD_ConsoleCommandBuilder* Command = SuggestConsole(CommandText);
  Command->SuggestionClass = Class;
  Command->SuggestionFunction = Function;
  Command->bAbilitySystemAlias = true;
  return Command;
}

TArray<UClass*> UQD_ConsoleRegistry::GetValueTypes() const {
  TArray<UClass*> Types;
  for (const auto& [Class, Provider] : Providers) Types.push_back(Class);
  return Types;
}

UClass* UQD_ConsoleRegistry::ValueType(FName TypeId) const {
  // Scans the providers by TypeId and gives null when none has it. CollectProviders refuses
  // repeated ids, so at most one can match.
  for (const auto& [Class, Provider] : Providers) {
    if (Provider && Provider->TypeId == TypeId) return Class;
  }
  return nullptr;
}

UQD_ConsoleValueProvider* UQD_ConsoleRegistry::FindProvider(const UClass* ProviderClass) const {
  // The cast is needed only because the map's key type is non-const; the class is not modified.
  // The lookup is by exact class, so a derived class does not find its parent's provider.
  auto It = Providers.find(const_cast<UClass*>(ProviderClass));
  return It != Providers.end() ? It->second.Get() : nullptr;
}

UQD_ConsoleCommandBuilder* UQD_ConsoleRegistry::FindByName(const FString& Name) const {
  // Keys are stored in lower case, so the lookup must lower its input too. The stored position is
  // range-checked before it is used.
  auto It = NameIndex.find(Name.ToLower());
  if (It == NameIndex.end() || !IsValidIndex(Commands, It->second)) return nullptr;
  return Commands[It->second].Get();
}

UQD_ConsoleCommandBuilder* UQD_ConsoleRegistry::FindByExecFunction(const UFunction* Function) const {
  auto It = ExecIndex.find(Function);
  if (It == ExecIndex.end() || !IsValidIndex(Commands, It->second)) return nullptr;
  return Commands[It->second].Get();
}

bool UQD_ConsoleRegistry::IsRegisteredObjectName(const FString& Name) const {
  return RegisteredObjects.find(Name.ToLower()) != RegisteredObjects.end();
}

// Marks the entry invalid as well as logging, so callers need no separate flag. The class path in
// the message tells apart commands that share a name.
void UQD_ConsoleRegistry::RecordCommandError(UQD_ConsoleCommandBuilder* Command, const FString& Message) {
  Command->bInvalid = true;
  RecordError(FString::Printf("%s [%s]: %s", *Command->CommandName,
                              Command->DefinitionClass ? *Command->DefinitionClass->GetPathName() : "None", *Message));
}

void UQD_ConsoleRegistry::RecordError(const FString& Message) {
  // The checks can reach the same failure more than once; a message that differs only in case is
  // kept and logged a single time.
  for (const FString& Existing : Errors) {
    if (QD::Ascii::Equals(Existing, Message)) return;
  }
  Errors.push_back(Message);
  UE_LOG(LogTemp, Error, "Console declaration: %s", *Message);
}

// The order matters. Providers come first because Define may look up value types and CheckArgument
// looks up providers. State checks precede CheckCommand so that a bad state keeps its command out
// of the indexes. Public names come last because their clash test needs the finished indexes.
void UQD_ConsoleRegistry::BuildDeclarations() {
  MarkValidationPhase(EQD_ConsoleValidationPhase::Classes);
  const TArray<UClass*> Classes = CollectDeclaringClasses();
  MarkValidationPhase(EQD_ConsoleValidationPhase::Providers);
  CollectProviders(Classes);
  MarkValidationPhase(EQD_ConsoleValidationPhase::Declarations);
  CollectDeclarations(Classes);
  MarkValidationPhase(EQD_ConsoleValidationPhase::States);
  for (UQD_ConsoleCommandBuilder* Command : Commands) {
    if (Command) CheckStates(Command);
  }
  MarkValidationPhase(EQD_ConsoleValidationPhase::Arguments);
  for (int32 Index = 0; Index < Num(Commands); ++Index) CheckCommand(Index);
  MarkValidationPhase(EQD_ConsoleValidationPhase::Names);
  IndexPublicNames();
}

void UQD_ConsoleRegistry::CollectProviders(const TArray<UClass*>& Classes) {
  TArray<FName> Types;
  for (UClass* Class : Classes) {
    if (!Class->IsChildOf(UQD_ConsoleValueProvider::StaticClass())) continue;
    auto* Provider = NewObject<UQD_ConsoleValueProvider>(this, Class);
    // A provider class without a TypeId is skipped without an error.
    if (!Provider || Provider->TypeId.IsNone()) continue;
    // An unset interval is accepted. Zero, a negative number, NaN and infinity are refused, and
    // the provider is then not added.
    if (Provider->RefreshSeconds && (!std::isfinite(*Provider->RefreshSeconds) || *Provider->RefreshSeconds <= 0.f)) {
      RecordError(FString::Printf("Value provider %s: RefreshSeconds must be positive and finite, or unset",
                                  *Class->GetPathName()));
      continue;
    }
    if (std::find(Types.begin(), Types.end(), Provider->TypeId) != Types.end()) {
      RecordError(FString::Printf("Value type %s is registered more than once (%s)", *Provider->TypeId.ToString(),
                                  *Class->GetPathName()));
      continue;
    }
    Types.push_back(Provider->TypeId);
    Providers[Class] = Provider;
  }
}

void UQD_ConsoleRegistry::CollectDeclarations(const TArray<UClass*>& Classes) {
  for (UClass* Class : Classes) {
    if (Class->IsChildOf(UQD_ConsoleCheat::StaticClass())) {
      // While the scope is open, entries that Define creates through the registry take this class
      // as their definition class.
      FDefiningClassScope Scope(this, Class);
      auto* Command = NewObject<UQD_ConsoleCommandBuilder>(this);
      Command->DefinitionClass = Command->HandlerClass = Class;
      // Define runs on the class default object, so no cheat instance is created. The command is
      // appended only afterwards, so entries that Define adds through the registry come before it.
      if (const auto* Cheat = Cast<UQD_ConsoleCheat>(Class->GetDefaultObject())) Cheat->Define(Command);
      Commands.push_back(Command);
    } else if (Class->IsChildOf(UQD_ConsoleDefinitions::StaticClass())) {
      // Definition classes receive the registry itself and may add as many entries as they like,
      // or none.
      FDefiningClassScope Scope(this, Class);
      if (const auto* Definitions = Cast<UQD_ConsoleDefinitions>(Class->GetDefaultObject())) Definitions->Define(this);
    }
  }
}

// Runs the checks without stopping at the first failure, so one build reports as many problems as
// it can. Only an entry that comes through valid is put into an index.
void UQD_ConsoleRegistry::CheckCommand(int32 Index) {
  UQD_ConsoleCommandBuilder* C = Commands[Index];
  if (!C) return;
  UFunction* Function = CommandFunction(C);
  const FName FunctionName = C->ExecClass ? C->ExecFunction : C->HandlerFunction;
  // Null for Exec and handler entries, and also when the variable is not registered at this point;
  // the type comparison with the variable is then skipped.
  IConsoleVariable* Variable =
      C->IsConsoleObjectEntry() ? IConsoleManager::Get().FindConsoleVariable(C->TargetName) : nullptr;

  if (!IsValidConsoleName(C->CommandName)) RecordCommandError(C, "Invalid command name");
  if ((C->ExecClass || C->HandlerClass) && !Function)
    RecordCommandError(C, "Missing reflected function: " + FunctionName.ToString());
  if (C->ExecClass && Function && !Function->HasAnyFunctionFlags(FUNC_Exec))
    RecordCommandError(C, "Target function is not Exec");
  // The managed class must be the native handler's class or derive from it.
  if (C->NativeHandlerClass && (!C->HandlerClass || !C->HandlerClass->IsChildOf(C->NativeHandlerClass)))
    RecordCommandError(C, "Native handler belongs to a different class");
  if (!C->HandlerFunction.IsNone() && !C->HandlerClass) RecordCommandError(C, "Execute requires a managed cheat class");
  if (C->HandlerClass && C->Route != EQD_ConsoleRoute::Local && C->Route != EQD_ConsoleRoute::Server)
    RecordCommandError(C, "Managed handlers must explicitly select Local or OnServer");
  if (C->SuggestionClass) {
    UFunction* Suggestion = C->SuggestionClass->FindFunctionByName(C->SuggestionFunction);
    if (!C->bCompletionOnly || !Suggestion || !Suggestion->HasAnyFunctionFlags(FUNC_Exec))
      RecordCommandError(C, "Completion signature must reference an Exec function");
  }
  if (C->bAbilitySystemAlias && !C->bCompletionOnly)
    RecordCommandError(C, "Ability-system aliases must be completion-only");

  // CheckArgument reads both arrays at the same position, so unequal counts must be caught before
  // the loop.
  if (Num(C->ArgumentNames) != Num(C->Arguments)) {
    RecordCommandError(C, "Argument names and declarations differ in count");
  } else {
    for (int32 Position = 0; Position < Num(C->Arguments); ++Position) {
      CheckArgument(C, Position, Function, Variable);
    }
    // Handlers are keyed by their own name and console entries by their target. Only earlier
    // entries are indexed yet, so of "Spawn" and "spawn" the later one gets the error. Exec
    // entries are compared by function instead, so two classes may each have an Exec of the same
    // name.
    const FString Key = ((C->ExecClass || C->HandlerClass) ? C->CommandName : C->TargetName).ToLower();
    if (!C->ExecClass && NameIndex.find(Key) != NameIndex.end()) RecordCommandError(C, "Duplicate command name");
    if (C->ExecClass && Function && ExecIndex.find(Function) != ExecIndex.end())
      RecordCommandError(C, "Duplicate Exec definition");
    if (C->HandlerClass && Function) CheckHandlerSignature(C, Function);
  }

  if (C->bInvalid) {
    // Covers entries that were flagged invalid without a message, as ExecByName does for a null
    // class. Without this line Errors could stay empty and the set would count as valid.
    RecordCommandError(C, "Definition rejected");
  } else if (C->ExecClass) {
    ExecIndex[Function] = Index;
  } else {
    NameIndex[((C->HandlerClass ? C->CommandName : C->TargetName)).ToLower()] = Index;
  }
}

// Function and Variable may both be null, as for a console command that is only described; the
// checks that need them are then left out.
void UQD_ConsoleRegistry::CheckArgument(UQD_ConsoleCommandBuilder* C, int32 Position, UFunction* Function,
                                        IConsoleVariable* Variable) {
  const FString Name = C->ArgumentNames[Position].ToString();
  UQD_ConsoleArgumentBuilder* S = C->Arguments[Position];
  // Recording an error does not end the method. Only a missing declaration returns early, because
  // the later checks read through S.
  auto Error = [&](const FString& Message) { RecordCommandError(C, "Argument " + Name + ": " + Message); };
  if (!S) {
    Error("Missing argument declaration");
    return;
  }
  const EQD_ConsoleArgumentKind Kind = S->Kind;
  if (Variable) {
    if (Num(C->ArgumentNames) > 1 || Name != "Value") Error("A CVar has exactly one parameter named Value");
    const EConsoleVariableType Type = Variable->GetVariableType();
    // Only the four concrete kinds are compared. Other kinds, such as Custom, fit a variable of
    // any type.
    const bool bMismatch = (Kind == EQD_ConsoleArgumentKind::Integer && Type != EConsoleVariableType::Int) ||
                           (Kind == EQD_ConsoleArgumentKind::Number && Type != EConsoleVariableType::Float) ||
                           (Kind == EQD_ConsoleArgumentKind::Boolean && Type != EConsoleVariableType::Bool) ||
                           (Kind == EQD_ConsoleArgumentKind::String && Type != EConsoleVariableType::String);
    if (bMismatch) Error("Argument type differs from the registered CVar type");
  }
  FProperty* Parameter = Function ? FindInputParameter(Function, C->ArgumentNames[Position]) : nullptr;
  if (Function) {
    // The name alone is not enough: the property found could be the function's return value, which
    // cannot receive an argument.
    if (!Parameter || !Parameter->HasAnyPropertyFlags(CPF_Parm) || Parameter->HasAnyPropertyFlags(CPF_ReturnParm)) {
      Error("No matching input parameter on handler");
    }
    if (Parameter) {
      const auto* Numeric = CastField<FNumericProperty>(Parameter);
      if (Kind == EQD_ConsoleArgumentKind::Integer && !IsIntegerParameter(Parameter))
        Error("Int requires an integer parameter");
      if (Kind == EQD_ConsoleArgumentKind::Number && !(Numeric && Numeric->IsFloatingPoint()))
        Error("Float requires a floating-point parameter");
      if (Kind == EQD_ConsoleArgumentKind::Boolean && !Parameter->IsA<FBoolProperty>())
        Error("Bool requires a boolean parameter");
      if (Kind == EQD_ConsoleArgumentKind::String && !Parameter->IsA<FStrProperty>() &&
          !Parameter->IsA<FNameProperty>())
        Error("String requires a string or name parameter; use Inferred for reflected types");
    }
  }
  // Equal bounds are allowed and leave a single value, so 5 to 5 passes while 10 to 5 does not.
  if (S->Limits && (!std::isfinite(S->Limits->Minimum) || !std::isfinite(S->Limits->Maximum) ||
                    S->Limits->Maximum < S->Limits->Minimum))
    Error("Range must be finite and ordered");
  // With three arguments only position 2 may be left out. Completion-only entries are exempt.
  if (!C->bCompletionOnly && S->bOptionalOmitted && Position != Num(C->Arguments) - 1)
    Error("Only the last argument may be omitted");
  if (S->bOptionalOmitted && (C->ExecClass || C->HandlerClass))
    Error("Reflected parameters require a default instead of OptionalOmitted");
  // Three cases share one message: an unknown value provider, a Custom argument with no provider,
  // and an unknown example provider.
  const bool bBadProvider = (S->ValueProvider && !FindProvider(S->ValueProvider)) ||
                            (Kind == EQD_ConsoleArgumentKind::Custom && !S->ValueProvider) ||
                            (S->ExampleProvider && !FindProvider(S->ExampleProvider));
  if (bBadProvider) Error("Missing or invalid value/example provider");

  // Authored values go through ValidateArgumentValue too, so a default or choice that breaks the
  // argument's own rules is caught at build time. Choices 1 and 2, Values 2 and 3 and a default of
  // 5 give the candidates 1, 2, 3 and 5.
  if (S->DefaultValue || !S->Choices.empty() || !S->Values.empty()) {
    TArray<FString> Candidates = S->Choices;
    for (const FQD_ConsoleOption& Option : S->Values) {
      const bool bListed = std::any_of(Candidates.begin(), Candidates.end(),
                                       [&](const FString& Existing) { return QD::Ascii::Equals(Existing, Option.Value); });
      if (!bListed) Candidates.push_back(Option.Value);
    }
    if (S->DefaultValue) Candidates.push_back(*S->DefaultValue);
    // The handler's parameter is the preferred source of the type, then the variable. With
    // neither, the description starts blank and is filled in from Kind below.
    FQD_ConsoleArgumentInfo Info = Parameter  ? DescribeParameter(Parameter)
                                   : Variable ? DescribeConsoleVariableValue(Variable)
                                              : FQD_ConsoleArgumentInfo();
    Info.Name = Name;
    Info.Declaration = S;
    if (Kind == EQD_ConsoleArgumentKind::Integer || Kind == EQD_ConsoleArgumentKind::Number) Info.bNumeric = true;
    if (Info.Type.IsEmpty()) Info.Type = Kind == EQD_ConsoleArgumentKind::Integer ? "int32" : "double";
    for (const FString& Candidate : Candidates) {
      // Validation works on a copy, so the error message can quote the candidate as it was
      // authored.
      FString Value = Candidate;
      FString Message;
      if (!ValidateArgumentValue(Info, FQD_ConsoleValueContext(), Value, Message, false)) {
        Error(Message + " (value: " + Candidate + ")");
      }
    }
  }
  if (!S->Dependency.IsNone()) {
    // The search ends just before Position, so an argument can depend neither on itself nor on a
    // later one. At position 2 only names 0 and 1 qualify.
    const auto End = C->ArgumentNames.begin() + Position;
    if (std::find(C->ArgumentNames.begin(), End, S->Dependency) == End)
      Error("Dependency must name an earlier argument");
  }
}

namespace {
// Accepts a const instance method whose sole parameter is a UQD_ConsoleStateContext pointer passed
// as plain input. A return value is also flagged as a parameter, so a method that returns
// something either counts two or fails the flag test.
bool IsStateReader(const UClass* ReaderClass, FName Reader) {
  UFunction* Function = ReaderClass && !Reader.IsNone() ? ReaderClass->FindFunctionByName(Reader) : nullptr;
  if (!Function || !Function->HasAnyFunctionFlags(FUNC_Const) || Function->HasAnyFunctionFlags(FUNC_Static)) return false;
  int32 Parameters = 0;
  bool bContext = false;
  for (FProperty* P : Function->GetOwnProperties()) {
    // Parameters are listed ahead of other properties, so the first one without the flag ends the
    // signature.
    if (!P->HasAnyPropertyFlags(CPF_Parm)) break;
    ++Parameters;
    const auto* Object = CastField<FObjectPropertyBase>(P);
    bContext = Object && Object->PropertyClass == UQD_ConsoleStateContext::StaticClass() &&
               !P->HasAnyPropertyFlags(CPF_OutParm | CPF_ReturnParm | CPF_ReferenceParm);
  }
  return Parameters == 1 && bContext;
}

// The words match in any case, the digits exactly: "True" and "0" pass, while "yes" and "2" do
// not. The text is not trimmed.
bool IsBooleanBaseline(const FString& Text) {
  return QD::Ascii::Equals(Text, "true") || QD::Ascii::Equals(Text, "false") || Text == "0" || Text == "1";
}

bool IsFiniteNumberBaseline(const FString& Text) {
  const FString Trimmed = Text.TrimStartAndEnd();
  // On empty text strtod consumes nothing and leaves End at the terminator, which the test below
  // would take for a complete number.
  if (Trimmed.IsEmpty()) return false;
  char* End = nullptr;
  const double Value = std::strtod(*Trimmed, &End);
  // The whole text must be consumed: "1.5" passes, while "1.5x" stops at the x and fails. "nan",
  // "inf" and an overflowing "1e999" are parsed but are not finite.
  return End && *End == '\0' && std::isfinite(Value);
}
}  // namespace

void UQD_ConsoleRegistry::CheckStates(UQD_ConsoleCommandBuilder* C) {
  for (UQD_ConsoleStateBuilder* S : C->States) {
    if (!S) continue;
    if (!S->ReaderClass) {
      S->bValid = false;
      RecordCommandError(C, "State requires a declaring definition class");
      continue;
    }
    // This test and the next only clear bValid; the error is recorded further down, in the branch
    // for the state's kind.
    if (S->NativeReaderClass && !S->ReaderClass->IsChildOf(S->NativeReaderClass)) S->bValid = false;
    if (S->ActorClass && S->Kind != EQD_ConsoleStateKind::Number) S->bValid = false;
    if (S->Kind == EQD_ConsoleStateKind::CVar) {
      IConsoleObject* Target = IConsoleManager::Get().FindConsoleObject(C->TargetName);
      // Only a registered command is refused as a target. A name that is not registered yet
      // passes, so the variable may appear later.
      const bool bRegisteredCommand = Target && !(Target->GetFlags() & ECVF_Unregistered) && Target->AsCommand();
      if (!S->bValid || !S->Reader.IsNone() || bRegisteredCommand) {
        S->bValid = false;
        RecordCommandError(C, "CVar state requires a variable target and no custom reader or actor class");
      }
      continue;
    }
    // A baseline is required for each state that is not a CVar. Its text is parsed only for the
    // Number and Boolean kinds; for other kinds its presence is enough.
    bool bBaseline = S->Baseline.has_value();
    if (bBaseline && S->Kind == EQD_ConsoleStateKind::Number) bBaseline = IsFiniteNumberBaseline(*S->Baseline);
    if (bBaseline && S->Kind == EQD_ConsoleStateKind::Boolean) bBaseline = IsBooleanBaseline(*S->Baseline);
    if (!S->bValid || S->Id.IsNone() || !bBaseline || S->bStoredArgument || !IsStateReader(S->ReaderClass, S->Reader)) {
      S->bValid = false;
      RecordCommandError(C, FString::Printf("State %s, reader %s: requires an ID, a typed default, void "
                                            "Reader(UQD_ConsoleStateContext*) const, and Number kind for actor counts",
                                            *S->Id.ToString(), *S->Reader.ToString()));
    }
  }
}

// Looks from the function towards the declaration: each parameter other than the context must be a
// declared argument. CheckArgument covers the opposite direction. With Count declared, a void
// method taking (UQD_ConsoleExecution*, int32 Count) passes.
void UQD_ConsoleRegistry::CheckHandlerSignature(UQD_ConsoleCommandBuilder* C, UFunction* Function) {
  int32 Contexts = 0;
  int32 Position = 0;
  for (FProperty* P : Function->GetOwnProperties()) {
    if (!P->HasAnyPropertyFlags(CPF_Parm)) break;
    const bool bDeclared = std::find(C->ArgumentNames.begin(), C->ArgumentNames.end(), P->GetFName()) !=
                           C->ArgumentNames.end();
    if (IsExecutionParameter(P) && !P->HasAnyPropertyFlags(CPF_ReturnParm)) {
      ++Contexts;
      if (Position != 0 || P->HasAnyPropertyFlags(CPF_OutParm | CPF_ReferenceParm) || bDeclared) {
        RecordCommandError(C, "Execution context must be the first input parameter and cannot be an authored argument");
      }
    } else {
      // A const reference is flagged as an out parameter too, so CPF_ConstParm is what marks it as
      // input. A non-const reference would be an output and is refused.
      const bool bInput = !P->HasAnyPropertyFlags(CPF_ReturnParm) &&
                          (!P->HasAnyPropertyFlags(CPF_OutParm) || P->HasAnyPropertyFlags(CPF_ConstParm));
      if (!bInput || !bDeclared || !IsSupportedHandlerType(P)) {
        RecordCommandError(C, "Unsupported, output, return or undeclared handler parameter: " +
                                  (P->GetFName().IsNone() ? FString("None") : P->GetName()));
      }
    }
    ++Position;
  }
  // The count catches both a handler without a context and one with two.
  if (Contexts != 1 || Function->HasAnyFunctionFlags(FUNC_Static)) {
    RecordCommandError(C, "Handler must be an instance method with exactly one execution context");
  }
}

void UQD_ConsoleRegistry::IndexPublicNames() {
  // Names of Exec functions on all current classes, in lower case. A public name equal to one of
  // them is rejected below as a conflict.
  TSet<FString> ExecNames;
  for (UClass* Class : GetAllClasses()) {
    if (!Class || Class->HasAnyClassFlags(CLASS_Deprecated | CLASS_NewerVersionExists)) continue;
    for (const auto& [Name, Function] : Class->GetOwnFunctions()) {
      if (Function && Function->HasAnyFunctionFlags(FUNC_Exec)) ExecNames.insert(Name.ToString().ToLower());
    }
  }
  for (int32 Index = 0; Index < Num(Commands); ++Index) {
    UQD_ConsoleCommandBuilder* C = Commands[Index];
    if (!C || C->bInvalid) continue;
    // Managed handlers may reach this point without a target. It is filled in before
    // GetPublicNames and the comparisons below, which read it.
    if (C->TargetName.IsEmpty()) C->TargetName = C->CommandName;
    for (const FString& Name : GetPublicNames(C)) {
      const FString Key = Name.ToLower();
      // A handler's own name may equal its target, as it does when the target was filled in just
      // above. This exempts it from the rule that a public name must differ from the target.
      const bool bOwnName = C->HandlerClass && Name == C->CommandName;
      const auto Indexed = NameIndex.find(Key);
      // CheckCommand has already indexed some of these names, so a hit that points back to this
      // entry is not a conflict.
      const bool bAccepted = IsValidConsoleName(Name) && (bOwnName || !QD::Ascii::Equals(Name, C->TargetName)) &&
                             (Indexed == NameIndex.end() || Indexed->second == Index) &&
                             ExecNames.find(Key) == ExecNames.end() &&
                             !IsRegistered(IConsoleManager::Get().FindConsoleObject(Name));
      if (!bAccepted) {
        RecordCommandError(C, "Invalid or conflicting public name: " + Name);
        // The command is invalid by now, but its remaining names are still checked so that their
        // errors show up in the same build.
        continue;
      }
      const auto Options = C->AliasOptions.find(Key);
      if (Options != C->AliasOptions.end()) {
        IConsoleObject* Target = IConsoleManager::Get().FindConsoleObject(C->TargetName);
        // The type can be tested only when the target exists; a target that is not registered at
        // this point raises no error here.
        if (Options->second.Value && IsRegistered(Target) && !Target->IsVariableBool())
          RecordCommandError(C, "Fixed boolean alias requires a boolean CVar: " + Name);
        if (Options->second.Route == EQD_ConsoleRoute::HandlerManaged ||
            (Options->second.Value && (C->ExecClass || C->HandlerClass))) {
          RecordCommandError(C, "Invalid invocation options for alias: " + Name);
          continue;
        }
      }
      NameIndex[Key] = Index;
    }
  }
  // Errors in the loop above can strike entries that already hold index positions, so both maps
  // are swept afterwards. erase returns the next iterator, which keeps the loops valid while they
  // remove.
  auto PointsToInvalid = [this](int32 Index) { return !IsValidIndex(Commands, Index) || !Commands[Index] || Commands[Index]->bInvalid; };
  for (auto It = NameIndex.begin(); It != NameIndex.end();) It = PointsToInvalid(It->second) ? NameIndex.erase(It) : std::next(It);
  for (auto It = ExecIndex.begin(); It != ExecIndex.end();) It = PointsToInvalid(It->second) ? ExecIndex.erase(It) : std::next(It);
  DisableOnErrors();
}

// All or nothing: one error withdraws the registered commands, empties both indexes and marks the
// remaining entries invalid. Nothing here empties Errors again, so recovery takes a Release and a
// new Get.
void UQD_ConsoleRegistry::DisableOnErrors() {
  if (Errors.empty()) return;
  UnregisterConsoleCommands();
  NameIndex.clear();
  ExecIndex.clear();
  for (UQD_ConsoleCommandBuilder* C : Commands) {
    if (C) C->bInvalid = true;
  }
}

void UQD_ConsoleRegistry::RegisterConsoleCommands() {
  if (!Errors.empty()) return;
  IConsoleManager& Manager = IConsoleManager::Get();
  for (UQD_ConsoleCommandBuilder* C : Commands) {
    if (!C || C->bInvalid) continue;
    // A described console object that is not registered is passed over without an error. Its
    // aliases can be added by a later call, once the target exists.
    if (C->IsConsoleObjectEntry() && !IsRegistered(Manager.FindConsoleObject(C->TargetName))) continue;
    for (const FString& Name : GetPublicNames(C)) {
      IConsoleObject* Existing = Manager.FindConsoleObject(Name);
      if (IsRegistered(Existing)) {
        // Makes the method repeatable: a name held by this registry's own object is left alone,
        // while one held by another object is an error.
        const auto Mine = RegisteredObjects.find(Name.ToLower());
        if (Mine == RegisteredObjects.end() || Mine->second != Existing)
          RecordCommandError(C, "Console command already registered: " + Name);
        continue;
      }
      // The delegate captures the name by value and holds no pointer to the entry, so it does not
      // depend on an object that Release marks as garbage.
      IConsoleObject* Registered = Manager.RegisterConsoleCommand(
          *Name, *C->HelpText,
          FConsoleCommandWithWorldArgsAndOutputDeviceDelegate(
              [Name](const TArray<FString>& Args, UWorld* World, FOutputDevice&) {
                // Typed at the engine console: acts for this machine's own player, never for
                // a remote player's controller.
                APlayerController* Player = GetFirstLocalPlayerController(World);
                if (!World || !Player) return;
                // Puts the typed line back together, since the console passes the name and
                // arguments separately: "Give" with the arguments "sword" and "2" becomes "Give
                // sword 2".
                TArray<FString> Parts{Name};
                Parts.insert(Parts.end(), Args.begin(), Args.end());
                UQD_ConsoleRegistry::Execute(Player, FString::Join(Parts, " "));
              }),
          ECVF_Cheat);
      if (!Registered) {
        RecordCommandError(C, "Failed to register command: " + Name);
      } else {
        RegisteredObjects[Name.ToLower()] = Registered;
      }
    }
  }
  // A failure part-way also withdraws the commands this call had already registered.
  DisableOnErrors();
}

void UQD_ConsoleRegistry::UnregisterConsoleCommands() {
  // The map is emptied before any object is unregistered, so IsRegisteredObjectName no longer
  // reports these names while the loop runs. The clear that follows gives the moved-from map a
  // definite state.
  TMap<FString, IConsoleObject*> Taken = std::move(RegisteredObjects);
  RegisteredObjects.clear();
  IConsoleManager& Manager = IConsoleManager::Get();
  for (const auto& [Name, Object] : Taken) {
    // The name may have passed to another object since then, so only the very object registered
    // here is removed.
    if (Manager.FindConsoleObject(Name) == Object) Manager.UnregisterConsoleObject(*Name, false);
  }
}

// Ends the executions of one world, or of all worlds when World is null.
void UQD_ConsoleRegistry::InterruptExecutions(UWorld* World) {
  // Iterates over a copy, so the loop stays valid if completing an execution changes
  // ActiveExecutions.
  const TArray<TObjectPtr<UQD_ConsoleExecution>> Executions = ActiveExecutions;
  for (UQD_ConsoleExecution* Execution : Executions) {
    if (!Execution || (World && Execution->GetWorld() != World)) continue;
    if (!Execution->IsCompleted()) {
      // The failure is set before Complete runs, so an interrupted command is already marked as
      // failed when it ends.
      if (Execution->Context) Execution->Context->bFailed = true;
      FQD_ConsoleExecutionScope Scope(Execution->Context);
      UE_LOG(LogTemp, Error, "Command interrupted: world or script session ended.");
    }
    Execution->Complete();
  }
}

// Adds one closing line with the error count. RecordError has already logged the individual
// messages, and with no errors this stays silent.
void UQD_ConsoleRegistry::ReportValidationSummary() const {
  if (Errors.empty()) return;
  UE_LOG(LogTemp, Error,
         "Developer console declarations failed validation (%d errors). Declared commands are disabled. Fix the "
         "declarations and reload scripts; see the log for details.",
         Num(Errors));
}
