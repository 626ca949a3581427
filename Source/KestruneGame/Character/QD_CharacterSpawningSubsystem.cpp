/*
 * Carries each spawn request from acceptance to a spawned character or a failure callback.
 * AddRequest stores a pending entry, StartLoad finds the data asset, BeginAssetLoad gathers the
 * class and customization assets, and OnAssetsReady puts the id in ReadyQueue. ProcessReadyQueue,
 * run by Tick, by a flush or by a same-frame request, takes entries out and hands them to
 * SpawnCharacter. The steps pass ids rather than pointers, because loads and callbacks can end
 * requests or move the entries in PendingSpawnHandles. CancelRequest is the way out for a request
 * that fails before it is spawned.
 */
#include "KestruneGame/Character/QD_CharacterSpawningSubsystem.h"

#include <cmath>
#include <utility>

#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationSubsystem.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "Core/Threading.h"
#include "Framework/AssetManager.h"
#include "Framework/Character.h"
#include "Framework/StreamableManager.h"
#include "KestruneGame/Data/KestrunePrimaryAssetFunctionLibrary.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"
#include "World/ActorComponent.h"
#include "World/World.h"

// The numbers must match the enumerators in the header.
QD_IMPLEMENT_ENUM(ECharacterSpawnTargetType, KestruneGame) {
  E.Value("Actor", 0);
  E.Value("Component", 1);
  E.Value("Location", 2);
}

QD_IMPLEMENT_STRUCT(FCharacterSpawnTarget, KestruneGame) {
  QD_PROPERTY(R, TargetType, CPF_BlueprintVisible);
  QD_PROPERTY(R, TargetActor, CPF_BlueprintVisible);
  QD_PROPERTY(R, TargetComponent, CPF_BlueprintVisible);
  QD_PROPERTY(R, TargetLocation, CPF_BlueprintVisible);
  QD_PROPERTY(R, TargetRotation, CPF_BlueprintVisible);
}

QD_IMPLEMENT_STRUCT(FQD_ExplicitCharacterSpawn, KestruneGame) {
  QD_PROPERTY(R, ActorClass, CPF_BlueprintVisible);
  QD_PROPERTY(R, CharacterData, CPF_BlueprintVisible);
}

QD_IMPLEMENT_STRUCT(FQD_CharacterSpawnHandle, KestruneGame) {
  QD_PROPERTY(R, HandleId, CPF_BlueprintVisible);
}

QD_IMPLEMENT_STRUCT(FCharacterSpawnRequest, KestruneGame) {
  QD_PROPERTY(R, CharacterTag, CPF_BlueprintVisible);
  QD_PROPERTY(R, ExplicitCharacter, CPF_BlueprintVisible);
  QD_PROPERTY(R, CharacterCustomization, CPF_BlueprintVisible);
  QD_PROPERTY(R, CharacterSpawnTarget, CPF_BlueprintVisible);
  QD_PROPERTY(R, PreferredSpawnSmartObject, CPF_BlueprintVisible);
  QD_PROPERTY(R, UseRotationForSpawning, CPF_BlueprintVisible);
  QD_PROPERTY(R, SpawnSameFrame, CPF_BlueprintVisible);
  QD_PROPERTY(R, DeferredSpawning, CPF_BlueprintVisible);
}

QD_IMPLEMENT_CLASS(UQD_CharacterSpawningSubsystem, KestruneGame) {}

namespace {
// Character tags name their data asset as "<root>.<family>:<rest>" ("Character.Druvel:Player").
constexpr int32 CharacterTagTypeDepth = 2;

// Compared in whole microseconds, so clock rounding never buys an extra spawn.
bool IsWithinBudget(double Start, double Now) {
  // 1.9994 ms rounds to 1999 microseconds and is within the budget of 2000; 1.9996 ms rounds to
  // 2000 and is not.
  return std::llround((Now - Start) * 1e6) < std::llround(UQD_CharacterSpawningSubsystem::SpawnBudgetSeconds * 1e6);
}

// A null class gives false, and ACharacter itself counts as a character class.
bool IsCharacterClass(const UClass* Class) { return Class && Class->IsChildOf(ACharacter::StaticClass()); }

UAssetManager* GetAssetManager() { return UAssetManager::GetIfInitialized(); }
}  // namespace

