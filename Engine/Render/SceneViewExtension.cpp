/*
 * Keeps weak references to extensions and walks the post-processing locations in enum order,
 * feeding each callback's output to the next as scene colour.
 */
#include "Render/SceneViewExtension.h"

namespace {
TArray<std::weak_ptr<ISceneViewExtension>>& Extensions() {
  static TArray<std::weak_ptr<ISceneViewExtension>> List;
  return List;
}
}  // namespace

namespace SceneViewExtensions {
void Register(const std::shared_ptr<ISceneViewExtension>& Extension) {
  auto& List = Extensions();
  // Expired entries are removed only here; counting and rendering skip them.
  std::erase_if(List, [](const auto& Weak) { return Weak.expired(); });
  if (Extension) List.push_back(Extension);
}

int32 NumLiveExtensions() {
  int32 Count = 0;
  for (const auto& Weak : Extensions()) Count += Weak.expired() ? 0 : 1;
  return Count;
}

FScreenPassTexture RenderPostProcessing(const FSceneView& View, const FPostProcessMaterialInputs& Inputs) {
  FPostProcessMaterialInputs Current = Inputs;
  // Without callbacks the input scene colour is returned as it came.
  FScreenPassTexture Output = Inputs.SceneColor;
  for (int32 Pass = 0; Pass < static_cast<int32>(EPostProcessingPass::MAX); ++Pass) {
    FAfterPassCallbackDelegateArray Callbacks;
    // Iterates over a copy, so an extension that registers another while subscribing does not
    // invalidate the loop.
    for (const auto& Weak : TArray<std::weak_ptr<ISceneViewExtension>>(Extensions())) {
      if (auto Extension = Weak.lock()) Extension->SubscribeToPostProcessingPass(static_cast<EPostProcessingPass>(Pass), Callbacks, true);
    }
    for (auto& Callback : Callbacks) {
      Output = Callback(View, Current);
      Current.SceneColor = Output;
    }
  }
  return Output;
}
}  // namespace SceneViewExtensions
