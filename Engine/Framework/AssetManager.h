#pragma once
// UAssetManager: names data assets by primary asset id and loads them. After the engine starts,
// the framework makes the engine's asset manager of the class the "Engine" configuration names
//   [/Script/Engine.Engine]  AssetManagerClassName=/Script/<Module>.<Class>
// (UAssetManager when none or unknown), runs StartInitialLoading (which scans the primary asset
// types of UAssetManagerSettings in the asset registry) and FinishInitialLoading.
//
// Loaded primary assets stay referenced by the handle the manager keeps for each of them until
// UnloadPrimaryAssets.

#include <memory>

#include "Core/CoreMinimal.h"
#include "Framework/AssetManagerSettings.h"
#include "Framework/AssetRegistry.h"
#include "Framework/PrimaryDataAsset.h"
#include "Framework/StreamableManager.h"
#include "Object/Class.h"
#include "Object/Object.h"

DECLARE_LOG_CATEGORY_EXTERN(LogAssetManager, Log, All)

class UAssetManager : public UObject {
  QD_CLASS(UAssetManager, UObject)

  UAssetManager();
  ~UAssetManager() override;

  // The engine's asset manager exists.
  static bool IsInitialized();
  static UAssetManager& Get();
  static UAssetManager* GetIfInitialized();
  static FStreamableManager& GetStreamableManager() { return Get().StreamableManager; }
  // Makes the engine's asset manager (see above) unless it has one; returns it.
  static UAssetManager* CreateEngineAssetManager();

  // The engine's start of its initial loading: scans the configured primary asset types.
  virtual void StartInitialLoading();
  virtual void FinishInitialLoading();
  bool HasInitialScanCompleted() const { return bInitialScanCompleted; }

  // ---- Scanning ---------------------------------------------------------------------------
  void ScanPrimaryAssetTypesFromConfig();
  // Adds the assets of the base class under the content paths as primary assets of the type;
  // returns how many the type has afterwards.
  int32 ScanPathsForPrimaryAssets(FPrimaryAssetType PrimaryAssetType, const TArray<FString>& Paths,
                                  UClass* BaseClass, bool bHasBlueprintClasses = false, bool bIsEditorOnly = false);
  // A primary asset that no scan found (made at run time, or for tests).
  bool AddDynamicAsset(const FPrimaryAssetId& PrimaryAssetId, const FSoftObjectPath& AssetPath,
                       const TMap<FName, TArray<FSoftObjectPath>>& Bundles = {});

  // ---- Queries ----------------------------------------------------------------------------
  // Ids of the type in the order they were found; false when the type has none.
  bool GetPrimaryAssetIdList(FPrimaryAssetType PrimaryAssetType, TArray<FPrimaryAssetId>& OutPrimaryAssetIdList) const;
  FSoftObjectPath GetPrimaryAssetPath(const FPrimaryAssetId& PrimaryAssetId) const;
  FPrimaryAssetId GetPrimaryAssetIdForPath(const FSoftObjectPath& ObjectPath) const;
  // The asset when it is in memory; nothing is loaded.
  UObject* GetPrimaryAssetObject(const FPrimaryAssetId& PrimaryAssetId) const;
  template <class T>
  T* GetPrimaryAssetObject(const FPrimaryAssetId& PrimaryAssetId) const {
    return Cast<T>(GetPrimaryAssetObject(PrimaryAssetId));
  }
  bool GetPrimaryAssetTypeInfo(FPrimaryAssetType PrimaryAssetType, FPrimaryAssetTypeInfo& OutInfo) const;
  void GetPrimaryAssetTypeInfoList(TArray<FPrimaryAssetTypeInfo>& OutTypeInfoList) const;
  // The rules of the id's type (default rules for a type the manager does not know).
  FPrimaryAssetRules GetPrimaryAssetRules(const FPrimaryAssetId& PrimaryAssetId) const;
  // Sets the rules of a type (types scanned from config take the rules written there).
  void SetPrimaryAssetRules(FPrimaryAssetType PrimaryAssetType, const FPrimaryAssetRules& Rules);
  // The asset registry's entry for the id (dynamic assets have none).
  bool GetPrimaryAssetData(const FPrimaryAssetId& PrimaryAssetId, FAssetData& OutAssetData) const;

  // ---- Loading ----------------------------------------------------------------------------
  // Loads the assets and the paths of the named bundles asynchronously; the delegate runs when
  // all of it is in memory. Null when no id names a known asset.
  std::shared_ptr<FStreamableHandle> LoadPrimaryAssets(const TArray<FPrimaryAssetId>& AssetsToLoad,
                                                       const TArray<FName>& LoadBundles = {},
                                                       FStreamableDelegate DelegateToCall = FStreamableDelegate(),
                                                       int32 Priority = FStreamableManager::DefaultAsyncLoadPriority);
  std::shared_ptr<FStreamableHandle> LoadPrimaryAsset(const FPrimaryAssetId& AssetToLoad,
                                                      const TArray<FName>& LoadBundles = {},
                                                      FStreamableDelegate DelegateToCall = FStreamableDelegate(),
                                                      int32 Priority = FStreamableManager::DefaultAsyncLoadPriority);
  std::shared_ptr<FStreamableHandle> LoadPrimaryAssetsWithType(FPrimaryAssetType PrimaryAssetType,
                                                               const TArray<FName>& LoadBundles = {},
                                                               FStreamableDelegate DelegateToCall = FStreamableDelegate(),
                                                               int32 Priority = FStreamableManager::DefaultAsyncLoadPriority);
  // The handle that keeps a loaded primary asset; none when it is not loaded through here.
  std::shared_ptr<FStreamableHandle> GetPrimaryAssetHandle(const FPrimaryAssetId& PrimaryAssetId) const;
  // Lets the assets go; returns how many were held.
  int32 UnloadPrimaryAssets(const TArray<FPrimaryAssetId>& AssetsToUnload);

 protected:
  FStreamableManager StreamableManager;

 private:
  struct FPrimaryAssetEntry {
    FPrimaryAssetId Id;
    FSoftObjectPath Path;
    TMap<FName, TArray<FSoftObjectPath>> Bundles;
    std::shared_ptr<FStreamableHandle> Handle;
  };
  struct FTypeEntry {
    FPrimaryAssetTypeInfo Info;
    TArray<FPrimaryAssetEntry> Assets;
  };
  FTypeEntry& FindOrAddType(FPrimaryAssetType Type);
  const FPrimaryAssetEntry* FindEntry(const FPrimaryAssetId& Id) const;
  FPrimaryAssetEntry* FindEntry(const FPrimaryAssetId& Id);
  void AddEntry(FTypeEntry& Type, FPrimaryAssetEntry Entry);

  TArray<FTypeEntry> Types;
  bool bInitialScanCompleted = false;
};