UQD_CharacterSpawningSubsystem* UQD_CharacterSpawningSubsystem::Get(const UObject* WorldContextObject) {
  const UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
  return World ? World->GetSubsystem<UQD_CharacterSpawningSubsystem>() : nullptr;
}

FQD_CharacterSpawnHandle UQD_CharacterSpawningSubsystem::RequestCharacterSpawn(const FCharacterSpawnRequest& InSpawnRequest,
                                                                               const UObject* WorldContextObject) {
  UQD_CharacterSpawningSubsystem* Subsystem = Get(WorldContextObject);
  return Subsystem ? Subsystem->AddRequest(InSpawnRequest) : FQD_CharacterSpawnHandle();
}

FQD_CharacterSpawnHandle UQD_CharacterSpawningSubsystem::K2_RequestCharacterSpawn(
    const K2_OnCharacterSpawnedSignature& SpawnCallback, const FCharacterSpawnRequest& InSpawnRequest,
    const UObject* WorldContextObject) {
  // Works on a copy because the spawned callback is replaced. A native callback already in the
  // request is lost, even when the script callback is unbound.
  FCharacterSpawnRequest Request = InSpawnRequest;
  if (UObject* Listener = SpawnCallback.IsBound() ? SpawnCallback.GetUObject() : nullptr) {
    Request.OnCharacterSpawned = FQD_OnCharacterSpawnedNative::CreateWeakLambda(
        Listener, [SpawnCallback](FGameplayTag Tag, ACharacter* Character, int32 Id) {
          SpawnCallback.ExecuteIfBound(Tag, Character, Id);
        });
  } else {
    Request.OnCharacterSpawned = FQD_OnCharacterSpawnedNative();
  }
  return RequestCharacterSpawn(Request, WorldContextObject);
}

void UQD_CharacterSpawningSubsystem::FlushCharacterSpawning(const UObject* WorldContextObject) {
  if (UQD_CharacterSpawningSubsystem* Subsystem = Get(WorldContextObject)) Subsystem->Flush();
}

void UQD_CharacterSpawningSubsystem::Deinitialize() {
  // Requests still loading end with the world; their loads never call back.
  for (FPendingCharacterSpawnHandle& Entry : PendingSpawnHandles) {
    // A data asset load that has finished needs no cancelling; dropping the entry lets go of its
    // handle.
    if (Entry.DataAssetLoadHandle && Entry.DataAssetLoadHandle->IsLoadingInProgress()) Entry.DataAssetLoadHandle->CancelHandle();
    if (Entry.AssetLoadHandle) Entry.AssetLoadHandle->CancelHandle();
  }
  // Unlike CancelRequest, this drops the entries without running their failure callbacks.
  PendingSpawnHandles.clear();
  ReadyQueue.clear();
  Super::Deinitialize();
}

void UQD_CharacterSpawningSubsystem::Tick(float DeltaTime) {
  Super::Tick(DeltaTime);
  ProcessReadyQueue(false);
}

// The pending entries are plain structs without reflection, so their objects are reported by hand.
// Without this, garbage collection could take loaded assets while a request waits for its turn.
void UQD_CharacterSpawningSubsystem::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  for (const FPendingCharacterSpawnHandle& Entry : PendingSpawnHandles) {
    for (const TObjectPtr<UObject>& Asset : Entry.LoadedCharacterAssets) Collector.AddReferencedObject(Asset);
    Collector.AddReferencedObject(Entry.CharacterDataAsset);
    if (Entry.SpawnRequest.ExplicitCharacter) Collector.AddReferencedObject(Entry.SpawnRequest.ExplicitCharacter->CharacterData);
  }
}

void UQD_CharacterSpawningSubsystem::SetTimeSource(std::function<double()> InTimeSource) {
  TimeSource = std::move(InTimeSource);
}

double UQD_CharacterSpawningSubsystem::Now() const { return TimeSource ? TimeSource() : FPlatformTime::Seconds(); }

