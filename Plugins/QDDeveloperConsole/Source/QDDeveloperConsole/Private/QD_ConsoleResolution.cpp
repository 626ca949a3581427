// Resolution of typed command names into command descriptions.

#include <algorithm>
#include <mutex>

#include "Core/Console.h"
#include "Framework/CheatManager.h"
#include "Framework/GameModeBase.h"
#include "Framework/GameStateBase.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "QD_ConsoleArgumentBuilder.h"
#include "QD_ConsoleCommandBuilder.h"
#include "QD_ConsoleRegistry.h"
#include "QD_ConsoleSchema.h"
#include "World/World.h"

namespace {
// Held just for the lookup, the store and the clear, and released while a description is being
// built. DescribeFunction can re-enter itself through ApplyDeclaration, and std::mutex is not
// recursive, so holding it across the build would deadlock.
std::mutex GCacheLock;
// Finished descriptions, with the declaration's overrides already merged in. An entry therefore
// reflects the registry as it was when the entry was built.
TMap<const UFunction*, FQD_ConsoleCommandInfo> GFunctionCache;

// An actor can still be valid while its destruction is under way, so actors need the second test;
// other objects pass on IsValid alone.
bool IsUsable(const UObject* Object) {
  if (!IsValid(Object)) return false;
  const auto* Actor = Cast<AActor>(Object);
  return !Actor || !Actor->IsActorBeingDestroyed();
}

// Either flag is enough. Null gives false, which ApplyDeclaration relies on when a declared
// function cannot be found.
bool CarriesServerFlag(const UFunction* Function) {
  return Function && Function->HasAnyFunctionFlags(FUNC_NetServer | FUNC_BlueprintAuthorityOnly);
}

// The declared C++ type of a parameter ("int32", "float", "FString", an enum's name ...).
FString DeclaredTypeName(const FProperty* P) {
  if (const auto* Enum = CastField<FEnumProperty>(P)) return Enum->GetEnum() ? Enum->GetEnum()->GetName() : "uint8";
  if (const auto* Byte = CastField<FByteProperty>(P)) return Byte->Enum ? Byte->Enum->GetName() : "uint8";
  if (P->IsA<FInt8Property>()) return "int8";
  if (P->IsA<FInt16Property>()) return "int16";
  if (P->IsA<FIntProperty>()) return "int32";
  if (P->IsA<FInt64Property>()) return "int64";
  if (P->IsA<FUInt16Property>()) return "uint16";
  if (P->IsA<FUInt32Property>()) return "uint32";
  if (P->IsA<FUInt64Property>()) return "uint64";
  if (P->IsA<FFloatProperty>()) return "float";
  if (P->IsA<FDoubleProperty>()) return "double";
  if (P->IsA<FBoolProperty>()) return "bool";
  if (P->IsA<FStrProperty>()) return "FString";
  if (P->IsA<FNameProperty>()) return "FName";
  if (P->IsA<FTextProperty>()) return "FText";
  // FClassProperty derives from FObjectPropertyBase, so this test has to come before the general
  // object branch, or class parameters would be typed by their property class instead.
  if (P->IsA<FClassProperty>()) return "UClass*";
  if (const auto* Object = CastField<FObjectPropertyBase>(P)) {
    // The prefix restores the C++ spelling: a class object named "Pawn" with prefix "A" is shown
    // as "APawn*".
    return Object->PropertyClass ? Object->PropertyClass->GetPrefixCPP() + Object->PropertyClass->GetName() + "*"
                                 : "UObject*";
  }
  return P->GetCPPType();
}

// Adds just the spellings that are not there yet, so it can run twice on one argument, as happens
// when DescribeParameter and then ApplyDeclaration both see a boolean. An argument that already
// offers "true" gains "false", "0" and "1" after it.
void AddBooleanOptions(FQD_ConsoleArgumentInfo& Argument) {
  for (const char* Text : {"false", "true", "0", "1"}) {
    bool bPresent = false;
    for (const FQD_ConsoleOption& Option : Argument.Options) bPresent |= QD::Ascii::Equals(Option.Value, Text);
    if (bPresent) continue;
    FQD_ConsoleOption Option;
    Option.Value = Option.Label = Text;
    Argument.Options.push_back(Option);
  }
}

// With a function the lookup goes by that function alone, and the name is not tried as a second
// chance. The name counts just for descriptions without a function, such as console objects.
UQD_ConsoleCommandBuilder* FindDeclaration(const FQD_ConsoleCommandInfo& Info, const UFunction* Function) {
  UQD_ConsoleRegistry* Registry = UQD_ConsoleRegistry::GetIfExists();
  if (!Registry) return nullptr;
  return Function ? Registry->FindByExecFunction(Function) : Registry->FindByName(Info.Name);
}

// Skips the return value and anything that is not a parameter. Null is a normal result here:
// DescribeParameter turns it into an empty argument that ApplyDeclaration goes on to fill.
const FProperty* FindParameter(const UFunction* Function, const FString& Name) {
  if (!Function) return nullptr;
  for (const FProperty* P : Function->GetOwnProperties()) {
    if (P->HasAnyPropertyFlags(CPF_Parm) && !P->HasAnyPropertyFlags(CPF_ReturnParm) &&
        QD::Ascii::Equals(P->GetName(), Name))
      return P;
  }
  return nullptr;
}

// The hidden entry that counts an enum's enumerators ("EMyEnum_MAX", "MOVE_MAX"), which is
// declared last when an enum has one.
bool IsEnumCountEntry(const UEnum* Enum, const UEnum::FEntry& Entry) {
  const TArray<UEnum::FEntry>& Entries = Enum->GetEntries();
  // The entry is recognised by its address, so the caller must pass an element of the enum's own
  // list and not a copy. An enumerator called "MAX" anywhere but last stays visible.
  if (Entries.empty() || &Entry != &Entries.back()) return false;
  const FString Short = Enum->GetNameStringByValue(Entry.Value);
  return QD::Ascii::Equals(Short, "MAX") || Short.ToLower().EndsWith("_max");
}
}  // namespace

