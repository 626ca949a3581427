#pragma once
// UGameSettingRegistry: the settings of one screen for one local player: the top-level pages,
// every setting registered under them, and the events by which the screen hears of changes.
// A game derives from it, builds its pages in OnInitialize and saves in SaveChanges.

#include "GameSettings/GameSettingCollection.h"
#include "Object/Delegates.h"

DECLARE_MULTICAST_DELEGATE_TwoParams(FOnRegistrySettingChanged, UGameSetting*, EGameSettingChangeReason);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnRegistrySettingEditConditionChanged, UGameSetting*);

class UGameSettingRegistry : public UObject {
  QD_CLASS(UGameSettingRegistry, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // Keeps the player and builds the pages.
  void Initialize(ULocalPlayer* InLocalPlayer);
  // Builds the pages again as new objects.
  virtual void Regenerate();
  // True once every top-level page is ready.
  virtual bool IsFinishedInitializing() const;
  // Runs when the screen applies changes.
  virtual void SaveChanges() {}

  ULocalPlayer* GetOwningLocalPlayer() const;
  const TArray<TObjectPtr<UGameSetting>>& GetTopLevelSettings() const { return TopLevelSettings; }
  const TArray<TObjectPtr<UGameSetting>>& GetRegisteredSettings() const { return RegisteredSettings; }
  // The first registered setting of that developer name, at any depth.
  UGameSetting* FindSettingByDevName(FName DevName) const;

  FOnRegistrySettingChanged OnSettingChangedEvent;
  FOnRegistrySettingEditConditionChanged OnSettingEditConditionChangedEvent;

  // One line per setting, indented by depth: "<DevName>" for collections, "<DevName> = <value>"
  // for values, with "[hidden]" and "[disabled]" marks.
  FString DumpSettings() const;

 protected:
  virtual void OnInitialize(ULocalPlayer* InLocalPlayer) {}
  // Adds a page to the top-level list and registers it and everything under it.
  void RegisterSetting(UGameSetting* InSetting);

 private:
  void RegisterInnerSettings(UGameSetting* InSetting);

  TWeakObjectPtr<ULocalPlayer> OwningLocalPlayer;
  TArray<TObjectPtr<UGameSetting>> TopLevelSettings;
  TArray<TObjectPtr<UGameSetting>> RegisteredSettings;
};
