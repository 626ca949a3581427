/*
 * Collects the log lines written while a console command runs and sends them to that command's
 * sink. A scope makes an execution context current on its thread, the log capture appends lines to
 * the context's pending messages, and a flush passes them on in batches followed by a state text.
 * Holds taken by deferred work keep the state at pending until they are released.
 * UQD_ConsoleExecution writes through the log too, so its text takes the same path.
 */
#include "QD_ConsoleExecution.h"

#include <algorithm>
#include <cstring>

#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "QD_ConsoleRegistry.h"

QD_IMPLEMENT_CLASS(UQD_ConsoleExecution, QDDeveloperConsole) {
  R.Property("Player", &UQD_ConsoleExecution::Player);
  R.Property("Handler", &UQD_ConsoleExecution::Handler);
}

namespace {
thread_local FQD_ConsoleExecutionContextRef GCurrentContext;
// A plain copy of GCurrentContext's pointer: a trivially destructible thread-local needs no
// initialisation check, and the initial-exec model needs no lookup call, so the log capture's
// test of every line is one memory read.
__attribute__((tls_model("initial-exec"))) thread_local FQD_ConsoleExecutionContext* GCurrentContextRaw = nullptr;

// Both thread-locals must change together, so they are written only here. The raw pointer switches
// first: the assignment after it may destroy the old context, and the raw pointer must not still
// refer to it then.
void StoreCurrentContext(FQD_ConsoleExecutionContextRef Context) {
  GCurrentContextRaw = Context.get();
  GCurrentContext = std::move(Context);
}
const int32 TruncatedLength = static_cast<int32>(std::strlen(QD_ConsoleLimits::TruncatedText));

void AppendToPending(FQD_ConsoleExecutionContext& Context, const FString& Text, EQD_ConsoleOutputLevel Level,
                     const FString& Category) {
  // Text that continues the last message's level and category is joined to it, which keeps the
  // number of messages low.
  if (!Context.Pending.empty() && Context.Pending.back().Level == Level && Context.Pending.back().Category == Category) {
    Context.Pending.back().Text += Text;
  } else {
    Context.Pending.push_back(FQD_ConsoleOutputMessage{Text, Level, Category});
  }
  // A flush does not reset this count, so the output limit covers the whole life of the context
  // and not one flush.
  Context.CharacterCount += Text.Len();
}
}  // namespace

FQD_ConsoleExecutionContextRef CreateExecutionContext(FQD_ConsoleOutputSink Sink) {
  auto Context = std::make_shared<FQD_ConsoleExecutionContext>();
  Context->Sink = std::move(Sink);
  return Context;
}

FQD_ConsoleExecutionContextRef GetCurrentExecutionContext() { return GCurrentContext; }
void SetCurrentExecutionContext(FQD_ConsoleExecutionContextRef Context) { StoreCurrentContext(std::move(Context)); }

void AppendCapturedLine(FQD_ConsoleExecutionContext& Context, const FString& Text, EQD_ConsoleOutputLevel Level,
                        const FString& Category) {
  if (!Context.Sink || Context.bTruncated) return;
  // Room leaves space for the truncation notice. With a limit of 100, 70 used and a notice of 10,
  // Room is 20: a line of 19 fits with its newline, and one of 20 is cut to 19.
  const int32 Room = QD_ConsoleLimits::MaxOutputCharacters - Context.CharacterCount - TruncatedLength;
  const bool bLinesFull = Context.LineCount >= QD_ConsoleLimits::MaxOutputLines;
  if (Room < Text.Len() + 1 || bLinesFull) {
    // Only the character limit leaves part of the line; once the line limit is reached the new
    // line is dropped whole.
    if (!bLinesFull && Room > 0) AppendToPending(Context, Text.Left(Room - 1) + "\n", Level, Category);
    // From here on the context takes no more lines, so the notice is added once.
    Context.bTruncated = true;
    AppendToPending(Context, QD_ConsoleLimits::TruncatedText, EQD_ConsoleOutputLevel::Warning, FString());
  } else {
    AppendToPending(Context, Text + "\n", Level, Category);
  }
  ++Context.LineCount;
}

