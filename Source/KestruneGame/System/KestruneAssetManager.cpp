/*
 * Runs the start-up loading of the game's assets and holds on to what it loads.
 * StartInitialLoading queues jobs in StartupJobs, and RunStartupJobs works through them newest
 * first, then empties the list. Jobs request loads and pass the handle to WaitAndCheckStartupLoad,
 * which blocks only while bRunningStartupJobs is set, so the same loaders do not wait when called
 * outside the run. What arrives goes into LoadedAssets through AddLoadedAsset, under a lock shared
 * with the two queries on that set. The loading screen reads nothing but whether StartupJobs is
 * empty.
 */
#include "KestruneGame/Inventory/QD_InventoryItemDefinition.h"
#include "KestruneGame/System/KestruneAssetManager.h"

#include "KestruneGame/Construction/QD_StructureGridSettings.h"
#include "KestruneGame/Core/KestruneGlobals.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Core/Paths.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "KestruneGame/Settings/KestruneGameplayEffectsSettings.h"
#include "KestruneGame/Settings/QD_RevelDeveloperSettings.h"
#include "Object/ModuleManager.h"
#include "World/Engine.h"

QD_IMPLEMENT_STRUCT(FQD_StartupJob, KestruneGame) { QD_PROPERTY(R, Key); }

QD_IMPLEMENT_STRUCT(FCommonGameplayEffects, KestruneGame) {
  QD_PROPERTY(R, GameplayEffects);
}

QD_IMPLEMENT_CLASS(UKestruneAssetManager, KestruneGame) {
  R.Config("Game");
  R.Interface<ULoadingProcessInterface>();
  QD_PROPERTY(R, LoadedAssets, CPF_Transient);
  QD_PROPERTY(R, CommonGameplayEffects, CPF_Transient);
  QD_PROPERTY(R, RevelSubsystemActor, CPF_Transient);
  QD_PROPERTY(R, StartupJobs, CPF_Transient);
  QD_PROPERTY(R, StartupPrimaryAssetTypes, CPF_Config);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, K2_AddStartUpJobWithName, Callable,
             {"JobName", "DoJob"});
  QD_FUNCTION(R, K2_AddStartUpJobWithTag, Callable, {"Tag", "DoJob"});
  QD_FUNCTION(R, FinishStartupJobWithName, Callable, {"JobName"});
  QD_FUNCTION(R, FinishStartupJobWithTag, Callable, {"Tag"});
  QD_FUNCTION(R, LoadAndWaitPrimaryAssetTypes, Callable,
             {"PrimaryAssetType", "Bundles", "OptionalCallbackObject", "OptionalFinishedCallbackFunctionName"});
  QD_FUNCTION(R, LoadSoftObjectPointer, Callable,
             {"SoftObjectReference", "WaitUntilDone"});
}

QD_IMPLEMENT_CLASS(UQD_StructureGridSettings, KestruneGame) {
  R.Config("Game");
  QD_PROPERTY(R, GridActorClass, CPF_Config | CPF_Edit);
}

// Returns the class default object, so the pointer is shared and is not the caller's to change or
// free.
const UQD_StructureGridSettings* UQD_StructureGridSettings::Get() {
  return Cast<UQD_StructureGridSettings>(UQD_StructureGridSettings::StaticClass()->GetDefaultObject());
}

// The fallback object starts with its own empty job list and asset set; nothing recorded in the
// engine's manager is visible through it.
UKestruneAssetManager* UKestruneAssetManager::GetPtr() {
  if (GEngine) {
    if (auto* Manager = Cast<UKestruneAssetManager>(GEngine->AssetManager.Get()); IsValid(Manager)) return Manager;
  }
  return NewObject<UKestruneAssetManager>(GetTransientPackage());
}

