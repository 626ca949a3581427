/*
 * Creates and clears a volume render target's texture; Init has to come first, because clearing
 * does nothing until a texture exists.
 */
#include "Render/TextureRenderTargetVolume.h"

#include <algorithm>

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UTextureRenderTargetVolume, Engine) {
  QD_PROPERTY(R, bCanCreateUAV, CPF_Edit);
  QD_PROPERTY(R, bForceLinearGamma, CPF_Edit);
  QD_PROPERTY(R, SizeX, CPF_Edit);
  QD_PROPERTY(R, SizeY, CPF_Edit);
  QD_PROPERTY(R, SizeZ, CPF_Edit);
}

namespace {
constexpr int32 MaxVolumeEdge = 256;
}

void UTextureRenderTargetVolume::Init(int32 InSizeX, int32 InSizeY, int32 InSizeZ, EPixelFormat InFormat) {
  // Each edge ends up within 1 to 256, so a request of 0 becomes 1 and 1000 becomes 256.
  SizeX = std::clamp(InSizeX, 1, MaxVolumeEdge);
  SizeY = std::clamp(InSizeY, 1, MaxVolumeEdge);
  SizeZ = std::clamp(InSizeZ, 1, MaxVolumeEdge);
  OverrideFormat = InFormat;
  // The texture is replaced inside the shared resource, so code already holding that resource sees
  // the new one.
  Resource->Texture = FRHITexture::Create(GetName(), FIntVector(SizeX, SizeY, SizeZ));
}

void UTextureRenderTargetVolume::UpdateResourceImmediate(bool bClearRenderTarget) {
  if (!Resource->Texture) return;
  if (bClearRenderTarget) {
    std::fill(Resource->Texture->Texels.begin(), Resource->Texture->Texels.end(), ClearColor.R);
    ++ClearCount;
  }
}
