#pragma once
// Loading assets asynchronously through the asset manager.

#include "Framework/PrimaryDataAsset.h"
#include "Object/Delegates.h"
#include "Object/Object.h"
#include "Object/SoftObjectPath.h"

DECLARE_DYNAMIC_DELEGATE(FQD_OnAssetsLoaded);

class UQD_AssetManagerFunctionLibrary : public UObject {
  QD_CLASS(UQD_AssetManagerFunctionLibrary, UObject)
  // One load of every non-empty path; the callback runs when it completes, if its object lives.
  static void AsyncLoadAssets(const TArray<FSoftObjectPath>& Assets, const FQD_OnAssetsLoaded& Callback);
  // The loaded objects of the type, in the manager's order; false without a manager or type.
  static bool GetPrimaryAssetObjectList(FPrimaryAssetType PrimaryAssetType, TArray<UObject*>& ObjectList);
};