// The pointer holds only until PendingSpawnHandles changes. Look the entry up again after any step
// that can start a load, run a callback or cancel a request.
FPendingCharacterSpawnHandle* UQD_CharacterSpawningSubsystem::FindPending(int32 HandleId) {
  if (HandleId == FQD_CharacterSpawnHandle::InvalidId) return nullptr;
  for (FPendingCharacterSpawnHandle& Entry : PendingSpawnHandles) {
    if (Entry.HandleId == HandleId) return &Entry;
  }
  return nullptr;
}

FQD_CharacterSpawnHandle UQD_CharacterSpawningSubsystem::AddRequest(const FCharacterSpawnRequest& InSpawnRequest) {
  const bool bHasTag = InSpawnRequest.CharacterTag.IsValid();
  const bool bHasExplicit = InSpawnRequest.ExplicitCharacter.has_value();
  // Equal flags mean that neither or both were given. The request is turned away before it takes
  // an id, so no failure callback runs.
  if (bHasTag == bHasExplicit) return FQD_CharacterSpawnHandle();

  FPendingCharacterSpawnHandle Entry;
  // LastHandleId starts at -1, so the first request gets id 0.
  Entry.HandleId = ++LastHandleId;
  Entry.SpawnRequest = InSpawnRequest;
  const int32 Id = Entry.HandleId;
  // The entry must be stored before StartLoad, which finds it by id and may carry it through to
  // the spawn within the call.
  PendingSpawnHandles.push_back(std::move(Entry));
  if (!StartLoad(Id)) {
    // The failure callback runs here with the real id, before the caller receives -1.
    CancelRequest(Id);
    return FQD_CharacterSpawnHandle();
  }
  // A valid handle does not mean the request is still pending: a same-frame request may already
  // have spawned or failed by now.
  FQD_CharacterSpawnHandle Handle;
  Handle.HandleId = Id;
  return Handle;
}

// Returns false only when the request could not begin. True covers a request that has already
// ended inside this call, so AddRequest does not cancel it a second time.
bool UQD_CharacterSpawningSubsystem::StartLoad(int32 HandleId) {
  FPendingCharacterSpawnHandle* Entry = FindPending(HandleId);
  if (!Entry) return false;
  const FCharacterSpawnRequest& Request = Entry->SpawnRequest;

  if (Request.ExplicitCharacter) {
    const FQD_ExplicitCharacterSpawn& Explicit = *Request.ExplicitCharacter;
    if (!IsCharacterClass(Explicit.ActorClass.Get()) || !IsValid(Explicit.CharacterData.Get())) return false;
    Entry->ResolvedCharacterClass = Explicit.ActorClass;
    Entry->CharacterDataAsset = Explicit.CharacterData;
    Entry->bDataAssetHandled = true;
    // Copied first because Request refers into the entry, and BeginAssetLoad can cancel the
    // request and destroy that entry.
    const bool bSameFrame = Request.SpawnSameFrame;
    BeginAssetLoad(HandleId);
    // Drains the whole ready queue, so requests that were waiting there spawn too, ahead of this
    // one. If this request still has assets to load, it is not in the queue yet and spawns later.
    if (bSameFrame) ProcessReadyQueue(true);
    return true;
  }

  FPrimaryAssetId AssetId;
  if (!UKestrunePrimaryAssetFunctionLibrary::ConvertGameplayTagToPrimaryAssetId(Request.CharacterTag, CharacterTagTypeDepth,
                                                                               AssetId)) {
    return false;
  }
  UAssetManager* AssetManager = GetAssetManager();
  if (!AssetManager) return false;
  Entry->PrimaryAssetId = AssetId;
  Entry->DataAssetLoadHandle = AssetManager->GetPrimaryAssetHandle(AssetId);

  if (Request.SpawnSameFrame) {
    // Same-frame spawning needs the data asset in memory already. Otherwise the request falls
    // through to the ordinary load below and spawns on a later pass.
    if (UObject* InMemory = AssetManager->GetPrimaryAssetObject(AssetId)) {
      // An object of another type leaves the data asset null. The request then fails in
      // BeginAssetLoad or, if customization assets carry it further, in SpawnCharacter.
      Entry->CharacterDataAsset = Cast<UCharacterPrimaryDataAsset>(InMemory);
      Entry->bDataAssetHandled = true;
      BeginAssetLoad(HandleId);
      ProcessReadyQueue(true);
      return true;
    }
  }
  // A load that finished earlier is used directly, without asking for another.
  if (Entry->DataAssetLoadHandle && Entry->DataAssetLoadHandle->HasLoadCompleted()) {
    OnCharacterPrimaryDataAssetLoaded(HandleId);
    return true;
  }
  // Held weakly because the load can outlive the subsystem.
  TWeakObjectPtr<UQD_CharacterSpawningSubsystem> WeakThis(this);
  Entry->DataAssetLoadHandle = AssetManager->LoadPrimaryAsset(
      AssetId, {}, FStreamableDelegate::CreateLambda([WeakThis, HandleId]() {
        if (UQD_CharacterSpawningSubsystem* Self = WeakThis.Get()) Self->OnCharacterPrimaryDataAssetLoaded(HandleId);
      }));
  // The load may already have completed into the callback, which can have ended the request.
  if (FPendingCharacterSpawnHandle* Still = FindPending(HandleId)) return Still->DataAssetLoadHandle != nullptr || Still->bDataAssetHandled;
  return true;
}

