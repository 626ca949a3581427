#pragma once
// UQD_SaveSettings: the project-wide configuration of the save system, read from the "Game"
// configuration into the class default object. Which classes are saved (and by which handler),
// the autosave's save-load object class, and the list of save versions, whose last entry is
// the version every new save file records.

#include "Core/CoreMinimal.h"
#include "Framework/DeveloperSettings.h"
#include "Object/Class.h"
#include "Object/SoftObjectPath.h"

class UQD_SaveLoadHandler;
class UQD_SaveLoadObject;

enum class EQD_SaveVersionFlags : uint8 {
  None = 0,
  // Saves of this version are not compatible with earlier ones.
  BreakingChange = 1,
};
QD_DECLARE_ENUM(EQD_SaveVersionFlags)

struct FQD_SaveVersionInfo {
  QD_STRUCT(FQD_SaveVersionInfo)
  int32 Version = 0;
  EQD_SaveVersionFlags Flags = EQD_SaveVersionFlags::None;

  bool operator==(const FQD_SaveVersionInfo& Other) const = default;
};

struct FSaveLoadHandlerInfo {
  QD_STRUCT(FSaveLoadHandlerInfo)
  // Objects of this class and its subclasses are saved.
  TSoftClassPtr<UObject> Class;
  // May be empty: the class is saved without a handler.
  TSoftClassPtr<UQD_SaveLoadHandler> Handler;

  bool operator==(const FSaveLoadHandlerInfo& Other) const = default;
};
uint32 GetTypeHash(const FSaveLoadHandlerInfo& Info);

class UQD_SaveSettings : public UDeveloperSettings {
  QD_CLASS(UQD_SaveSettings, UDeveloperSettings)

  // The class default object, created (with its configuration) on first use.
  static UQD_SaveSettings* Get();

  // The version new saves record: the "qd.SaveLoad.OverrideCurrentVersion" entry when it names
  // a listed version, else the last listed one, else {-1, None}. Any thread.
  FQD_SaveVersionInfo GetCurrentSaveVersion() const;

  // True when the object's class or one of its super classes has an entry in the handler cache.
  bool ShouldSaveObject(const UObject* Object) const;
  bool ShouldSaveClass(const UClass* Class) const;
  // The cached entry of exactly that class.
  const FSaveLoadHandlerInfo* FindHandlerInfo(const UClass* Class) const;

  // Empties the handler cache and fills it from ClassesToSave. Runs once when the class default
  // object has been made with its configuration; a later reload of the configuration does not
  // run it again.
  void RebuildHandlerCache();

  void PostInitProperties() override;

  TSet<FSaveLoadHandlerInfo> ClassesToSave;
  TSoftClassPtr<UQD_SaveLoadObject> AutoSaveObjectClass;
  TMap<TSoftClassPtr<UObject>, FSaveLoadHandlerInfo> CachedSaveLoadHandlers;
  TArray<FQD_SaveVersionInfo> SaveVersions;

 private:
  bool ComputeShouldSaveClass(const UClass* Class) const;

  // Every spawn and every restored record asks ShouldSaveClass, and answering it walks the
  // class chain building each level's path: the answer per class is kept (on the game thread
  // only) until the handler cache is rebuilt. The weak pointer tells a class apart from a later
  // one at the same address.
  struct FClassDecision {
    FWeakObjectPtr Class;
    bool bSave = false;
  };
  mutable TMap<const UClass*, FClassDecision> ClassDecisions;
};
