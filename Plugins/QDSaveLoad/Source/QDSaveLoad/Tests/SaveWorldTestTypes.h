#pragma once
// Reflected actors, components and sub-objects that the world capture and restore tests save,
// and a fixture that builds a world with placed actors, saves it, tears it down and loads it
// into a fresh world of the same map.

#include <gtest/gtest.h>

#include <functional>

#include "Core/CoreMinimal.h"
#include "Core/FileManager.h"
#include "Core/Json.h"
#include "Core/Threading.h"
#include "Testing/EngineTestFixture.h"
#include "Framework/Character.h"
#include "Object/UObjectGlobals.h"
#include "QD_LevelSaveLoadObject.h"
#include "SaveSettingsTestUtil.h"
#include "QD_SaveLoadHandler.h"
#include "QD_SaveSettings.h"
#include "QD_SaveSubsystem.h"
#include "World/Actor.h"
#include "World/ActorComponent.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/Level.h"
#include "World/SceneComponent.h"
#include "World/World.h"

class UTestWorldStats : public UActorComponent {
  QD_CLASS(UTestWorldStats, UActorComponent)
  int32 Health = 100;
  int32 Unsaved = 0;
};

// A scene component attached below the root; its records carry no transform of their own.
class UTestWorldArm : public USceneComponent {
  QD_CLASS(UTestWorldArm, USceneComponent)
  int32 Reach = 1;
};

// A replicated sub-object of an actor, saved in its actor's document.
class UTestWorldGadget : public UObject {
  QD_CLASS(UTestWorldGadget, UObject)
  bool IsSupportedForNetworking() const override { return true; }
  void OnRep_Charge() { ++ChargeNotifies; }
  int32 Charge = 0;
  int32 ChargeNotifies = 0;
};

class ATestWorldActor : public AActor {
  QD_CLASS(ATestWorldActor, AActor)
  ATestWorldActor();
  void OnRep_Level() { ++LevelNotifies; }

  TObjectPtr<USceneComponent> Root;
  TObjectPtr<UTestWorldStats> Stats;
  TObjectPtr<UTestWorldArm> Arm;
  int32 Score = 0;
  int32 Level = 0;  // replicated and saved
  TObjectPtr<UTestWorldGadget> Gadget;
  TObjectPtr<AActor> Friend;
  int32 LevelNotifies = 0;
};

// Saved, but of a class whose components the settings do not list.
class ATestBareActor : public AActor {
  QD_CLASS(ATestBareActor, AActor)
  ATestBareActor();
  TObjectPtr<USceneComponent> Root;
  TObjectPtr<UActorComponent> Extra;
};

// A saved actor without a root component: its records carry no transform.
class ATestRootlessActor : public AActor {
  QD_CLASS(ATestRootlessActor, AActor)
  int32 Score = 0;
};

// A handler whose script class overrides only the load event.
class UTestLoadOnlyHandler : public UQD_SaveLoadHandler {
  QD_CLASS(UTestLoadOnlyHandler, UQD_SaveLoadHandler)
  static int32 Loaded;
  static int32 Asked;

 protected:
  bool K2_CanSave(UObject*) const override {
    ++Asked;
    return false;
  }
  void K2_OnLoaded(UObject*) const override { ++Loaded; }
};

// A native handler that vetoes and writes members through the native hooks.
class UTestNativeHandler : public UQD_SaveLoadHandler {
  QD_CLASS(UTestNativeHandler, UQD_SaveLoadHandler)
  static TArray<FString> Calls;
  bool CanSave(UObject* Object) override;
  void PrepareSave(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
  void OnSaved(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
  void OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
};

class SaveWorldTest : public FEngineTestFixture {
 protected:
  bool ShouldCreateWorld() const override { return false; }
  void SetUp() override;
  void TearDown() override;

  // Lists the classes to save (handler classes optional).
  void SaveClasses(std::initializer_list<TPair<UClass*, UClass*>> Entries);
  // Saves the test world's actors, their components and sub-objects, and the record of destroyed
  // placed actors.
  void SaveTestWorldClasses();
  // A game world named like the map, with placed actors "PlacedA" and "PlacedB".
  UWorld* MakeWorld();
  // Ends the world and deletes everything of it.
  void DestroyWorld();
  UQD_LevelSaveLoadObject* MakeWorldSave(const FString& Slot = "World1");
  bool SaveAndWait(UQD_SaveLoadObject* Save);
  ATestWorldActor* Placed(const char* Name) const;
  TSharedPtr<FJsonObject> ReadDocument(const FString& Path) const;
  void WriteDocument(const FString& Path, const TSharedPtr<FJsonObject>& Document) const;
  FGuid GuidOf(UObject* Object) const { return UQD_SaveSubsystem::Get()->FindOrAddGuidByObject(Object); }
  UObject* ObjectOf(const FGuid& Guid) const { return UQD_SaveSubsystem::Get()->GetObjectByGuid(Guid); }

  std::function<void(UWorld&)> ExtraPlacedActors;
};