void UQD_CharacterSpawningSubsystem::OnCharacterPrimaryDataAssetLoaded(int32 SpawnHandleId) {
  FPendingCharacterSpawnHandle* Entry = FindPending(SpawnHandleId);
  // The flag lets this step run once per request. Flush calls it after waiting on the load, whose
  // own callback may have done the work already.
  if (!Entry || Entry->bDataAssetHandled) return;
  Entry->bDataAssetHandled = true;
  UObject* Loaded = nullptr;
  if (UAssetManager* AssetManager = GetAssetManager()) Loaded = AssetManager->GetPrimaryAssetObject(Entry->PrimaryAssetId);
  // The handle's asset is the fallback when the asset manager does not give the object.
  if (!Loaded && Entry->DataAssetLoadHandle) Loaded = Entry->DataAssetLoadHandle->GetLoadedAsset();
  auto* DataAsset = Cast<UCharacterPrimaryDataAsset>(Loaded);
  if (!IsValid(DataAsset)) {
    CancelRequest(SpawnHandleId);
    return;
  }
  Entry->CharacterDataAsset = DataAsset;
  BeginAssetLoad(SpawnHandleId);
}

// Settles the class in order of preference: the explicit class, then the data asset's class if it
// is in memory, then its path as something to load. Customization assets join the same list. The
// request is then queued at once, left waiting on one async load, or cancelled.
void UQD_CharacterSpawningSubsystem::BeginAssetLoad(int32 HandleId) {
  FPendingCharacterSpawnHandle* Entry = FindPending(HandleId);
  if (!Entry) return;
  Entry->AssetsToLoad.clear();
  const UCharacterPrimaryDataAsset* DataAsset = Entry->CharacterDataAsset.Get();
  if (IsCharacterClass(Entry->ResolvedCharacterClass.Get())) {
    Entry->LoadedCharacterAssets.push_back(Entry->ResolvedCharacterClass.Get());
  } else if (DataAsset && IsCharacterClass(DataAsset->Character.Get())) {
    Entry->ResolvedCharacterClass = DataAsset->Character.Get();
    Entry->LoadedCharacterAssets.push_back(Entry->ResolvedCharacterClass.Get());
  } else if (DataAsset && !DataAsset->Character.IsNull()) {
    Entry->AssetsToLoad.push_back(DataAsset->Character.ToSoftObjectPath());
  }
  if (Entry->SpawnRequest.CharacterCustomization) {
    if (UQD_CharacterCustomizationSubsystem* Customization = UQD_CharacterCustomizationSubsystem::Get()) {
      Customization->GatherDescriptorAssets(*Entry->SpawnRequest.CharacterCustomization, Entry->AssetsToLoad);
    }
  }

  TArray<FSoftObjectPath> Unloaded;
  for (const FSoftObjectPath& Path : Entry->AssetsToLoad) {
    // Assets already in memory are only referenced, so a request with nothing left to load skips
    // the async load altogether.
    if (UObject* Object = Path.ResolveObject()) {
      Entry->LoadedCharacterAssets.push_back(Object);
    } else {
      Unloaded.push_back(Path);
    }
  }
  // From here on AssetsToLoad holds just the missing paths; OnAssetsReady and Flush rely on that.
  Entry->AssetsToLoad = Unloaded;
  if (!Unloaded.empty()) {
    UAssetManager* AssetManager = GetAssetManager();
    TWeakObjectPtr<UQD_CharacterSpawningSubsystem> WeakThis(this);
    std::shared_ptr<FStreamableHandle> Handle =
        AssetManager ? AssetManager->GetStreamableManager().RequestAsyncLoad(
                           Unloaded, FStreamableDelegate::CreateLambda([WeakThis, HandleId]() {
                             if (UQD_CharacterSpawningSubsystem* Self = WeakThis.Get()) Self->OnCharacterAssetsLoaded(HandleId);
                           }))
                     : nullptr;
    if (!Handle) {
      CancelRequest(HandleId);
      return;
    }
    // Looked up again because the load may have completed, and the request ended, before the
    // handle was returned.
    if (FPendingCharacterSpawnHandle* Still = FindPending(HandleId)) Still->AssetLoadHandle = Handle;
    return;
  }
  if (!Entry->LoadedCharacterAssets.empty()) {
    OnAssetsReady(HandleId);
  } else {
    // Nothing was loaded and nothing is left to load, for example when the data asset names no
    // class and there is no customization.
    CancelRequest(HandleId);
  }
}