// Cached descriptions carry declaration data, so a change to the registry shows up for an already
// described function only after this has run.
void ClearFunctionDescriptionCache() {
  std::lock_guard<std::mutex> Guard(GCacheLock);
  GFunctionCache.clear();
}

const TSet<FString>& GetProjectModuleNames() {
  // Built on first use; C++ makes the initialisation of a local static thread-safe. Names are
  // stored in lower case, so a lookup must lower its key too: a list "Shop,Tools" becomes "shop"
  // and "tools".
  static const TSet<FString> Names = [] {
    TSet<FString> Result;
    const FString List = QD_CONSOLE_PROJECT_MODULES;
    TArray<FString> Modules;
    List.ParseIntoArray(Modules, ",");
    for (const FString& Module : Modules) Result.insert(Module.ToLower());
    return Result;
  }();
  return Names;
}

// An exact match is tried first, and the looser prefix match applies just to names ending in
// "tests". With a project module "Shop", "ShopKindTests" is accepted while "ShopEditor" is not.
bool IsProjectModuleName(const FString& Module) {
  const FString Lower = Module.ToLower();
  const TSet<FString>& Names = GetProjectModuleNames();
  if (Names.count(Lower)) return true;
  // Test programs of a project module ("<Module>Tests", "<Module>KindTests") are the project's too.
  if (!Lower.EndsWith("tests")) return false;
  for (const FString& Name : Names) {
    if (Lower.StartsWith(Name)) return true;
  }
  return false;
}