void FlushExecutionContext(const FQD_ConsoleExecutionContextRef& Context) {
  if (!Context || !Context->bDispatched || !Context->Sink) return;
  // Pending is emptied before the sink is called, so text added during the sends waits for the
  // next flush and is not sent twice.
  TArray<FQD_ConsoleOutputMessage> Taken = std::move(Context->Pending);
  Context->Pending.clear();
  // Lines logged while sending belong to nobody's output.
  FQD_ConsoleExecutionScope NotCaptured(nullptr);
  TArray<FQD_ConsoleOutputMessage> Batch;
  int32 BatchCharacters = 0;
  for (const FQD_ConsoleOutputMessage& Message : Taken) {
    int32 Offset = 0;
    while (Offset < Message.Text.Len()) {
      // A full batch is sent before the next piece is measured, so Piece is at least 1 and the
      // loop always advances.
      if (BatchCharacters >= QD_ConsoleLimits::MaxBatchCharacters ||
          Num(Batch) >= QD_ConsoleLimits::MaxBatchMessages) {
        Context->Sink(Batch, FString());
        Batch.clear();
        BatchCharacters = 0;
      }
      // Long messages are split across batches: with a batch limit of 100, a message of 250 goes
      // out as 100, 100 and 50, each piece keeping its level and category.
      const int32 Piece = std::min(Message.Text.Len() - Offset, QD_ConsoleLimits::MaxBatchCharacters - BatchCharacters);
      Batch.push_back(FQD_ConsoleOutputMessage{Message.Text.Mid(Offset, Piece), Message.Level, Message.Category});
      BatchCharacters += Piece;
      Offset += Piece;
    }
  }
  if (!Batch.empty()) Context->Sink(Batch, FString());
  // Failure outranks open holds. The state is sent last and without messages, even if there was no
  // output.
  const FString State = Context->bFailed ? "Failed" : (Context->HoldCount > 0 ? "Pending output" : "Dispatched");
  Context->Sink({}, State);
}

EQD_ConsoleOutputLevel OutputLevelFromVerbosity(ELogVerbosity::Type Verbosity) {
  switch (Verbosity) {
    case ELogVerbosity::Fatal: return EQD_ConsoleOutputLevel::Fatal;
    case ELogVerbosity::Error: return EQD_ConsoleOutputLevel::Error;
    case ELogVerbosity::Warning: return EQD_ConsoleOutputLevel::Warning;
    case ELogVerbosity::Display: return EQD_ConsoleOutputLevel::Display;
    case ELogVerbosity::Verbose: return EQD_ConsoleOutputLevel::Verbose;
    case ELogVerbosity::VeryVerbose: return EQD_ConsoleOutputLevel::VeryVerbose;
    default: return EQD_ConsoleOutputLevel::Log;
  }
}

ELogVerbosity::Type VerbosityFromOutputLevel(EQD_ConsoleOutputLevel Level) {
  switch (Level) {
    case EQD_ConsoleOutputLevel::Display: return ELogVerbosity::Display;
    case EQD_ConsoleOutputLevel::Warning: return ELogVerbosity::Warning;
    // A fatal line from elsewhere is shown as an error; it never stops this program.
    case EQD_ConsoleOutputLevel::Error:
    case EQD_ConsoleOutputLevel::Fatal: return ELogVerbosity::Error;
    case EQD_ConsoleOutputLevel::Verbose: return ELogVerbosity::Verbose;
    case EQD_ConsoleOutputLevel::VeryVerbose: return ELogVerbosity::VeryVerbose;
    default: return ELogVerbosity::Log;
  }
}

// Previous is saved before the new context is stored, and the destructor puts it back. Scopes may
// nest if they end in reverse order on the same thread; a null context suspends capture.
FQD_ConsoleExecutionScope::FQD_ConsoleExecutionScope(FQD_ConsoleExecutionContextRef Context)
    : Previous(GCurrentContext) {
  StoreCurrentContext(std::move(Context));
}