void UQD_CharacterSpawningSubsystem::OnCharacterAssetsLoaded(int32 SpawnHandleId) {
  // The request may have been cancelled while its assets were loading.
  if (FindPending(SpawnHandleId)) OnAssetsReady(SpawnHandleId);
}

void UQD_CharacterSpawningSubsystem::OnAssetsReady(int32 HandleId) {
  FPendingCharacterSpawnHandle* Entry = FindPending(HandleId);
  if (!Entry) return;
  if (Entry->AssetsToLoad.empty() && Entry->LoadedCharacterAssets.empty()) {
    CancelRequest(HandleId);
    return;
  }
  for (const FSoftObjectPath& Path : Entry->AssetsToLoad) {
    // A path that still does not resolve is dropped. If it was the class, SpawnCharacter refuses
    // the request; a missing customization asset does not stop the spawn.
    if (UObject* Object = Path.ResolveObject()) Entry->LoadedCharacterAssets.push_back(Object);
  }
  Entry->AssetsToLoad.clear();
  if (!IsCharacterClass(Entry->ResolvedCharacterClass.Get()) && Entry->CharacterDataAsset) {
    // A class that had to be loaded can be resolved only now.
    Entry->ResolvedCharacterClass = Entry->CharacterDataAsset->Character.Get();
  }
  for (int32 Queued : ReadyQueue) {
    if (Queued == HandleId) return;
  }
  // The queue follows the order in which requests became ready: if request 3 finishes loading
  // before request 2, it spawns first.
  ReadyQueue.push_back(HandleId);
}

void UQD_CharacterSpawningSubsystem::ProcessReadyQueue(bool bFlush) {
  // A flush asked for inside a spawn's callback (a same-frame request made there) runs at once:
  // the entry being spawned has left the queue and the pending list already.
  if (ReadyQueue.empty() || (bProcessingQueue && !bFlush)) return;
  // Saved so that a nested flush leaves the flag set for the outer loop that is still running.
  const bool bOuter = bProcessingQueue;
  bProcessingQueue = true;
  const double Start = Now();
  // The budget is checked after each id, so the first is always handled. If one spawn takes 1.5
  // ms, a second still starts; if that brings the total to 3.5 ms, the rest wait for the next
  // tick.
  do {
    const int32 Id = ReadyQueue.front();
    ReadyQueue.erase(ReadyQueue.begin());
    int32 Index = INDEX_NONE;
    for (int32 I = 0; I < Num(PendingSpawnHandles); ++I) {
      if (PendingSpawnHandles[I].HandleId == Id) Index = I;
    }
    // The request has ended since it was queued. In a do loop, continue jumps to the condition, so
    // the budget and the empty queue are still checked.
    if (Index == INDEX_NONE) continue;
    // Moved out before spawning because the callbacks may add or cancel requests, which changes
    // the array. Cancelling this id from inside a callback finds nothing.
    FPendingCharacterSpawnHandle Entry = std::move(PendingSpawnHandles[Index]);
    PendingSpawnHandles.erase(PendingSpawnHandles.begin() + Index);
    if (!SpawnCharacter(Entry)) Entry.SpawnRequest.OnCharacterSpawnFailed.ExecuteIfBound(Id);
    // Leaving scope lets go of the entry's loaded assets.
  } while (!ReadyQueue.empty() && (bFlush || IsWithinBudget(Start, Now())));
  bProcessingQueue = bOuter;
}