// Goes from the cheapest evidence to the weakest: a Blueprint class, then a package under
// "/Game/", then the module name. A null class counts as not belonging to the project.
bool IsProjectClass(const UClass* Class) {
  if (!Class) return false;
  if (Class->HasAnyClassFlags(CLASS_CompiledFromBlueprint)) return true;
  const UObject* Outermost = Class->GetOutermost();
  const FString Package = Outermost ? Outermost->GetName() : FString();
  if (Package.ToLower().StartsWith("/game/")) return true;
  // Takes the part after the last slash: in "/Script/Shop" the slash is at 7, so Mid(8) gives
  // "Shop". A package name without a slash is used whole.
  const int32 Slash = Package.Find("/", ESearchCase::CaseSensitive, ESearchDir::FromEnd);
  const FString ShortName = Slash == INDEX_NONE ? Package : Package.Mid(Slash + 1);
  // A native class is judged by its recorded module when it has one; the package's short name
  // stands in for the rest.
  return IsProjectModuleName(Class->IsNative() && !Class->GetModuleName().IsNone() ? Class->GetModuleName().ToString()
                                                                                 : ShortName);
}

// Builds everything reflection can tell about one argument. A null parameter gives an argument
// with no name or type, which lets ApplyDeclaration describe an argument that has no matching
// handler parameter.
FQD_ConsoleArgumentInfo DescribeParameter(const FProperty* Parameter) {
  FQD_ConsoleArgumentInfo Argument;
  if (!Parameter) return Argument;
  Argument.Name = Parameter->GetFName().IsNone() ? FString("None") : Parameter->GetName();
  Argument.Type = DeclaredTypeName(Parameter);
  if (const auto* Class = CastField<FClassProperty>(Parameter)) Argument.MetaClass = Class->MetaClass;
  if (const auto* Enum = CastField<FEnumProperty>(Parameter)) Argument.Enum = Enum->GetEnum();
  if (const auto* Byte = CastField<FByteProperty>(Parameter)) Argument.Enum = Byte->Enum;
  // A byte property is numeric by class even when it carries an enum, so this has to follow the
  // two enum lookups: such a parameter is offered as a choice of names, not as a number.
  if (!Argument.Enum && Parameter->IsA<FNumericProperty>()) Argument.bNumeric = true;
  if (Argument.Enum) {
    for (const UEnum::FEntry& Entry : Argument.Enum->GetEntries()) {
      if (IsEnumCountEntry(Argument.Enum, Entry)) continue;
      FQD_ConsoleOption Option;
      // The value is what goes into the command line and the label is what is shown; they differ
      // only where the enumerator has an authored name.
      Option.Value = Argument.Enum->GetNameStringByValue(Entry.Value);
      Option.Label = Entry.AuthoredName.IsEmpty() ? Option.Value : Entry.AuthoredName;
      Argument.Options.push_back(Option);
    }
  }
  if (Parameter->IsA<FBoolProperty>()) AddBooleanOptions(Argument);
  return Argument;
}

// Returns a copy, so callers such as ResolveCommand may adjust it for one player or alias without
// touching the cache. Two threads may both miss and both build; the later store then replaces the
// earlier one.
FQD_ConsoleCommandInfo DescribeFunction(UFunction* Function) {
  if (!Function) return {};
  {
    std::lock_guard<std::mutex> Guard(GCacheLock);
    auto It = GFunctionCache.find(Function);
    if (It != GFunctionCache.end()) return It->second;
  }
  FQD_ConsoleCommandInfo Info;
  Info.Name = Info.ExecName = Function->GetName();
  UClass* Owner = Function->GetOuterUClass();
  Info.Owner = Owner ? Owner->GetName() : FString();
  Info.Function = Function;
  Info.Origin = IsProjectClass(Owner) ? EQD_ConsoleOrigin::Project : EQD_ConsoleOrigin::Unreal;
  Info.bReflected = true;
  Info.bServer = CarriesServerFlag(Function);
  for (const FProperty* P : Function->GetOwnProperties()) {
    // Parameters come first in a function's property list, so the first property without CPF_Parm
    // is a local and ends the signature.
    if (!P->HasAnyPropertyFlags(CPF_Parm)) break;
    if (P->HasAnyPropertyFlags(CPF_ReturnParm)) continue;
    Info.Arguments.push_back(DescribeParameter(P));
  }
  // Must run before the rest-of-line step below, since it can replace or extend the argument list
  // and so change which argument is last.
  ApplyDeclaration(Info);
  if (!Info.Arguments.empty()) {
    // Just the last argument can swallow the remaining text, and just when it is a string. For a
    // command taking an int32 and an FString, "say 3 hello big world" gives the second argument
    // "hello big world".
    Info.Arguments.back().bRestOfLine = QD::Ascii::Equals(Info.Arguments.back().Type, "FString");
  }
  std::lock_guard<std::mutex> Guard(GCacheLock);
  GFunctionCache[Function] = Info;
  return Info;
}

