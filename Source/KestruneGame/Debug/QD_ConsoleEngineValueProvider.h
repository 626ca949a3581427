#pragma once
// A console value provider for engine things: classes, the world's actors and their classes,
// the pawn's abilities and effects, maps, streaming levels, input keys and axes, and the game
// config's cheat scripts. A subclass picks the kind with Source and sets a TypeId. Class and
// actor lists are built a budget at a time over several calls, like the actor-class provider.

#include "Object/WeakObjectPtr.h"
#include "QD_ConsoleValueProvider.h"

class UWorld;

enum class EQD_ConsoleEngineValueSource : uint8 {
  Classes = 0,
  ActorNames = 1,
  ActorClasses = 2,
  AbilityActivation = 3,
  ActiveAbilities = 4,
  ActiveEffects = 5,
  Maps = 6,
  StreamingLevels = 7,
  Keys = 8,
  AxisKeys = 9,
  Axes = 10,
  CheatScripts = 11,
};
QD_DECLARE_ENUM(EQD_ConsoleEngineValueSource)

class UQD_ConsoleEngineValueProvider : public UQD_ConsoleValueProvider {
  QD_CLASS(UQD_ConsoleEngineValueProvider, UQD_ConsoleValueProvider)
  UQD_ConsoleEngineValueProvider();

  static constexpr int32 StepBudget = 1024;
  static constexpr double SecondsBudget = 0.001;

  TArray<FQD_ConsoleOption> Complete(const FQD_ConsoleValueContext& Query) const override;
  bool IsRefreshPending(const FQD_ConsoleValueContext& Query) const override;

  EQD_ConsoleEngineValueSource Source = EQD_ConsoleEngineValueSource::Classes;
  UClass* ClassConstraint = nullptr;
  bool bConcreteClassesOnly = false;
  bool bClassNameOnly = false;

 private:
  // Options gathered in one call (or one scan), each value once whatever its letter case.
  struct FCollector {
    TArray<FQD_ConsoleOption> Options;
    TSet<FString> Seen;
    void Add(const FString& Value, const FString& Detail);
  };
  struct FScan {
    int32 LevelIndex = 0;
    int32 Position = 0;
    bool bScanning = false;
    TOptional<double> NextRefresh;
    TArray<TWeakObjectPtr<UClass>> ClassList;
    TWeakObjectPtr<UClass> Constraint;
    FCollector Pending;
    TOptional<TArray<FQD_ConsoleOption>> Result;
  };
  void AddClass(FCollector& Out, const UClass* Class, const UClass* Constraint) const;
  // Runs the class or actor scan of the world a budget further; returns the options to offer.
  void Scan(UWorld* World, UClass* Constraint, FCollector& Out) const;

  mutable TMap<TWeakObjectPtr<UWorld>, FScan> Scans;
};