// Returning false makes ProcessReadyQueue run the failure callback. Everything is checked again
// here because time may have passed since the request was made.
bool UQD_CharacterSpawningSubsystem::SpawnCharacter(FPendingCharacterSpawnHandle& Entry) {
  UWorld* World = GetWorld();
  UCharacterPrimaryDataAsset* DataAsset = Entry.CharacterDataAsset.Get();
  UClass* Class = Entry.ResolvedCharacterClass.Get();
  if (!World || !IsValid(DataAsset) || !IsCharacterClass(Class)) return false;
  const FCharacterSpawnRequest& Request = Entry.SpawnRequest;
  const FCharacterSpawnTarget& Target = Request.CharacterSpawnTarget;
  const AActor* TargetActor = Target.TargetActor.Get();
  const USceneComponent* TargetComponent = Target.TargetComponent.Get();
  // Targets are held weakly and may have gone while assets loaded. The request then fails instead
  // of falling back to TargetLocation.
  if (Target.TargetType == ECharacterSpawnTargetType::Actor && !IsValid(TargetActor)) return false;
  if (Target.TargetType == ECharacterSpawnTargetType::Component && !IsValid(TargetComponent)) return false;

  FVector Location = Target.TargetLocation;
  FRotator Rotation = Target.TargetRotation;
  if (Target.TargetType == ECharacterSpawnTargetType::Component) {
    Location = TargetComponent->GetComponentLocation();
    Rotation = TargetComponent->GetComponentRotation();
  } else if (Target.TargetType == ECharacterSpawnTargetType::Actor) {
    const USceneComponent* Root = TargetActor->GetRootComponent();
    // A target actor without a root component places the character at the world origin.
    Location = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
    Rotation = Root ? Root->GetComponentRotation() : FRotator::ZeroRotator;
  }
  // Unless the request asks for rotation, the target's rotation is dropped, including an explicit
  // TargetRotation.
  if (!Request.UseRotationForSpawning) Rotation = FRotator::ZeroRotator;
  if (const auto* Default = Cast<ACharacter>(Class->GetDefaultObject())) {
    if (const UCapsuleComponent* Capsule = Default->GetCapsuleComponent()) {
      // Lifts the actor so that its feet, not its centre, are at the target. The class default
      // supplies the capsule because no instance exists yet. A half height of 90 with a Z scale of
      // 0.5 turns target Z 10 into 55.
      Location.Z += Capsule->CapsuleHalfHeight * Capsule->GetRelativeScale3D().Z;
    }
  }
  const FTransform SpawnTransform(Rotation, Location, FVector(1.0, 1.0, 1.0));

  FActorSpawnParameters Params;
  // Overlapping something at the target does not prevent the spawn.
  Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
  // Construction is always held back, even for ordinary requests, so that the data asset is set
  // and the acceptance callback has answered before it finishes.
  Params.bDeferConstruction = true;
  Params.NameMode = ESpawnActorNameMode::Requested;
  AActor* Spawned = World->SpawnActor(Class, &SpawnTransform, Params);
  auto* Character = Cast<ACharacter>(Spawned);
  if (!Character) {
    if (Spawned) Spawned->Destroy();
    return false;
  }
  // The character knows what it is from the first moment: its data asset is the request's.
  if (auto* Base = Cast<AQD_CharacterBase>(Character); Base && !Base->CharacterDataAsset) Base->CharacterDataAsset = DataAsset;
  if (Request.CanAcceptSpawnedCharacter.IsBound() && !Request.CanAcceptSpawnedCharacter.Execute(Character)) {
    // A refused character is destroyed before its construction finishes, and the request counts as
    // failed.
    Character->Destroy();
    return false;
  }
  // Must come before the spawned callback, so that listeners of an ordinary request receive a
  // finished character.
  if (!Request.DeferredSpawning) Character->FinishSpawning(SpawnTransform);
  const FGameplayTag Tag = DataAsset->CharacterTag;
  Request.OnCharacterSpawned.ExecuteIfBound(Tag, Character, Entry.HandleId);
  // The callback may have destroyed the character. That still counts as a successful spawn, but
  // the broadcast is skipped so that its listeners don't get a dying actor.
  if (!IsValid(Character) || Character->IsActorBeingDestroyed()) return true;
  OnCharacterSpawned.Broadcast(Tag, Character, Entry.HandleId);
  return true;
}