// A null object or a console command yields a bare argument named "Value" with no type.
FQD_ConsoleArgumentInfo DescribeConsoleVariableValue(IConsoleObject* Object) {
  FQD_ConsoleArgumentInfo Argument;
  Argument.Name = "Value";
  IConsoleVariable* Variable = Object ? Object->AsVariable() : nullptr;
  if (!Variable) return Argument;
  // This is the variable's current value, for display. AssignInto does not read it: it looks at
  // the declaration's own default, so naming a variable without a value remains a query.
  Argument.Default = Variable->GetString();
  Argument.bNumeric = Variable->IsVariableInt() || Variable->IsVariableFloat();
  Argument.Type = Variable->IsVariableBool()    ? "bool"
                  : Variable->IsVariableInt()   ? "int32"
                  : Variable->IsVariableFloat() ? "float"
                                                : "FString";
  if (Variable->IsVariableBool()) AddBooleanOptions(Argument);
  return Argument;
}

// A variable gets one described argument. A console command's parameters are unknown here, so it
// is marked to have its text forwarded as typed, unless a declaration that names its arguments
// changes that.
FQD_ConsoleCommandInfo DescribeConsoleObject(const FString& Name, IConsoleObject* Object) {
  FQD_ConsoleCommandInfo Info;
  Info.Name = Info.ExecName = Name;
  Info.Owner = "Console manager";
  Info.Origin = EQD_ConsoleOrigin::Unreal;
  if (Object) {
    Info.Help = Object->GetHelp();
    if (Object->AsVariable()) {
      Info.bConsoleVariable = true;
      Info.Arguments.push_back(DescribeConsoleVariableValue(Object));
    } else if (Object->AsCommand()) {
      Info.bPassThrough = true;
    }
  }
  ApplyDeclaration(Info);
  return Info;
}