void UKestruneAssetManager::StartInitialLoading() {
  Super::StartInitialLoading();
  QD_Items::RegisterItemDefinitionAssets(*this);
  // Jobs that an override adds here get the lowest serials, so they run after the native preloads
  // and the primary asset types queued below.
  K2_StartInitialLoading();
  // The ability system's globals come with its module; here it has no start-up of its own.
  FModuleManager::Get().LoadModule(FName("GameplayAbilities"));
  AddStartupJob(KestruneNames::PreloadGameplayEffects, [this] { PreloadGameplayEffects(); });
  AddStartupJob(KestruneNames::PreloadRevelMemberActor, [this] { PreloadRevelMemberActor(); });
  AddStartupJob(KestruneNames::PreloadStructureGridClass, [this] { PreloadStructureGridClass(); });
  // The configuration is read into the class defaults. Jobs run last added first: the types are
  // added in reverse to load in order.
  const TArray<FString>& Types = GetDefault<UKestruneAssetManager>()->StartupPrimaryAssetTypes;
  // With types A and B configured and no script jobs, the three preloads hold serials 1 to 3, B
  // gets 4 and A gets 5. The run is then A, B, structure grid, revel actor, gameplay effects.
  for (auto It = Types.rbegin(); It != Types.rend(); ++It) {
    const FPrimaryAssetType Type{FName(*It)};
    if (It->IsEmpty()) continue;
    // Type is captured by value because the loop variable is gone by the time the job runs. The
    // key is the type name with "Load" in front, so a type Foo can be finished early under
    // LoadFoo.
    AddStartupJob(FName("Load" + *It), [this, Type] { LoadStartupPrimaryAssetType(Type); });
  }
  RunStartupJobs();
}

// Runs on the calling thread until each job still in the list has been started once. A job added
// during the run sits at the end of the list and is therefore picked next, and one removed before
// its turn is not run.
void UKestruneAssetManager::RunStartupJobs() {
  bRunningStartupJobs = true;
  // Last added first. A job may finish itself or others meanwhile, so each is looked up again
  // and none runs twice.
  TSet<int32> Done;
  for (;;) {
    const FQD_StartupJob* Next = nullptr;
    for (int32 I = Num(StartupJobs) - 1; I >= 0; --I) {
      if (!Done.contains(StartupJobs[I].Serial)) {
        Next = &StartupJobs[I];
        break;
      }
    }
    if (!Next) break;
    // Marked before it runs, so a job that stays in the list while it executes is not chosen again
    // on the next pass.
    Done.insert(Next->Serial);
    // Both callables are copied out because the job may add or remove entries, which can move or
    // destroy the element Next points at. Next must not be used after this point.
    const std::function<void()> Function = Next->Function;
    const FQD_StartupJobDelegate Script = Next->ScriptDelegate;
    // A native function takes precedence over a script delegate, and a job with neither is simply
    // passed over.
    if (Function) {
      Function();
    } else if (Script.IsBound()) {
      Script.ExecuteIfBound();
    }
  }
  // From here on loads are no longer waited for. Clearing the list also drops jobs that ran
  // without finishing themselves, such as the structure grid preload, and that lets the loading
  // screen go.
  bRunningStartupJobs = false;
  StartupJobs.clear();
}

// Adding the same asset twice is harmless because LoadedAssets is a set. The start-up path relies
// on this: a load's callback and WaitAndCheckStartupLoad can both record the same object.
void UKestruneAssetManager::AddLoadedAsset(UObject* Asset, const FString& DebugName) {
  if (!IsValid(Asset)) {
    UE_LOG(LogKestruneAssetManager, Error, "Failed to load asset: %s", *DebugName);
    return;
  }
  FScopeLock Lock(&LoadedAssetsCritical);
  LoadedAssets.insert(Asset);
}

bool UKestruneAssetManager::IsAssetLoaded(const UObject* Asset) const {
  FScopeLock Lock(&LoadedAssetsCritical);
  // The set stores non-const pointers, so the cast is needed for the lookup; the asset itself is
  // not modified.
  return LoadedAssets.contains(const_cast<UObject*>(Asset));
}

int32 UKestruneAssetManager::GetNumLoadedAssets() const {
  FScopeLock Lock(&LoadedAssetsCritical);
  return static_cast<int32>(LoadedAssets.size());
}

