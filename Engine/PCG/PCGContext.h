#pragma once
// The execution context of a procedural node: its inputs and outputs, the node and its
// settings, the component that runs the graph ("source") and the task's name, the seed, the
// assets it loads, the objects it made off the game thread (kept from the garbage collector
// until the executor takes them), a cancel flag and the time-slice clock.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "Core/CoreMinimal.h"
#include "Object/Class.h"
#include "Object/WeakObjectPtr.h"
#include "PCG/PCGData.h"

class UPCGSettings;
class UPCGNode;
class UPCGComponent;
class UActorComponent;
struct FStreamableHandle;

namespace PCGHelpers {
// Mixes two seeds as the procedural plug-in does.
int32 ComputeSeed(int32 A, int32 B);
}  // namespace PCGHelpers

enum class EPCGExecutionPhase : uint8 { NotExecuted, PrepareData, Execute, Done };

struct FPCGContext {
  QD_STRUCT(FPCGContext)

  FPCGContext() = default;
  FPCGContext(const FPCGContext&) = default;
  FPCGContext& operator=(const FPCGContext&) = default;
  virtual ~FPCGContext() = default;

  // The node settings' seed (the plug-in's default is 42).
  int32 SettingsSeed = 42;
  // The seed of the component that runs the graph, when there is one.
  std::optional<int32> SourceComponentSeed;

  // The settings' seed mixed with the component's; the component's alone without settings;
  // 42 without either.
  int32 GetSeed() const {
    if (!bHasSettings) return SourceComponentSeed ? *SourceComponentSeed : 42;
    return SourceComponentSeed ? PCGHelpers::ComputeSeed(SettingsSeed, *SourceComponentSeed) : SettingsSeed;
  }

  FPCGDataCollection InputData;
  FPCGDataCollection OutputData;
  const UPCGNode* Node = nullptr;
  // The settings with the graph's overrides applied (the node's own without overrides).
  const UPCGSettings* Settings = nullptr;
  bool bHasSettings = true;
  TWeakObjectPtr<UActorComponent> SourceComponent;
  FString TaskName;
  EPCGExecutionPhase CurrentPhase = EPCGExecutionPhase::NotExecuted;

  template <typename T>
  const T* GetInputSettings() const {
    return Cast<T>(const_cast<UPCGSettings*>(Settings));
  }
  UPCGComponent* GetSourceComponent() const;
  // "UnknownSource" without a component.
  FString GetComponentName() const;
  // "UnknownTask" without a task name.
  FString GetTaskName() const;

  // Makes an object for the node's output from any thread. On the game thread it is made at
  // once; elsewhere it is made on the game thread (where the collector runs, so it cannot be
  // collected half-made) while the caller waits, and is kept referenced by the context.
  // Context may be null (then only the game thread can create).
  template <typename T>
  static T* NewObject_AnyThread(FPCGContext* Context, UClass* Class = nullptr) {
    return Cast<T>(NewObjectAnyThreadImpl(Context, Class ? Class : T::StaticClass()));
  }
  // Objects made for this context, referenced until the executor takes the outputs.
  const TArray<TObjectPtr<UObject>>& GetManagedObjects() const { return ManagedObjects; }
  void KeepObject(UObject* Object);

  // Asynchronous loads through the asset manager's streamable handles. RequestResourceLoad
  // returns true when the assets are already in memory (nothing to wait for).
  bool bLoadRequested = false;
  std::shared_ptr<FStreamableHandle> LoadHandle;
  bool RequestResourceLoad(const TArray<FSoftObjectPath>& Paths);
  bool IsLoadComplete() const;

  // Set by the executor to stop a node that checks it.
  std::shared_ptr<std::atomic<bool>> CancelFlag = std::make_shared<std::atomic<bool>>(false);
  bool IsCancelled() const { return CancelFlag && CancelFlag->load(); }

  // Time slices: a node doing a long job asks whether its slice (started by StartTimeSlice) is
  // used up. The clock is the executor's (tests inject one).
  std::function<double()> Clock;
  double SliceStart = 0.0;
  double SliceSeconds = 0.004;
  void StartTimeSlice();
  bool ShouldStop() const;

 private:
  static UObject* NewObjectAnyThreadImpl(FPCGContext* Context, UClass* Class);
  TArray<TObjectPtr<UObject>> ManagedObjects;
};

// Logging in the node's form, "[<component> - <task>]: <message>", to LogPCG.
DECLARE_LOG_CATEGORY_EXTERN(LogPCG, Log, All)
namespace PCGLog {
void LogError(const FPCGContext* Context, const FText& Message);
void LogWarning(const FPCGContext* Context, const FText& Message);
void LogVerbose(const FPCGContext* Context, const FText& Message);
FString FormatMessage(const FPCGContext* Context, const FString& Message);
}  // namespace PCGLog

#define PCGE_LOG_C(Verbosity, Context, Message)                                                             \
  do {                                                                                                      \
    if (!LogPCG.IsSuppressed(ELogVerbosity::Verbosity)) {                                                   \
      ::FLogRouter::Log(LogPCG, ELogVerbosity::Verbosity, PCGLog::FormatMessage((Context), (Message).ToString())); \
    }                                                                                                       \
  } while (0)