// Lays the declaration over what reflection or the console manager supplied; without a declaration
// the description stays as it was. The order matters: borrowed arguments replace the list first,
// and the named argument declarations are then merged onto the result.
void ApplyDeclaration(FQD_ConsoleCommandInfo& Info) {
  UQD_ConsoleCommandBuilder* U = FindDeclaration(Info, Info.Function);
  if (!U) return;
  Info.Declaration = U;
  // Name is the command as presented, ExecName the target that is looked up and run; an alias
  // makes them differ.
  Info.Name = U->CommandName;
  Info.ExecName = U->TargetName;
  Info.Aliases = U->Aliases;
  if (U->SuggestionClass) {
    if (UFunction* Suggestion = U->SuggestionClass->FindFunctionByName(U->SuggestionFunction)) {
      // Borrows the whole argument list of another function, which may re-enter DescribeFunction.
      // Its help text fills a gap but does not replace help that is already there.
      const FQD_ConsoleCommandInfo Described = DescribeFunction(Suggestion);
      Info.Arguments = Described.Arguments;
      if (Info.Help.IsEmpty()) Info.Help = Described.Help;
    }
  }
  // The explicit origin wins, then the exec class, then the handler class. With none of them, the
  // origin already in the description stands.
  if (U->CommandOrigin) Info.Origin = *U->CommandOrigin;
  else if (U->ExecClass) Info.Origin = IsProjectClass(U->ExecClass) ? EQD_ConsoleOrigin::Project : EQD_ConsoleOrigin::Unreal;
  else if (U->HandlerClass)
    Info.Origin = IsProjectClass(U->HandlerClass) ? EQD_ConsoleOrigin::Project : EQD_ConsoleOrigin::Unreal;
  if (!U->HelpText.IsEmpty()) Info.Help = U->HelpText;
  // An explicit route overrides the function's flags in both directions. An inferred one is
  // recomputed from them, and ends as local when there is no function to ask.
  if (U->Route != EQD_ConsoleRoute::Inferred) {
    Info.bServer = U->Route == EQD_ConsoleRoute::Server;
  } else {
    const UFunction* Function = Info.Function;
    if (!Function && U->ExecClass) Function = U->ExecClass->FindFunctionByName(U->ExecFunction);
    Info.bServer = CarriesServerFlag(Function);
  }
  // Text is forwarded unchecked when the declaration only serves completion or when nothing
  // describes the arguments. A declared console command with two argument names is therefore
  // parsed and validated, whereas the same command without names passes through.
  Info.bPassThrough = U->bCompletionOnly || !(Info.bConsoleVariable || Info.bReflected || U->HandlerClass ||
                                              !U->ArgumentNames.empty());
  const UFunction* Handler = U->HandlerClass ? U->HandlerClass->FindFunctionByName(U->HandlerFunction) : nullptr;
  // The two lists are parallel, and the loop stops at the shorter: with three names and two
  // builders, the third name is ignored.
  for (int32 Index = 0; Index < Num(U->ArgumentNames) && Index < Num(U->Arguments); ++Index) {
    const FString Name = U->ArgumentNames[Index].ToString();
    UQD_ConsoleArgumentBuilder* S = U->Arguments[Index];
    FQD_ConsoleArgumentInfo* Argument = nullptr;
    for (FQD_ConsoleArgumentInfo& Existing : Info.Arguments) {
      if (QD::Ascii::Equals(Existing.Name, Name)) Argument = &Existing;
    }
    if (!Argument) {
      // The pointer is taken after the push because growing the array can move its elements; for
      // the same reason it is looked up afresh for each name.
      Info.Arguments.push_back(DescribeParameter(FindParameter(Handler, Name)));
      Argument = &Info.Arguments.back();
    }
    Argument->Name = Name;
    Argument->Declaration = S;
    if (!S) continue;
    if (S->DefaultValue) Argument->Default = S->DefaultValue;
    // Drops a default, even one assigned just above, so that ParseInto stops at the missing
    // argument instead of filling it in.
    if (S->bOptionalOmitted) {
      Argument->Default.reset();
      Argument->bOptionalOmitted = true;
    }
    // Inferred and Custom leave the reflected facts alone. For the other kinds the declared type
    // name fills only an empty one, so an Integer argument reflected as "int32" keeps that type.
    if (S->Kind != EQD_ConsoleArgumentKind::Inferred && S->Kind != EQD_ConsoleArgumentKind::Custom) {
      Argument->bNumeric = S->Kind == EQD_ConsoleArgumentKind::Integer || S->Kind == EQD_ConsoleArgumentKind::Number;
      if (Argument->Type.IsEmpty()) {
        Argument->Type = S->Kind == EQD_ConsoleArgumentKind::Integer  ? "int"
                         : S->Kind == EQD_ConsoleArgumentKind::Number ? "double"
                         : S->Kind == EQD_ConsoleArgumentKind::Boolean ? "bool"
                                                                       : "FString";
      }
    }
    // Declared values go in before the boolean spellings, so AddBooleanOptions can see them and
    // leave out the ones already offered.
    Argument->Options.insert(Argument->Options.end(), S->Values.begin(), S->Values.end());
    if (S->Kind == EQD_ConsoleArgumentKind::Boolean) AddBooleanOptions(*Argument);
  }
}