void UQD_CharacterSpawningSubsystem::CancelCharacterSpawnRequest(int32 HandleId, const UObject* WorldContextObject) {
  if (HandleId < 0) return;
  if (UQD_CharacterSpawningSubsystem* Subsystem = Get(WorldContextObject)) Subsystem->CancelRequest(HandleId);
}

void UQD_CharacterSpawningSubsystem::CancelRequest(int32 HandleId) {
  int32 Index = INDEX_NONE;
  for (int32 I = 0; I < Num(PendingSpawnHandles); ++I) {
    if (PendingSpawnHandles[I].HandleId == HandleId) Index = I;
  }
  if (Index == INDEX_NONE) return;
  // The entry leaves the pending list before anything else happens, so a failure callback that
  // makes or cancels requests meets a consistent state. An id that has already ended returns above
  // without a second callback.
  FPendingCharacterSpawnHandle Entry = std::move(PendingSpawnHandles[Index]);
  PendingSpawnHandles.erase(PendingSpawnHandles.begin() + Index);
  if (Entry.DataAssetLoadHandle && Entry.DataAssetLoadHandle->IsLoadingInProgress()) Entry.DataAssetLoadHandle->CancelHandle();
  if (Entry.AssetLoadHandle) Entry.AssetLoadHandle->CancelHandle();
  for (auto It = ReadyQueue.begin(); It != ReadyQueue.end();) {
    It = *It == HandleId ? ReadyQueue.erase(It) : It + 1;
  }
  Entry.SpawnRequest.OnCharacterSpawnFailed.ExecuteIfBound(HandleId);
}

void UQD_CharacterSpawningSubsystem::Flush() {
  // The ids are copied because the loop can cancel requests and change the array. Requests added
  // by callbacks meanwhile are not loaded here.
  TArray<int32> Ids;
  for (const FPendingCharacterSpawnHandle& Entry : PendingSpawnHandles) Ids.push_back(Entry.HandleId);
  bool bQueuedAny = false;
  for (int32 Id : Ids) {
    FPendingCharacterSpawnHandle* Entry = FindPending(Id);
    if (!Entry) continue;
    if (!Entry->bDataAssetHandled) {
      // The local copy keeps the handle alive if its callback ends the request during the wait.
      if (std::shared_ptr<FStreamableHandle> Handle = Entry->DataAssetLoadHandle) Handle->WaitUntilComplete();
      OnCharacterPrimaryDataAssetLoaded(Id);
    }
    Entry = FindPending(Id);
    // The previous step may have cancelled the request. An empty list means there is nothing left
    // to load.
    if (!Entry || Entry->AssetsToLoad.empty()) continue;
    if (Entry->AssetLoadHandle) {
      // The async load is cancelled first because the same paths are loaded synchronously just
      // below.
      Entry->AssetLoadHandle->CancelHandle();
      Entry->AssetLoadHandle = nullptr;
    }
    for (const FSoftObjectPath& Path : Entry->AssetsToLoad) {
      if (UObject* Object = Path.TryLoad()) Entry->LoadedCharacterAssets.push_back(Object);
    }
    OnAssetsReady(Id);
    bQueuedAny = true;
  }
  if (bQueuedAny) {
    if (UAssetManager* AssetManager = GetAssetManager()) AssetManager->GetStreamableManager().FlushPendingLoads();
  }
  // Runs even when this flush queued nothing, since requests that were ready beforehand must spawn
  // too. The time budget does not apply.
  ProcessReadyQueue(true);
}
