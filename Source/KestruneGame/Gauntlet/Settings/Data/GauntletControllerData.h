#pragma once
// The test states a controller runs, as a primary data asset that names the controller class.

#include "Framework/PrimaryDataAsset.h"
#include "Object/SoftObjectPath.h"
#include "Object/SubclassOf.h"

class UWorld;
class UKestruneGauntletStateTest;
class UKestruneGauntletControllerBase;

struct FGauntletControllerData {
  QD_STRUCT(FGauntletControllerData)
  TSoftObjectPtr<UWorld> World;
  TSubclassOf<UKestruneGauntletStateTest> StateTest;
  // The asset name of World, filled when the tests are initialised.
  FName StateName;
  float MaxTimeInStateSeconds = 120.f;
};

class UKestruneGauntletControllerSettings : public UPrimaryDataAsset {
  QD_CLASS(UKestruneGauntletControllerSettings, UPrimaryDataAsset)
  // Type "KestruneGauntlet", named after the owning controller class.
  FPrimaryAssetId GetPrimaryAssetId() const override;

  TSubclassOf<UKestruneGauntletControllerBase> OwningGauntlet;
  TArray<FGauntletControllerData> GauntletControllerData;
  FPrimaryAssetId Id;
};