// Applied last, because it depends on the spelling that was typed and not on the command: two
// aliases of one target can differ in route. A spelling with a fixed value takes no arguments, so
// the list is emptied.
void ApplyAliasOptions(const UQD_ConsoleCommandBuilder* Declaration, const FString& TypedName,
                       FQD_ConsoleCommandInfo& Info) {
  if (!Declaration) return;
  const auto It = Declaration->AliasOptions.find(TypedName.ToLower());
  if (It == Declaration->AliasOptions.end()) return;
  if (It->second.Route != EQD_ConsoleRoute::Inferred) Info.bServer = It->second.Route == EQD_ConsoleRoute::Server;
  if (It->second.Value) Info.Arguments.clear();
}

namespace {
// An object the engine keeps in a reflected member ("PlayerInput", "MyHUD", ...); none when
// the object's class has no such member.
UObject* ReadObjectMember(const UObject* Object, const char* Member) {
  // Reads the member by name through reflection. A null object, a missing member and a member that
  // is not an object reference all give null, so callers need just one check.
  if (!Object) return nullptr;
  const auto* Property = CastField<FObjectPropertyBase>(Object->GetClass()->FindPropertyByName(FName(Member)));
  return Property ? Property->GetObjectPropertyValue(Property->ContainerPtrToValuePtr<void>(Object)) : nullptr;
}

// A debug camera controller is the one that names the controller it stands in for.
bool IsDebugCameraController(const APlayerController* Controller) {
  return Controller && Controller->GetClass()->FindPropertyByName(FName("OriginalControllerRef"));
}

// Gives null when the original controller is gone or being destroyed, so a debug camera may have
// no original to act for.
APlayerController* GetOriginalController(const APlayerController* DebugCamera) {
  auto* Original = Cast<APlayerController>(ReadObjectMember(DebugCamera, "OriginalControllerRef"));
  return IsUsable(Original) ? Original : nullptr;
}

// Player must not be null. Entries may be null, and those who walk the list skip them with
// IsUsable. The order is the priority: the first object with a matching exec function serves the
// command, so cheat manager extensions come before the cheat manager itself.
void AddOwnReceivers(APlayerController* Player, TArray<UObject*>& Receivers) {
  UWorld* World = Player->GetWorld();
  Receivers.push_back(ReadObjectMember(Player, "PlayerInput"));
  Receivers.push_back(Player);
  APawn* Pawn = Player->GetPawn();
  Receivers.push_back(Pawn ? static_cast<UObject*>(Pawn) : ReadObjectMember(Player, "SpectatorPawn"));
  Receivers.push_back(ReadObjectMember(Player, "MyHUD"));
  // The game mode exists only on the authority, so on a client this entry is null.
  Receivers.push_back(World ? World->AuthorityGameMode.Get() : nullptr);
  if (UCheatManager* CheatManager = Player->CheatManager.Get()) {
    for (const auto& Extension : CheatManager->GetCheatManagerExtensions()) Receivers.push_back(Extension.Get());
    Receivers.push_back(CheatManager);
  }
  Receivers.push_back(World ? World->GameState.Get() : nullptr);
  Receivers.push_back(ReadObjectMember(Player, "PlayerCameraManager"));
}
}  // namespace

TArray<UObject*> GetReceivers(APlayerController* Player) {
  TArray<UObject*> Receivers;
  if (!Player) return Receivers;
  AddOwnReceivers(Player, Receivers);
  // The debug camera serves its own commands first, then its original controller's.
  if (IsDebugCameraController(Player)) {
    APlayerController* Original = GetOriginalController(Player);
    // Follows one level only: an original that is itself a debug camera is not expanded, so two
    // cameras naming each other cannot loop.
    if (Original && !IsDebugCameraController(Original)) AddOwnReceivers(Original, Receivers);
  }
  return Receivers;
}

