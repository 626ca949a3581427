/*
 * Runs a voxel node as a two-step graph element. Preparation asks the settings for an output
 * object and hands it the context, seed and cancel flag; execution starts that output once and
 * then polls its future until the work is done. Errors gathered meanwhile wait in the output
 * behind a mutex and are logged just before it is released.
 */
#include "Voxel/VoxelPCG.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UVoxelPCGSettings, VoxelPCG) {
  R.ClassFlags(CLASS_Abstract);
  R.Property("bTrackLayerChanges", &UVoxelPCGSettings::bTrackLayerChanges, CPF_Edit);
}

namespace {
struct FVoxelPCGContext : FPCGContext {
  std::shared_ptr<FVoxelPCGOutput> Output;
  TFuture<void> Future;
  bool bStarted = false;
};

class FVoxelPCGElement : public IPCGElement {
 public:
  std::unique_ptr<FPCGContext> CreateContext() const override { return std::make_unique<FVoxelPCGContext>(); }
  // Both steps touch objects (the output is made from them, the write-back is polled).
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }

 protected:
  bool PrepareDataInternal(FPCGContext* InContext) const override {
    auto* Context = static_cast<FVoxelPCGContext*>(InContext);
    const auto* Settings = Context->GetInputSettings<UVoxelPCGSettings>();
    // Without settings or an output the step still succeeds, and ExecuteInternal then finishes at
    // once with no result.
    if (!Settings) return true;
    Context->Output = Settings->CreateOutput(*Context);
    if (Context->Output) {
      Context->Output->Context = Context;
      Context->Output->Seed = Context->GetSeed();
      Context->Output->CancelFlag = Context->CancelFlag;
    }
    return true;
  }

  bool ExecuteInternal(FPCGContext* InContext) const override {
    auto* Context = static_cast<FVoxelPCGContext*>(InContext);
    if (!Context->Output) return true;
    // Returning false below asks to be called again, so the flag keeps later polls from starting
    // Run a second time.
    if (!Context->bStarted) {
      Context->bStarted = true;
      Context->Future = Context->Output->Run();
    }
    // An invalid future counts as finished; otherwise the node would poll for ever.
    if (!Context->Future.IsValid() || Context->Future.IsReady()) {
      Context->Output->FlushMessages();
      Context->Output.reset();
      return true;
    }
    return false;
  }
};
}  // namespace

FPCGElementPtr UVoxelPCGSettings::CreateElement() const { return std::make_shared<FVoxelPCGElement>(); }

void FVoxelPCGOutput::AddError(FString Message) {
  std::lock_guard Guard(MessageLock);
  Errors.push_back(std::move(Message));
}

void FVoxelPCGOutput::FlushMessages() {
  // The list is swapped out under the lock and logged after it is released, so a worker calling
  // AddError does not wait for logging.
  TArray<FString> Pending;
  {
    std::lock_guard Guard(MessageLock);
    Pending.swap(Errors);
  }
  for (const FString& Message : Pending) QD::Voxel::LogPCGError(Context, Message);
}

namespace QD::Voxel {
void LogPCGError(const FPCGContext* Context, const FString& Pattern, const FString& Argument) {
  PCGLog::LogError(Context, FText::FromString(Pattern.Replace("{0}", Argument)));
}

TFuture<void> MakeReadyFuture() {
  TPromise<void> Promise;
  Promise.SetValue();
  return Promise.GetFuture();
}
}  // namespace QD::Voxel