FQD_ConsoleExecutionScope::~FQD_ConsoleExecutionScope() { StoreCurrentContext(std::move(Previous)); }

// Takes a hold on the context that is current at construction, which keeps the reported state at
// "Pending output" until Release. Without a current context it does nothing.
FQD_ConsoleDeferredExecution::FQD_ConsoleDeferredExecution() : Context(GCurrentContext) {
  if (Context) ++Context->HoldCount;
}

void FQD_ConsoleDeferredExecution::Release() {
  if (!Context) return;
  // Lowered before the flush, so releasing the last hold reports "Dispatched" unless the command
  // failed. Dropping Context afterwards makes a second Release harmless.
  --Context->HoldCount;
  FlushExecutionContext(Context);
  Context.reset();
}

void FQD_ConsoleOutputCapture::Serialize(const FLogLine& Line) {
  // One thread-local read when no command runs on this thread.
  FQD_ConsoleExecutionContext* Context = GCurrentContextRaw;
  if (!Context || Context->bTruncated) return;
  const FString Category = Line.Category.ToString();
  // The precision limits how much of a huge message is copied. The category prefix comes on top,
  // and AppendCapturedLine applies the exact limit.
  const FString Text = FString::Printf("[%s] %.*s", *Category, QD_ConsoleLimits::MaxOutputCharacters, *Line.Message);
  AppendCapturedLine(*Context, Text, OutputLevelFromVerbosity(Line.Verbosity), Category);
}

void UQD_ConsoleExecution::WriteAt(ELogVerbosity::Type Verbosity, const FString& Text) {
  // Makes this execution's context current again, because a deferred write can come long after the
  // command's own scope has ended. The log capture then finds the right context for the line.
  FQD_ConsoleExecutionScope Scope(Context);
  FLogRouter::LogPrintf(LogTemp, Verbosity, "%s", *Text);
  // Before dispatch the text just waits in Pending.
  if (Context && Context->bDispatched) FlushExecutionContext(Context);
}

void UQD_ConsoleExecution::Write(const FString& Text) {
  if (bCompleted) return;
  WriteAt(ELogVerbosity::Display, Text);
}

void UQD_ConsoleExecution::Fail(const FString& Message) {
  if (bCompleted) return;
  // Set before writing, so the flush inside WriteAt already reports "Failed".
  if (Context) Context->bFailed = true;
  WriteAt(ELogVerbosity::Error, Message);
}

void UQD_ConsoleExecution::Complete() {
  if (bCompleted) return;
  // Set before the flush below, so a call to Complete from within the sink returns at once and the
  // hold is given back only once.
  bCompleted = true;
  if (bDeferred && Context) {
    --Context->HoldCount;
    FlushExecutionContext(Context);
  }
  bDeferred = false;
  if (UQD_ConsoleRegistry* Registry = UQD_ConsoleRegistry::GetIfExists()) {
    auto& Active = Registry->ActiveExecutions;
    Active.erase(std::remove(Active.begin(), Active.end(), TObjectPtr<UQD_ConsoleExecution>(this)), Active.end());
  }
  Handler = nullptr;
}

// Takes a hold and an entry in ActiveExecutions, both of which Complete undoes. Repeated calls add
// nothing, and without a registry the execution is not deferred at all.
void UQD_ConsoleExecution::Defer() {
  UQD_ConsoleRegistry* Registry = UQD_ConsoleRegistry::GetIfExists();
  if (bDeferred || bCompleted || !Registry) return;
  if (Context) ++Context->HoldCount;
  bDeferred = true;
  Registry->ActiveExecutions.push_back(this);
}

bool UQD_ConsoleExecution::IsActive() const { return !bCompleted && Player.IsValid(); }

void UQD_ConsoleExecution::BeginDestroy() {
  // An execution destroyed without being completed still gives back its hold; otherwise its
  // command would stay at "Pending output".
  Complete();
  Context.reset();
  Super::BeginDestroy();
}

UWorld* UQD_ConsoleExecution::GetWorld() const {
  APlayerController* P = Player.Get();
  return IsValid(P) ? P->GetWorld() : nullptr;
}
