/*
 * Supplies a running node with seed mixing, object creation, asset loads, time slices and log
 * text. A worker that needs an object queues its creation on the game thread and blocks until it
 * is done, so the game thread must keep draining that queue meanwhile. Order counts elsewhere too:
 * RequestResourceLoad comes before polling IsLoadComplete, and StartTimeSlice before ShouldStop.
 */
#include "PCG/PCGContext.h"

#include "Core/Threading.h"
#include "Framework/AssetManager.h"
#include "Framework/StreamableManager.h"
#include "Object/Reflection.h"
#include "PCG/PCGComponent.h"
#include "World/ActorComponent.h"

DEFINE_LOG_CATEGORY(LogPCG)

QD_IMPLEMENT_STRUCT(FPCGContext, PCG) {
  R.Property("SettingsSeed", &FPCGContext::SettingsSeed);
  R.Property("SourceComponentSeed", &FPCGContext::SourceComponentSeed);
}

// Unsigned arithmetic wraps where signed would overflow. The multipliers differ, so swapping A and
// B generally changes the result. For 0 and 0 only the addends remain: 907633515 ^ 453816763 =
// 756404944.
int32 PCGHelpers::ComputeSeed(int32 A, int32 B) {
  const uint32 UA = static_cast<uint32>(A) * 196314165u + 907633515u;
  const uint32 UB = static_cast<uint32>(B) * 73148459u + 453816763u;
  return static_cast<int32>(UA ^ UB);
}

UPCGComponent* FPCGContext::GetSourceComponent() const { return Cast<UPCGComponent>(SourceComponent.Get()); }

FString FPCGContext::GetComponentName() const {
  const UActorComponent* Component = SourceComponent.Get();
  if (!Component) return "UnknownSource";
  const AActor* Owner = Component->GetOwner();
  return Owner ? Owner->GetName() : Component->GetName();
}

FString FPCGContext::GetTaskName() const { return TaskName.IsEmpty() ? FString("UnknownTask") : TaskName; }

void FPCGContext::KeepObject(UObject* Object) {
  if (Object) ManagedObjects.push_back(Object);
}

UObject* FPCGContext::NewObjectAnyThreadImpl(FPCGContext* Context, UClass* Class) {
  if (!Class) return nullptr;
  auto Make = [Class] { return NewObject<UObject>(GetTransientPackage(), Class); };
  if (IsInGameThread()) {
    UObject* Object = Make();
    if (Context) Context->KeepObject(Object);
    return Object;
  }
  // The object is made and referenced on the game thread in one step, so no collection can
  // see it unreferenced; the worker only waits.
  auto Promise = std::make_shared<TPromise<UObject*>>();
  TFuture<UObject*> Made = Promise->GetFuture();
  // The calling worker is blocked in Get while this runs, so it cannot touch ManagedObjects at the
  // same time.
  FGameThreadQueue::Get().Enqueue([Promise, Make, Context] {
    UObject* Object = Make();
    if (Context) Context->KeepObject(Object);
    Promise->SetValue(Object);
  });
  return Made.Get();
}

bool FPCGContext::RequestResourceLoad(const TArray<FSoftObjectPath>& Paths) {
  bool bAllLoaded = true;
  for (const FSoftObjectPath& Path : Paths) {
    if (!Path.ResolveObject()) bAllLoaded = false;
  }
  // Requested even when each path already resolves, so every call replaces LoadHandle.
  LoadHandle = UAssetManager::GetStreamableManager().RequestAsyncLoad(Paths);
  return bAllLoaded || !LoadHandle || LoadHandle->HasLoadCompleted();
}

// A cancelled load counts as complete, which ends the wait of a polling node; true therefore does
// not prove that the assets are in memory.
bool FPCGContext::IsLoadComplete() const { return !LoadHandle || LoadHandle->HasLoadCompleted() || LoadHandle->WasCanceled(); }

void FPCGContext::StartTimeSlice() { SliceStart = Clock ? Clock() : FPlatformTime::Seconds(); }

// Must read the same clock as StartTimeSlice. With a slice of 0.004 started at 10.0, 10.003 goes
// on and 10.005 stops.
bool FPCGContext::ShouldStop() const {
  const double Now = Clock ? Clock() : FPlatformTime::Seconds();
  return Now - SliceStart >= SliceSeconds;
}

namespace PCGLog {
FString FormatMessage(const FPCGContext* Context, const FString& Message) {
  if (!Context) return FString::Printf("[UnknownSource - UnknownTask]: %s", *Message);
  return FString::Printf("[%s - %s]: %s", *Context->GetComponentName(), *Context->GetTaskName(), *Message);
}
void LogError(const FPCGContext* Context, const FText& Message) { PCGE_LOG_C(Error, Context, Message); }
void LogWarning(const FPCGContext* Context, const FText& Message) { PCGE_LOG_C(Warning, Context, Message); }
void LogVerbose(const FPCGContext* Context, const FText& Message) { PCGE_LOG_C(Verbose, Context, Message); }
}  // namespace PCGLog