void UKestruneAssetManager::K2_AddStartUpJobWithName(FName JobName, const FQD_StartupJobDelegate& DoJob) {
  FQD_StartupJob Job;
  Job.Key = JobName;
  Job.ScriptDelegate = DoJob;
  AddJob(std::move(Job));
}

// Tags and names share one key space: a job added by tag can be finished by the tag's name, and
// the other way round.
void UKestruneAssetManager::K2_AddStartUpJobWithTag(FGameplayTag Tag, const FQD_StartupJobDelegate& DoJob) {
  K2_AddStartUpJobWithName(Tag.GetTagName(), DoJob);
}

void UKestruneAssetManager::AddStartupJob(FName JobName, std::function<void()> Function) {
  FQD_StartupJob Job;
  Job.Key = JobName;
  Job.Function = std::move(Function);
  AddJob(std::move(Job));
}

void UKestruneAssetManager::FinishStartupJobWithName(FName JobName) { RemoveLastJobWithKey(JobName); }

void UKestruneAssetManager::FinishStartupJobWithTag(FGameplayTag Tag) { RemoveLastJobWithKey(Tag.GetTagName()); }

void UKestruneAssetManager::AddJob(FQD_StartupJob Job) {
  // Serials count up and are not reset when the list is cleared, so they identify a job where its
  // key may repeat and its index shifts as others are erased.
  Job.Serial = NextJobSerial++;
  StartupJobs.push_back(std::move(Job));
}

// With keys X, Y, X in the list, removing X erases the third entry and leaves the first. An
// unknown key changes nothing, so finishing a job twice is harmless unless an older job has the
// same key.
void UKestruneAssetManager::RemoveLastJobWithKey(FName Key) {
  for (int32 I = Num(StartupJobs) - 1; I >= 0; --I) {
    if (StartupJobs[I].Key == Key) {
      StartupJobs.erase(StartupJobs.begin() + I);
      return;
    }
  }
}

void UKestruneAssetManager::WaitAndCheckStartupLoad(const std::shared_ptr<FStreamableHandle>& Handle) {
  // Outside the start-up run this returns at once, without waiting, recording or reporting. A null
  // handle is treated the same way.
  if (!bRunningStartupJobs || !Handle) return;
  Handle->WaitUntilComplete(0.f, true);
  TArray<FSoftObjectPath> Requested;
  Handle->GetRequestedAssets(Requested);
  TArray<UObject*> Loaded;
  Handle->ForEachLoadedAsset([&Loaded](UObject* Object) { Loaded.push_back(Object); });
  if (Num(Requested) == Num(Loaded)) {
    // The two lists are paired by index, but the path serves only as the name in the error
    // message, so the order does not affect which assets are kept.
    for (int32 I = 0; I < Num(Loaded); ++I) AddLoadedAsset(Loaded[I], Requested[I].ToString());
    return;
  }
  // Which requested paths are missing among the loaded objects.
  TArray<FSoftObjectPath> Missing;
  for (const FSoftObjectPath& Path : Requested) {
    UObject* Object = Path.ResolveObject();
    // A path counts as missing when it resolves to nothing, or to an object the handle did not
    // return. If the counts differ yet no path is missing, only the mismatch report below is
    // written.
    if (!Object || !Contains(Loaded, Object)) Missing.push_back(Path);
  }
  if (!Missing.empty()) {
    UE_LOG(LogKestruneAssetManager, Error, "StartupJob contained failed loads! Full request:");
    for (const FSoftObjectPath& Path : Requested) UE_LOG(LogKestruneAssetManager, Log, "%s", *Path.ToString());
    for (const FSoftObjectPath& Path : Missing) UE_LOG(LogKestruneAssetManager, Error, "Failed to load: %s", *Path.ToString());
  }
  UE_LOG(LogKestruneAssetManager, Error, "Requested assets did not match loaded assets returned!");
  for (const FSoftObjectPath& Path : Requested) UE_LOG(LogKestruneAssetManager, Log, "Requested: %s", *Path.ToString());
  for (UObject* Object : Loaded) UE_LOG(LogKestruneAssetManager, Log, "Loaded: %s", Object ? *Object->GetName() : "None");
}

