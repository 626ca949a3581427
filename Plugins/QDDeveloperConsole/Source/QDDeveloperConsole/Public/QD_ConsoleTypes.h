#pragma once
// Values the developer console passes between its parts: routes and origins, argument kinds,
// value-provider queries and answers, output messages, tokens, and the descriptions of
// resolved commands and their arguments.

#include "Core/CoreMinimal.h"
#include "Object/Class.h"
#include "Object/SoftObjectPath.h"
#include "Object/SubclassOf.h"
#include "Object/WeakObjectPtr.h"

class APlayerController;
class UEnum;
class UFunction;
class UQD_ConsoleArgumentBuilder;
class UQD_ConsoleCommandBuilder;
class UQD_ConsoleValueProvider;

namespace QD_ConsoleStyle {
// The panel's one text size: its pictures' stroke font draws a size-14 line about 10 pixels high.
inline constexpr int32 TextSize = 14;
}  // namespace QD_ConsoleStyle


// Where a command runs.
enum class EQD_ConsoleRoute : uint8 { Inferred = 0, Local = 1, Server = 2, HandlerManaged = 3 };
QD_DECLARE_ENUM(EQD_ConsoleRoute)

// Whose command it is, as a label.
enum class EQD_ConsoleOrigin : uint8 { Unreal = 0, Project = 1 };
QD_DECLARE_ENUM(EQD_ConsoleOrigin)

enum class EQD_ConsoleArgumentKind : uint8 { Inferred = 0, String = 1, Integer = 2, Number = 3, Boolean = 4, Custom = 5 };
QD_DECLARE_ENUM(EQD_ConsoleArgumentKind)

enum class EQD_ConsoleValueStatus : uint8 { Resolved = 0, Unknown = 1, Missing = 2 };
QD_DECLARE_ENUM(EQD_ConsoleValueStatus)

enum class EQD_ConsoleOutputLevel : uint8 {
  Log = 0,
  Display = 1,
  Warning = 2,
  Error = 3,
  Fatal = 4,
  Verbose = 5,
  VeryVerbose = 6,
};
QD_DECLARE_ENUM(EQD_ConsoleOutputLevel)

struct FQD_ConsoleAliasOptions {
  QD_STRUCT(FQD_ConsoleAliasOptions)
  EQD_ConsoleRoute Route = EQD_ConsoleRoute::Inferred;
  // A fixed boolean the alias assigns to its console variable.
  TOptional<bool> Value;
};

struct FQD_ConsoleArgumentRange {
  QD_STRUCT(FQD_ConsoleArgumentRange)
  double Minimum = 0.0;
  double Maximum = 0.0;
};

// One value offered for an argument.
struct FQD_ConsoleOption {
  QD_STRUCT(FQD_ConsoleOption)
  FString Value;
  FString Label;
  FString Detail;
  TSoftObjectPtr<UObject> Icon;
  TSubclassOf<UQD_ConsoleValueProvider> Provider;
  FName Identity;
  FSoftObjectPath AssetPath;
  EQD_ConsoleValueStatus Resolution = EQD_ConsoleValueStatus::Unknown;
  EQD_ConsoleValueStatus Destination = EQD_ConsoleValueStatus::Unknown;
  FString Status;
  EQD_ConsoleOrigin Origin = EQD_ConsoleOrigin::Unreal;
  int32 ContextRevision = 0;
};

// What a value provider is asked about.
struct FQD_ConsoleValueContext {
  QD_STRUCT(FQD_ConsoleValueContext)
  TWeakObjectPtr<APlayerController> Player;
  FString Input;
  UClass* ParameterClass = nullptr;
  bool bRemoteValues = false;
  TOptional<FString> DependencyValue;
};

struct FQD_ConsoleValueResult {
  QD_STRUCT(FQD_ConsoleValueResult)
  bool bValid = false;
  FString Value;
  FString Error;
};

struct FQD_ConsolePreviewRow {
  QD_STRUCT(FQD_ConsolePreviewRow)
  FString Label;
  FString Detail;
  TSoftObjectPtr<UObject> Icon;
  int32 Depth = 0;
};

// One piece of captured command output.
struct FQD_ConsoleOutputMessage {
  QD_STRUCT(FQD_ConsoleOutputMessage)
  FString Text;
  EQD_ConsoleOutputLevel Level = EQD_ConsoleOutputLevel::Log;
  FString Category;
};

// One token of a command line.
struct FQD_ConsoleToken {
  FString Text;   // quotes removed, escapes applied
  int32 Start = 0;  // index of the first character (a quote counts)
  int32 End = 0;    // one past the last character
  bool bClosed = true;  // ended outside quotes
};

// One argument of a resolved command.
struct FQD_ConsoleArgumentInfo {
  FString Name;
  FString Type;
  TOptional<FString> Default;
  bool bOptionalOmitted = false;
  bool bNumeric = false;
  bool bRestOfLine = false;
  bool bServerFlag = false;
  TArray<FQD_ConsoleOption> Options;
  TWeakObjectPtr<UQD_ConsoleArgumentBuilder> Declaration;
  UEnum* Enum = nullptr;  // reflection types live for the whole process
  UClass* MetaClass = nullptr;
};

// A typed command name resolved to what it stands for.
struct FQD_ConsoleCommandInfo {
  FString Name;
  FString ExecName;
  TArray<FString> Aliases;
  FString Owner;
  EQD_ConsoleOrigin Origin = EQD_ConsoleOrigin::Unreal;
  FString Help;
  TArray<FQD_ConsoleArgumentInfo> Arguments;
  UFunction* Function = nullptr;
  bool bServer = false;
  bool bReflected = false;
  bool bConsoleVariable = false;
  bool bShadowed = false;
  bool bPassThrough = false;
  TWeakObjectPtr<UQD_ConsoleCommandBuilder> Declaration;
};
