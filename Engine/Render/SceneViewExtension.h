#pragma once
// Scene view extensions: objects the renderer asks, for each view, whether they add passes at
// the post-processing locations. Headless the renderer is a driver that tools and tests run
// for a view; the passes added record themselves (RenderGraph.h).

#include <functional>
#include <memory>

#include "Core/CoreMinimal.h"
#include "Render/RenderGraph.h"
#include "Render/ShaderCore.h"

enum class EPostProcessingPass : uint8 { BeforeDOF = 0, AfterDOF, TranslucencyAfterDOF, SSRInput, ReplacingTonemapper, Tonemap, FXAA, VisualizeDepthOfField, MAX };

struct FScreenPassTexture {
  FTextureRHIRef Texture;
  int32 ViewRectWidth = 0;
  int32 ViewRectHeight = 0;
  bool IsValid() const { return Texture != nullptr && ViewRectWidth > 0 && ViewRectHeight > 0; }
};

struct FSceneView {
  FShaderPlatformInfo Platform;
  int32 Width = 1920;
  int32 Height = 1080;
};

struct FPostProcessMaterialInputs {
  FScreenPassTexture SceneColor;
  // The chain's override output; a pass writes there when it is valid.
  FScreenPassTexture OverrideOutput;
};

using FAfterPassCallback = std::function<FScreenPassTexture(const FSceneView&, const FPostProcessMaterialInputs&)>;
using FAfterPassCallbackDelegateArray = TArray<FAfterPassCallback>;

class ISceneViewExtension {
 public:
  virtual ~ISceneViewExtension() = default;
  virtual void SubscribeToPostProcessingPass(EPostProcessingPass Pass, FAfterPassCallbackDelegateArray& InOutPassCallbacks,
                                             bool bIsPassEnabled) {}
};

namespace SceneViewExtensions {
// Keeps a weak reference; the extension lives as long as its owner's shared pointer.
void Register(const std::shared_ptr<ISceneViewExtension>& Extension);
template <typename T, typename... A>
std::shared_ptr<T> NewExtension(A&&... Args) {
  auto Extension = std::make_shared<T>(std::forward<A>(Args)...);
  Register(Extension);
  return Extension;
}
int32 NumLiveExtensions();
// The renderer's post-processing for one view: every location asks every live extension, and
// each callback runs with scene colour (and any override output). Returns the last output.
FScreenPassTexture RenderPostProcessing(const FSceneView& View, const FPostProcessMaterialInputs& Inputs);
}  // namespace SceneViewExtensions
