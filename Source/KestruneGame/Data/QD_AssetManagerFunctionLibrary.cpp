/*
 * Starts asynchronous loads by path and lists the objects of a primary asset type that are already
 * in memory. Both functions first check that the asset manager exists; the listing never starts a
 * load itself.
 */
#include "KestruneGame/Data/QD_AssetManagerFunctionLibrary.h"

#include "Core/IntroSort.h"
#include "Framework/AssetManager.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Data/KestruneTagAssetUserData.h"
#include "KestruneGame/Data/KestruneAssetUserDataBlueprintFunctionLibrary.h"
#include "KestruneGame/Data/QD_ActorFunctionLibrary.h"
#include "KestruneGame/Data/QD_AnimationFunctionLibrary.h"
#include "KestruneGame/Data/QD_AssetUserDataFunctionLibrary.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Physics/CollisionTypes.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"

QD_IMPLEMENT_CLASS(UQD_AssetManagerFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, GetPrimaryAssetObjectList,
             FUNC_Native | FUNC_Static | FUNC_BlueprintCallable, {"PrimaryAssetType", "ObjectList"});
}

// ---- Asset loading ----

void UQD_AssetManagerFunctionLibrary::AsyncLoadAssets(const TArray<FSoftObjectPath>& Assets,
                                                      const FQD_OnAssetsLoaded& Callback) {
  TArray<FSoftObjectPath> Paths;
  for (const FSoftObjectPath& Path : Assets) {
    if (!Path.IsNull()) Paths.push_back(Path);
  }
  // Without a manager nothing is requested and the callback does not run.
  if (!UAssetManager::IsInitialized()) return;
  // The load can complete after this call has returned, when the caller's delegate may be gone, so
  // the lambda captures a copy of its own.
  const FQD_OnAssetsLoaded Copy = Callback;
  UAssetManager::GetStreamableManager().RequestAsyncLoad(
      Paths, FStreamableDelegate::CreateLambda([Copy] { Copy.ExecuteIfBound(); }), FStreamableManager::DefaultAsyncLoadPriority,
      true);
}

bool UQD_AssetManagerFunctionLibrary::GetPrimaryAssetObjectList(FPrimaryAssetType PrimaryAssetType,
                                                                TArray<UObject*>& ObjectList) {
  // Cleared before the early returns, so a false result never leaves a caller's old entries
  // behind.
  ObjectList.clear();
  if (!UAssetManager::IsInitialized()) return false;
  const UAssetManager& Manager = UAssetManager::Get();
  TArray<FPrimaryAssetId> Ids;
  if (!Manager.GetPrimaryAssetIdList(PrimaryAssetType, Ids)) return false;
  for (const FPrimaryAssetId& Id : Ids) {
    // Registered assets that are not loaded have no object and are skipped: five ids with two
    // loaded give two objects and still true. True with an empty list is therefore possible.
    if (UObject* Object = Manager.GetPrimaryAssetObject(Id)) ObjectList.push_back(Object);
  }
  return true;
}