// Answers two separate questions. The flag comes from the cheat manager or its first extension
// that knows the name, while the function comes from the receiver order, so the flag can be set
// although another object serves the command or none does.
UFunction* FindExecFunction(APlayerController* Player, const FString& Name, bool& bOutAuthorityOnly) {
  bOutAuthorityOnly = false;
  const FName FunctionName(Name);
  if (Player && IsValid(Player->CheatManager.Get())) {
    UCheatManager* CheatManager = Player->CheatManager.Get();
    const UFunction* Flagged = CheatManager->FindFunction(FunctionName);
    for (const auto& Extension : CheatManager->GetCheatManagerExtensions()) {
      if (Flagged) break;
      if (Extension) Flagged = Extension->FindFunction(FunctionName);
    }
    bOutAuthorityOnly = Flagged && Flagged->HasAnyFunctionFlags(FUNC_BlueprintAuthorityOnly);
  }
  for (UObject* Receiver : GetReceivers(Player)) {
    if (!IsUsable(Receiver)) continue;
    UFunction* Function = Receiver->FindFunction(FunctionName);
    // A function of the right name without FUNC_Exec does not end the search; a later receiver may
    // still have a callable one.
    if (Function && Function->HasAnyFunctionFlags(FUNC_Exec)) return Function;
  }
  return nullptr;
}

// Walks the same order as FindExecFunction but accepts just instances of Class, or of the
// function's own class when none is given. The function is looked up again by name on the
// receiver, so an override in a subclass counts.
UObject* FindReceiver(APlayerController* Player, UFunction* Function, UClass* Class) {
  if (!Function) return nullptr;
  UClass* Wanted = Class ? Class : Function->GetOuterUClass();
  for (UObject* Receiver : GetReceivers(Player)) {
    if (!IsUsable(Receiver) || (Wanted && !Receiver->IsA(Wanted))) continue;
    UFunction* Found = Receiver->FindFunction(Function->GetFName());
    if (Found && Found->HasAnyFunctionFlags(FUNC_Exec)) return Receiver;
  }
  return nullptr;
}

// Maps a debug camera to the controller it stands in for, and returns a usable ordinary controller
// unchanged. The result is the one that carries the transport component.
APlayerController* GetCommandController(APlayerController* Controller) {
  if (IsDebugCameraController(Controller)) return GetOriginalController(Controller);
  return IsUsable(Controller) ? Controller : nullptr;
}

APlayerController* GetActiveController(APlayerController* Player) {
  if (!IsUsable(Player)) return nullptr;
  // While the player flies the cheat manager's debug camera, local commands run on the camera.
  UCheatManager* CheatManager = Player->CheatManager.Get();
  auto* DebugCamera = Cast<APlayerController>(ReadObjectMember(CheatManager, "DebugCameraControllerRef"));
  // The camera takes over only while it is usable, stands in for exactly this player and is the
  // first local controller of its world. A camera that is merely still referenced after use fails
  // the last test, and the player is returned.
  if (IsUsable(DebugCamera) && IsDebugCameraController(DebugCamera) && GetOriginalController(DebugCamera) == Player &&
      GetFirstLocalPlayerController(DebugCamera->GetWorld()) == DebugCamera)
    return DebugCamera;
  return Player;
}