void UKestruneAssetManager::PreloadGameplayEffects() {
  const UKestruneGameplayEffectsSettings* Settings = UKestruneGameplayEffectsSettings::Get();
  TArray<FSoftObjectPath> Paths;
  const TSoftClassPtr<UGameplayEffect>* References[] = {&Settings->GEDealKnockback, &Settings->GEModifyStamina,
                                                        &Settings->GEAttackInProgress, &Settings->GECharacterTag};
  for (const TSoftClassPtr<UGameplayEffect>* Reference : References) {
    // An unset reference is logged and left out, so the remaining effects are still requested.
    if (Reference->IsNull()) {
      UE_LOG(LogKestruneAssetManager, Error, "GE in developer settings is null.");
      continue;
    }
    Paths.push_back(Reference->ToSoftObjectPath());
  }
  // The load may complete after this manager is destroyed, so the callback holds it weakly and
  // gives up if it is gone.
  TWeakObjectPtr<UKestruneAssetManager> WeakThis(this);
  GameplayEffectsHandle = StreamableManager.RequestAsyncLoad(
      Paths, FStreamableDelegate::CreateLambda([WeakThis] {
        UKestruneAssetManager* Self = WeakThis.Get();
        if (!Self) return;
        // The member is assigned only once RequestAsyncLoad has returned, so on a first load it is
        // still null if the callback fires inside the request. The job is finished either way.
        if (const std::shared_ptr<FStreamableHandle> Handle = Self->GameplayEffectsHandle) {
          Handle->ForEachLoadedAsset([Self](UObject* Asset) { Self->AddLoadedAsset(Asset, GetPathNameSafe(Asset)); });
        }
        Self->FinishStartupJobWithName(KestruneNames::PreloadGameplayEffects);
      }),
      0, /*bManageActiveHandle=*/true, false, "GameplayEffectLoadDelegate");
  WaitAndCheckStartupLoad(GameplayEffectsHandle);
}

void UKestruneAssetManager::PreloadRevelMemberActor() {
  const UQD_RevelDeveloperSettings* Settings = UQD_RevelDeveloperSettings::Get();
  if (Settings->RevelActor.IsNull()) {
    UE_LOG(LogKestruneAssetManager, Error, "Failed to load RevelActor in %s.",
           "UKestruneAssetManager::PreloadRevelMemberActor");
    // Returning here leaves the job in the list; the clear at the end of RunStartupJobs removes
    // it.
    return;
  }
  TWeakObjectPtr<UKestruneAssetManager> WeakThis(this);
  const FSoftObjectPath Path = Settings->RevelActor.ToSoftObjectPath();
  RevelActorHandle = StreamableManager.RequestAsyncLoad(
      Path, FStreamableDelegate::CreateLambda([WeakThis, Path] {
        UKestruneAssetManager* Self = WeakThis.Get();
        if (!Self) return;
        // The path is resolved again because the callback receives no object. If it did not load,
        // or is not a class, RevelSubsystemActor becomes null.
        Self->RevelSubsystemActor = Cast<UClass>(Path.ResolveObject());
        Self->FinishStartupJobWithName(KestruneNames::PreloadRevelMemberActor);
      }),
      0, /*bManageActiveHandle=*/true, false, "RevelSubsystemActorLoadDelegate");
  WaitAndCheckStartupLoad(RevelActorHandle);
}

void UKestruneAssetManager::PreloadStructureGridClass() {
  const UQD_StructureGridSettings* Settings = UQD_StructureGridSettings::Get();
  if (Settings->GridActorClass.IsNull()) {
    UE_LOG(LogKestruneAssetManager, Error, "Structure Grid actor class is not configured.");
    return;
  }
  // There is no completion callback: during the run the helper waits and records the class in
  // LoadedAssets.
  WaitAndCheckStartupLoad(StreamableManager.RequestAsyncLoad(Settings->GridActorClass.ToSoftObjectPath()));
}

