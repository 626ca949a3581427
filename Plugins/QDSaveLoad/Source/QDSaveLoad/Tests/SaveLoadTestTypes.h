#pragma once
// Reflected types and the fixture the save module's tests share: an engine with its save
// subsystem, a game world for context, and a temporary saved folder per test.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include <unistd.h>

#include "Core/Config.h"
#include "Core/Console.h"
#include "Core/FileManager.h"
#include "Core/Paths.h"
#include "Core/Threading.h"
#include "Object/InstancedStruct.h"
#include "Object/SoftObjectPath.h"
#include "Object/SubclassOf.h"
#include "Object/UObjectGlobals.h"
#include "QD_WorldSaveLoadObject.h"
#include "QD_SaveLoadObject.h"
#include "QD_SaveSettings.h"
#include "QD_SaveSubsystem.h"
#include "World/Engine.h"
#include "World/World.h"

enum class ETestSaveMood : uint8 { Calm = 0, Angry = 3, Sleepy = 7 };
QD_DECLARE_ENUM(ETestSaveMood)

struct FTestSaveInner {
  QD_STRUCT(FTestSaveInner)
  int32 Count = 0;       // SaveGame
  FString Label;         // not saved
  float Ratio = 0.f;     // SaveGame
  bool operator==(const FTestSaveInner&) const = default;
};

struct FTestSaveDerived : FTestSaveInner {
  QD_STRUCT_DERIVED(FTestSaveDerived, FTestSaveInner)
  int32 Extra = 0;  // SaveGame
};

// A struct whose saved layout the tests rewrite by hand, standing in for an older version.
struct FTestEvolving {
  QD_STRUCT(FTestEvolving)
  int32 A = 1;
  int32 B = 2;
  float C = 3.f;
  int32 Added = 99;
};

// A plain object whose properties cover every kind the converters know.
class UTestSaveKinds : public UObject {
  QD_CLASS(UTestSaveKinds, UObject)
  bool bFlag = false;
  int8 I8 = 0;
  int32 I32 = 0;
  int64 I64 = 0;
  uint8 U8 = 0;
  uint64 U64 = 0;
  float F = 0.f;
  double D = 0.0;
  ETestSaveMood Mood = ETestSaveMood::Calm;
  TEnumAsByte<ETestSaveMood> MoodByte;
  FString Str;
  FName Name;
  FText Text;
  FTestSaveInner Inner;
  TArray<int32> Ints;
  TArray<TArray<int32>> Nested;
  TSet<FString> Tags;
  TMap<FString, int32> Counts;
  TOptional<int32> Maybe;
  TSoftObjectPtr<UObject> Soft;
  TSubclassOf<UQD_SaveLoadObject> SaveClass;
  TObjectPtr<UObject> Ref;
  TWeakObjectPtr<UObject> WeakRef;
  FInstancedStruct Instanced;
  int32 Fixed[3] = {0, 0, 0};
  FTestEvolving Evolving;
  FQD_OnSaveFilesChanged Event;  // a kind without a converter
  int32 NotSaved = 0;
  int32 OldValue = 0;  // deprecated
};

class UTestSaveKindsChild : public UTestSaveKinds {
  QD_CLASS(UTestSaveKindsChild, UTestSaveKinds)
  int32 ChildValue = 0;
};

// A save-load object with saved properties of its own.
class UTestSaveObject : public UQD_SaveLoadObject {
  QD_CLASS(UTestSaveObject, UQD_SaveLoadObject)
  int32 Score = 0;
  FString Title;
  TArray<FTestSaveInner> Entries;
  TObjectPtr<UObject> Ref;
  bool bReady = true;
  TArray<TObjectPtr<UTestSaveObject>> ChildrenToSave;

  bool IsReadyToSave() const override { return bReady; }
  void PrepareSaveData() override {
    for (UTestSaveObject* Child : ChildrenToSave) Child->Save();
  }
};

// A save-load object that owns nothing, so object references become external ones.
class UTestForeignSaveObject : public UQD_SaveLoadObject {
  QD_CLASS(UTestForeignSaveObject, UQD_SaveLoadObject)
  TObjectPtr<UObject> Ref;
  bool OwnsObject(const UObject*) const override { return false; }
};

class UTestSnapshotSaveObject : public UTestSaveObject {
  QD_CLASS(UTestSnapshotSaveObject, UTestSaveObject)
  bool IsSnapshotSave() const override { return true; }
};

class UTestSavedThing : public UObject {
  QD_CLASS(UTestSavedThing, UObject)
  int32 Value = 0;
};

class UTestSavedThingChild : public UTestSavedThing {
  QD_CLASS(UTestSavedThingChild, UTestSavedThing)
};

class UTestUnsavedThing : public UObject {
  QD_CLASS(UTestUnsavedThing, UObject)
};

// A fresh engine (with the save subsystem), a game world and an empty saved folder per test.
class SaveLoadTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  UQD_SaveSubsystem* Subsystem() const { return UQD_SaveSubsystem::Get(); }
  FString SaveRoot() const { return QD_SaveLoad::GetSaveGamesDirectory(); }
  template <typename T = UTestSaveObject>
  T* MakeSave(const FString& Slot, UQD_SaveLoadObject* Parent = nullptr, const FString& Folder = FString()) {
    T* Object = NewObject<T>(Subsystem());
    Object->Initialize(World, Slot, Parent, Folder);
    // Tests hold saves in locals across frames; they go with the subsystem at the end.
    Object->AddToRoot();
    return Object;
  }
  // Runs engine frames until the save has finished (the batch completes on the game thread).
  bool WaitForSave(const UQD_SaveLoadObject* Object, double TimeoutSeconds = 30.0);
  // Runs engine frames until no batch is queued or being written.
  bool WaitForIdle(double TimeoutSeconds = 30.0);
  FString ReadFile(const FString& Path) const;
  void WriteFile(const FString& Path, const FString& Text) const;
  TSharedPtr<FJsonObject> ReadJson(const FString& Path) const;

  FString TempDir;
  UEngine* Engine = nullptr;
  UWorld* World = nullptr;
};