// Tries the sources in a fixed order: a declaration with an exec class, a console object, an exec
// function on the player's receivers, and finally the bare name. A name found in two places is
// therefore served by the earlier one.
FQD_ConsoleCommandInfo ResolveCommand(APlayerController* Player, const FString& TypedName) {
  UQD_ConsoleRegistry* Registry = UQD_ConsoleRegistry::GetIfExists();
  UQD_ConsoleCommandBuilder* U = Registry ? Registry->FindByName(TypedName) : nullptr;
  FString Name = TypedName;
  if (U) {
    if (U->ExecClass) {
      FQD_ConsoleCommandInfo Info;
      if (UFunction* Function = U->ExecClass->FindFunctionByName(U->ExecFunction)) {
        Info = DescribeFunction(Function);
      } else {
        Info.Name = Info.ExecName = U->TargetName;
      }
      ApplyAliasOptions(U, TypedName, Info);
      return Info;
    }
    // From here on an alias is looked up under its target's name, while TypedName is kept for the
    // alias options.
    Name = U->TargetName;
  }
  IConsoleObject* Object = IConsoleManager::Get().FindConsoleObject(Name);
  // Names the registry reports as its own registered objects are skipped, so they are described
  // through their function or declaration below and not as plain console objects.
  if (Object && !Object->TestFlags(ECVF_Unregistered) && !(Registry && Registry->IsRegisteredObjectName(Name))) {
    FQD_ConsoleCommandInfo Info = DescribeConsoleObject(Name, Object);
    ApplyAliasOptions(U, TypedName, Info);
    return Info;
  }
  bool bAuthorityOnly = false;
  if (UFunction* Function = FindExecFunction(Player, Name, bAuthorityOnly)) {
    FQD_ConsoleCommandInfo Info = DescribeFunction(Function);
    const UQD_ConsoleCommandBuilder* Declaration = Info.Declaration.Get();
    // Can only add the server route, and leaves an explicitly declared route alone. It changes
    // this copy and not the cached description, because the flag depends on the player's cheat
    // manager.
    if (!Declaration || Declaration->Route == EQD_ConsoleRoute::Inferred) Info.bServer |= bAuthorityOnly;
    ApplyAliasOptions(U, TypedName, Info);
    return Info;
  }
  FQD_ConsoleCommandInfo Info;
  // An unknown name still gives a description. With neither a declaration nor a function in it,
  // ParseInto forwards the line as typed.
  Info.Name = Info.ExecName = Name;
  ApplyDeclaration(Info);
  ApplyAliasOptions(U, TypedName, Info);
  return Info;
}

// Each part starts with a space, so the text can follow the command name directly. Required
// arguments stand in angle brackets and those that may be left out in square ones, with the
// default after "=" if there is one.
FString MakeUsageText(const FQD_ConsoleCommandInfo& Info) {
  FString Usage;
  const UQD_ConsoleCommandBuilder* Declaration = Info.Declaration.Get();
  if (Declaration && Declaration->bAbilitySystemAlias) Usage += " [-server]";
  for (const FQD_ConsoleArgumentInfo& Argument : Info.Arguments) {
    if (Argument.bServerFlag) continue;
    if (Argument.Default || Argument.bOptionalOmitted) {
      Usage += " [" + Argument.Name + (Argument.Default ? "=" + QuoteArgument(*Argument.Default) : FString()) + "]";
    } else {
      Usage += " <" + Argument.Name + ">";
    }
  }
  return Usage;
}

// Works on a copy and leaves commands alone that are not ability system aliases. If the flag was
// typed, it becomes an argument at its own place, which keeps the following arguments in step with
// their tokens.
FQD_ConsoleCommandInfo AddServerFlagArgument(const FQD_ConsoleCommandInfo& Info, const TArray<FQD_ConsoleToken>& Tokens) {
  FQD_ConsoleCommandInfo Result = Info;
  const UQD_ConsoleCommandBuilder* Declaration = Info.Declaration.Get();
  if (!Declaration || !Declaration->bAbilitySystemAlias) return Result;
  FQD_ConsoleOption Flag;
  Flag.Value = Flag.Label = "-server";
  Flag.Detail = "Forward to server";
  for (int32 Index = 1; Index < Num(Tokens); ++Index) {
    if (!QD::Ascii::Equals(Tokens[Index].Text, "-server")) continue;
    FQD_ConsoleArgumentInfo Argument;
    Argument.Name = "-server";
    Argument.bServerFlag = true;
    Argument.Options.push_back(Flag);
    // Token 0 is the command, so token 1 is argument 0. A flag at token 4 of a command with two
    // arguments gives min(3, 2) = 2 and is added at the end.
    const int32 Position = std::min(Index - 1, Num(Result.Arguments));
    Result.Arguments.insert(Result.Arguments.begin() + Position, Argument);
    return Result;
  }
  // While the flag has not been typed, it is offered as one more choice for the first argument.
  if (!Result.Arguments.empty()) Result.Arguments.front().Options.push_back(Flag);
  return Result;
}
