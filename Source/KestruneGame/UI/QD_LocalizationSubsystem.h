#pragma once
// UQD_LocalizationSubsystem: when a world starts, loads the localization data assets the
// localization settings list and the string tables they mark for preloading; it also gives
// the label of an input key from the table the settings name "InputKeys". Abstract: a world
// has one when a script subclass exists.

#include "Core/Text.h"
#include "Framework/PrimaryDataAsset.h"
#include "Input/InputCoreTypes.h"
#include "World/WorldSubsystem.h"

class UQD_LocalizationDataAsset : public UPrimaryDataAsset {
  QD_CLASS(UQD_LocalizationDataAsset, UPrimaryDataAsset)
};

class UQD_LocalizationSubsystem : public UTickableWorldSubsystem {
  QD_CLASS(UQD_LocalizationSubsystem, UTickableWorldSubsystem)
  void Initialize(FSubsystemCollectionBase& Collection) override;
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  bool ShouldCreateSubsystem(UObject* Outer) const override;

  // "INPUTKEYS_<Key>" for long names; "INPUTKEYS_<Key>_Short", then "INPUTKEYS_<Key>" for short
  // ones; the key's own display name when the table has neither.
  FText GetInputKeyLabel(const FKey& Key, bool bLongName);

  TArray<UQD_LocalizationDataAsset*> LocalizationDataAssets;  // reported to the collector

 protected:
  // Script event after initialisation.
  virtual void BP_OnInitialize() {}

 private:
  FName InputKeysTableId;
};
