#pragma once
// A volume render target: an asset whose GPU texture holds one float per texel. Initialising
// it makes a new texture (a new identity); clearing fills it with the clear colour's red.

#include <memory>

#include "Core/Math/Color.h"
#include "Object/Object.h"
#include "Render/RenderGraph.h"

enum class ETextureFilter : uint8 { Nearest, Bilinear, Trilinear, Default };
enum class EPixelFormat : uint8 { PF_Unknown, PF_R32_FLOAT, PF_FloatRGBA };

class FTextureRenderTargetResource {
 public:
  FTextureRHIRef GetTextureRHI() const { return Texture; }
  FTextureRHIRef Texture;
};

class UTextureRenderTargetVolume : public UObject {
  QD_CLASS(UTextureRenderTargetVolume, UObject)

  // Sizes are clamped to the texture limits.
  void Init(int32 InSizeX, int32 InSizeY, int32 InSizeZ, EPixelFormat InFormat);
  void UpdateResourceImmediate(bool bClearRenderTarget = true);
  FTextureRenderTargetResource* GameThread_GetRenderTargetResource() { return Resource.get(); }
  FTextureRenderTargetResource* GetResource() { return Resource.get(); }
  // Render commands hold the resource, so that it outlives the asset while they are queued.
  std::shared_ptr<FTextureRenderTargetResource> GetSharedResource() const { return Resource; }

  bool bCanCreateUAV = false;
  bool bForceLinearGamma = false;
  FLinearColor ClearColor = FLinearColor(0.0f, 1.0f, 0.0f, 1.0f);
  ETextureFilter Filter = ETextureFilter::Default;
  int32 SizeX = 0;
  int32 SizeY = 0;
  int32 SizeZ = 0;
  EPixelFormat OverrideFormat = EPixelFormat::PF_Unknown;
  int32 ClearCount = 0;

 private:
  std::shared_ptr<FTextureRenderTargetResource> Resource = std::make_shared<FTextureRenderTargetResource>();
};
