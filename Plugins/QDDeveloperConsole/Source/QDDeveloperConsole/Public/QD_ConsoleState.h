#pragma once
// Console states: named values that belong to a command declaration and are shown, over all
// commands, in the console's state summary. A state names how its value is read: a reader
// function of the declaring class that writes into a state context, or, for a console-variable
// state, the variable the command stands for.

#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"
#include "QD_ConsoleTypes.h"

class AActor;
class APlayerController;

enum class EQD_ConsoleStateKind : uint8 { Boolean = 0, Number = 1, Text = 2, CVar = 3, Unavailable = 4 };
QD_DECLARE_ENUM(EQD_ConsoleStateKind)

enum class EQD_ConsoleStateCategory : uint8 {
  Gameplay = 0,
  DebugTools = 1,
  Rendering = 2,
  Scalability = 3,
  Audio = 4,
  Networking = 5,
  Other = 6,
};
QD_DECLARE_ENUM(EQD_ConsoleStateCategory)

enum class EQD_ConsoleStateScope : uint8 { Inherit = 0, Local = 1, Server = 2 };
QD_DECLARE_ENUM(EQD_ConsoleStateScope)

// The description of one state: filled by the builder functions, read by validation and by
// the state display.
class UQD_ConsoleStateBuilder : public UObject {
  QD_CLASS(UQD_ConsoleStateBuilder, UObject)

  UQD_ConsoleStateBuilder* Label(const FString& Value);
  UQD_ConsoleStateBuilder* Default(const FString& Value);
  UQD_ConsoleStateBuilder* Category(EQD_ConsoleStateCategory Value);
  UQD_ConsoleStateBuilder* Local();
  UQD_ConsoleStateBuilder* OnServer();
  UQD_ConsoleStateBuilder* ReadByName(FName Function);
  UQD_ConsoleStateBuilder* StoredArgument();
  UQD_ConsoleStateBuilder* Actors(UClass* Class);

  FName Id;
  FString DisplayLabel;
  TOptional<FString> Baseline;
  EQD_ConsoleStateKind Kind = EQD_ConsoleStateKind::Boolean;
  TOptional<EQD_ConsoleStateCategory> StateCategory;
  bool bStoredArgument = false;
  FName Reader;
  UClass* ReaderClass = nullptr;
  UClass* NativeReaderClass = nullptr;
  EQD_ConsoleStateScope Scope = EQD_ConsoleStateScope::Inherit;
  bool bValid = true;
  UClass* ActorClass = nullptr;  // of AActor
};

// The factories: each makes a new state description in the transient package.
class UQD_ConsoleState : public UObject {
  QD_CLASS(UQD_ConsoleState, UObject)
  static UQD_ConsoleStateBuilder* Boolean(FName Id);
  static UQD_ConsoleStateBuilder* Number(FName Id);
  static UQD_ConsoleStateBuilder* Text(FName Id);
  static UQD_ConsoleStateBuilder* CVar();
};

// What a reader function writes its value into. A new context reads as unavailable with an
// empty text, so a reader that writes nothing leaves the state unavailable.
class UQD_ConsoleStateContext : public UObject {
  QD_CLASS(UQD_ConsoleStateContext, UObject)

  static constexpr int32 MaxValueCharacters = 160;

  void Boolean(bool bValue);
  void Number(double Value);
  void DefaultNumber(double Value);
  void Text(const FString& Value);
  void Unavailable(const FString& Reason);

  // The world of a valid Player, otherwise none.
  UWorld* GetWorld() const override;

  TWeakObjectPtr<APlayerController> Player;
  TWeakObjectPtr<AActor> Actor;
  FString Value;
  TOptional<FString> DefaultValue;
  bool bAvailable = false;
  EQD_ConsoleStateKind Kind = EQD_ConsoleStateKind::Unavailable;
};

// One entry of the state summary (and of the transport's state answer).
struct FQD_ConsoleStateEntry {
  QD_STRUCT(FQD_ConsoleStateEntry)
  FString Id;
  FString Label;
  FString Value;
  FString DefaultValue;
  FString Detail;
  EQD_ConsoleOrigin Origin = EQD_ConsoleOrigin::Unreal;
  bool bServer = false;
  bool bAvailable = true;
};

// One switch per state category; a new set has only Gameplay on.
struct FQD_ConsoleStateCategories {
  QD_STRUCT(FQD_ConsoleStateCategories)
  bool Gameplay = true;
  bool DebugTools = false;
  bool Rendering = false;
  bool Scalability = false;
  bool Audio = false;
  bool Networking = false;
  bool Other = false;

  static FQD_ConsoleStateCategories All();
  bool operator==(const FQD_ConsoleStateCategories&) const = default;
};

// The number text of states: six decimals, trailing zeros of the fraction dropped, one kept.
FString MakeConsoleStateNumberText(double Value);
