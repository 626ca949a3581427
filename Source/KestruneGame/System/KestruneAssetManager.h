#pragma once
// UKestruneAssetManager: the game's asset manager. While the engine starts its initial loading
// it runs named start-up jobs (three native preloads and any scripts add), keeps every asset it
// loads referenced for the game's lifetime, and asks the loading screen to stay up while jobs
// remain.

#include <functional>
#include <memory>

#include "Core/Threading.h"
#include "Framework/AssetManager.h"
#include "Object/Delegates.h"
#include "Tags/GameplayTag.h"
#include "Object/SubclassOf.h"
#include "UI/LoadingScreenManager.h"
#include "World/Actor.h"

DECLARE_DYNAMIC_DELEGATE(FQD_StartupJobDelegate);

// One start-up job: a native function or a script delegate, found by its key.
struct FQD_StartupJob {
  QD_STRUCT(FQD_StartupJob)

  std::function<void()> Function;
  FQD_StartupJobDelegate ScriptDelegate;
  FName Key;
  // Told apart while jobs remove one another during the run.
  int32 Serial = 0;
};

struct FCommonGameplayEffects {
  QD_STRUCT(FCommonGameplayEffects)
  TArray<TObjectPtr<UObject>> GameplayEffects;
};

class UKestruneAssetManager : public UAssetManager, public ILoadingProcessInterface {
  QD_CLASS(UKestruneAssetManager, UAssetManager)

  // The engine's asset manager when it is of this class; otherwise a new one in the transient
  // package (never none).
  static UKestruneAssetManager* GetPtr();

  void StartInitialLoading() override;

  // Keeps the asset referenced; a missing or dying asset logs "Failed to load asset: <name>".
  void AddLoadedAsset(UObject* Asset, const FString& DebugName);
  bool IsAssetLoaded(const UObject* Asset) const;
  int32 GetNumLoadedAssets() const;

  void K2_AddStartUpJobWithName(FName JobName, const FQD_StartupJobDelegate& DoJob);
  void K2_AddStartUpJobWithTag(FGameplayTag Tag, const FQD_StartupJobDelegate& DoJob);
  void AddStartupJob(FName JobName, std::function<void()> Function);
  // Removes the last job with the key.
  void FinishStartupJobWithName(FName JobName);
  void FinishStartupJobWithTag(FGameplayTag Tag);
  int32 GetNumStartupJobs() const { return Num(StartupJobs); }
  bool IsRunningStartupJobs() const { return bRunningStartupJobs; }

  // Loads every primary asset of the type with the bundles; waits for it only while the
  // start-up jobs run; then calls the named function on the object at once.
  void LoadAndWaitPrimaryAssetTypes(FPrimaryAssetType PrimaryAssetType, const TArray<FName>& Bundles,
                                    UObject* OptionalCallbackObject, FName OptionalFinishedCallbackFunctionName);
  // Starts loading the reference (waiting for it when asked) and keeps what loaded. Returns
  // whether a load was started.
  bool LoadSoftObjectPointer(const TSoftObjectPtr<UObject>& SoftObjectReference, bool WaitUntilDone);

  // Loads now; timed in the log when the process runs with -LogAssetLoads.
  static UObject* LoadAssetSynchronously(const FSoftObjectPath& AssetPath);
  // Starts an asynchronous load and keeps its handle; false for an empty path.
  bool RequestAsyncLoad(const FSoftObjectPath& AssetPath, FStreamableDelegate Delegate,
                        std::shared_ptr<FStreamableHandle>* OutHandle = nullptr);

  bool ShouldShowLoadingScreen(FString& OutReason) const override;

  FCommonGameplayEffects CommonGameplayEffects;
  TSubclassOf<AActor> RevelSubsystemActor;
  // Primary asset types the content loads whole during start-up, in this order (the start-up
  // job a script would add for each), so that worlds find them loaded when they begin play.
  TArray<FString> StartupPrimaryAssetTypes;

 protected:
  // Script event at the start of the initial loading; scripts add their jobs here.
  virtual void K2_StartInitialLoading() {}

 private:
  void PreloadGameplayEffects();
  void PreloadRevelMemberActor();
  void PreloadStructureGridClass();
  void LoadStartupPrimaryAssetType(const FPrimaryAssetType& Type);
  void RunStartupJobs();
  // During the start-up jobs: waits for the load and reports what did not load.
  void WaitAndCheckStartupLoad(const std::shared_ptr<FStreamableHandle>& Handle);
  void AddJob(FQD_StartupJob Job);
  void RemoveLastJobWithKey(FName Key);

  TSet<UObject*> LoadedAssets;
  TArray<FQD_StartupJob> StartupJobs;
  mutable FCriticalSection LoadedAssetsCritical;
  std::shared_ptr<FStreamableHandle> GameplayEffectsHandle;
  std::shared_ptr<FStreamableHandle> RevelActorHandle;
  TArray<std::shared_ptr<FStreamableHandle>> RequestedHandles;
  int32 NextJobSerial = 1;
  bool bRunningStartupJobs = false;
};
