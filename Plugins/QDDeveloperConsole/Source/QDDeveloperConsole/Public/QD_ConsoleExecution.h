#pragma once
// Executions and their output. Every dispatched command line runs inside an execution context
// that captures what the thread logs while it is current, bounded in characters and lines, and
// sends it on in batches when the dispatch has returned. Work that finishes later holds the
// context open; handler commands receive a UQD_ConsoleExecution.

#include <atomic>
#include <functional>
#include <memory>

#include "Core/Logging.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"
#include "QD_ConsoleTypes.h"

class APlayerController;

namespace QD_ConsoleLimits {
inline constexpr int32 MaxOutputCharacters = 65536;
inline constexpr int32 MaxOutputLines = 1024;
inline constexpr int32 MaxBatchCharacters = 4096;
inline constexpr int32 MaxBatchMessages = 32;
inline constexpr const char* TruncatedText = "[Command output truncated]\n";
}  // namespace QD_ConsoleLimits

// Where a context's batches go: the messages and a state text ("" for output, otherwise the
// final or pending state).
using FQD_ConsoleOutputSink = std::function<void(const TArray<FQD_ConsoleOutputMessage>& Messages, const FString& State)>;

struct FQD_ConsoleExecutionContext {
  FQD_ConsoleOutputSink Sink;
  std::atomic<int32> HoldCount{0};
  bool bDispatched = false;
  bool bTruncated = false;
  bool bFailed = false;
  TArray<FQD_ConsoleOutputMessage> Pending;
  int32 CharacterCount = 0;
  int32 LineCount = 0;
};
using FQD_ConsoleExecutionContextRef = std::shared_ptr<FQD_ConsoleExecutionContext>;

FQD_ConsoleExecutionContextRef CreateExecutionContext(FQD_ConsoleOutputSink Sink);
void FlushExecutionContext(const FQD_ConsoleExecutionContextRef& Context);
void AppendCapturedLine(FQD_ConsoleExecutionContext& Context, const FString& Text, EQD_ConsoleOutputLevel Level,
                        const FString& Category);
// The thread's current context (none when no command runs on this thread).
FQD_ConsoleExecutionContextRef GetCurrentExecutionContext();
void SetCurrentExecutionContext(FQD_ConsoleExecutionContextRef Context);
EQD_ConsoleOutputLevel OutputLevelFromVerbosity(ELogVerbosity::Type Verbosity);
ELogVerbosity::Type VerbosityFromOutputLevel(EQD_ConsoleOutputLevel Level);

// Makes a context current for its lifetime and restores the previous one.
class FQD_ConsoleExecutionScope {
 public:
  explicit FQD_ConsoleExecutionScope(FQD_ConsoleExecutionContextRef Context);
  ~FQD_ConsoleExecutionScope();
  FQD_ConsoleExecutionScope(const FQD_ConsoleExecutionScope&) = delete;
  FQD_ConsoleExecutionScope& operator=(const FQD_ConsoleExecutionScope&) = delete;

 private:
  FQD_ConsoleExecutionContextRef Previous;
};

// Holds the thread's current context open until released (or destroyed).
class FQD_ConsoleDeferredExecution {
 public:
  FQD_ConsoleDeferredExecution();
  ~FQD_ConsoleDeferredExecution() { Release(); }
  FQD_ConsoleDeferredExecution(const FQD_ConsoleDeferredExecution&) = delete;
  FQD_ConsoleDeferredExecution& operator=(const FQD_ConsoleDeferredExecution&) = delete;
  void Release();
  const FQD_ConsoleExecutionContextRef& GetContext() const { return Context; }

 private:
  FQD_ConsoleExecutionContextRef Context;
};

// Captures the lines of threads that have a current context; registered with the log by the
// module.
class FQD_ConsoleOutputCapture : public FOutputDevice {
 public:
  void Serialize(const FLogLine& Line) override;
};

class UQD_ConsoleExecution : public UObject {
  QD_CLASS(UQD_ConsoleExecution, UObject)

  void Write(const FString& Text);
  // Marks the execution failed and writes Message as an error; does not complete it.
  void Fail(const FString& Message);
  void Complete();
  // Keeps the execution open after its handler returns, until Complete.
  void Defer();
  bool IsActive() const;
  bool IsDeferred() const { return bDeferred; }
  bool IsCompleted() const { return bCompleted; }

  void BeginDestroy() override;
  UWorld* GetWorld() const override;

  TWeakObjectPtr<APlayerController> Player;
  TObjectPtr<UObject> Handler;
  FQD_ConsoleExecutionContextRef Context;

 private:
  void WriteAt(ELogVerbosity::Type Verbosity, const FString& Text);
  bool bDeferred = false;
  bool bCompleted = false;
};