void UKestruneAssetManager::LoadAndWaitPrimaryAssetTypes(FPrimaryAssetType PrimaryAssetType,
                                                         const TArray<FName>& Bundles, UObject* OptionalCallbackObject,
                                                         FName OptionalFinishedCallbackFunctionName) {
  FQD_StartupJobDelegate Callback;
  // Without a callback object the delegate stays unbound and the ExecuteIfBound at the end does
  // nothing.
  if (OptionalCallbackObject) Callback.BindUFunction(OptionalCallbackObject, OptionalFinishedCallbackFunctionName);
  std::shared_ptr<FStreamableHandle> Handle = LoadPrimaryAssetsWithType(PrimaryAssetType, Bundles, {}, 0);
  WaitAndCheckStartupLoad(Handle);
  Callback.ExecuteIfBound();
}

void UKestruneAssetManager::LoadStartupPrimaryAssetType(const FPrimaryAssetType& Type) {
  LoadAndWaitPrimaryAssetTypes(Type, {}, nullptr, NAME_None);
  // Kept for the game's lifetime, as every asset this manager loads.
  TArray<FPrimaryAssetId> Ids;
  GetPrimaryAssetIdList(Type, Ids);
  // This pass goes by asset id instead of by handle, so it also records assets of the type that
  // are already in memory when the load returned no handle. Ids with no loaded object are skipped
  // without an error.
  for (const FPrimaryAssetId& Id : Ids) {
    if (UObject* Asset = GetPrimaryAssetObject(Id)) AddLoadedAsset(Asset, Id.ToString());
  }
}

bool UKestruneAssetManager::LoadSoftObjectPointer(const TSoftObjectPtr<UObject>& SoftObjectReference,
                                                  bool WaitUntilDone) {
  if (SoftObjectReference.IsNull()) return false;
  std::shared_ptr<FStreamableHandle> Handle;
  // True from here on means that a request was accepted, not that the asset arrived.
  if (!RequestAsyncLoad(SoftObjectReference.ToSoftObjectPath(), FStreamableDelegate(), &Handle)) return false;
  if (WaitUntilDone && Handle) Handle->WaitUntilComplete();
  AddLoadedAsset(SoftObjectReference.Get(), SoftObjectReference.ToString());
  return true;
}

// The result is not added to LoadedAssets, so the caller has to keep it referenced. Before the
// asset manager is initialized the path loads itself instead of going through the streamable
// manager.
UObject* UKestruneAssetManager::LoadAssetSynchronously(const FSoftObjectPath& AssetPath) {
  if (AssetPath.IsNull()) return nullptr;
  // The command line is parsed on the first call only; later calls reuse the answer.
  static const bool bLogAssetLoads = FParse::Param(FCommandLine::Get(), "LogAssetLoads");
  const double Start = bLogAssetLoads ? FPlatformTime::Seconds() : 0.0;
  UObject* Loaded = UAssetManager::IsInitialized() ? UAssetManager::GetStreamableManager().LoadSynchronous(AssetPath)
                                                   : AssetPath.TryLoad();
  if (bLogAssetLoads) {
    const FString Label = FString::Printf("Synchronously loaded asset [%s]", *AssetPath.ToString());
    UE_LOG(LogKestruneAssetManager, Log, "%s took %.4f seconds", *Label, FPlatformTime::Seconds() - Start);
  }
  return Loaded;
}

bool UKestruneAssetManager::RequestAsyncLoad(const FSoftObjectPath& AssetPath, FStreamableDelegate Delegate,
                                             std::shared_ptr<FStreamableHandle>* OutHandle) {
  if (AssetPath.IsNull()) return false;
  std::shared_ptr<FStreamableHandle> Handle = StreamableManager.RequestAsyncLoad(AssetPath, std::move(Delegate));
  if (!Handle) return false;
  // Keeping the handle here means the request does not depend on the caller holding one. OutHandle
  // is written only on success, so on failure the caller's pointer keeps its earlier value.
  RequestedHandles.push_back(Handle);
  if (OutHandle) *OutHandle = Handle;
  return true;
}

// OutReason is left untouched when no jobs remain.
bool UKestruneAssetManager::ShouldShowLoadingScreen(FString& OutReason) const {
  if (StartupJobs.empty()) return false;
  OutReason = "KestruneAssetManager is still loading.";
  return true;
}
