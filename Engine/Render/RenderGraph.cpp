/*
 * Builds CPU-side textures with a unique identity each, and keeps one process-wide list of
 * recorded passes that drops its oldest entry when full.
 */
#include "Render/RenderGraph.h"

#include <atomic>

namespace {
std::atomic<uint64> GNextTextureId{1};
TArray<FRecordedPass> GPasses;
constexpr std::size_t MaxPasses = 4096;
// Volume render targets are at most a few hundred texels per edge.
constexpr int32 MaxEdge = 1024;
}  // namespace

std::shared_ptr<FRHITexture> FRHITexture::Create(const FString& Name, const FIntVector& Size) {
  auto Texture = std::make_shared<FRHITexture>();
  Texture->Name = Name;
  // A negative edge becomes 0 and gives an empty texel array; 2000 x 8 x 8 is stored as 1024 x 8 x
  // 8.
  Texture->Size = FIntVector(std::clamp(Size.X, 0, MaxEdge), std::clamp(Size.Y, 0, MaxEdge), std::clamp(Size.Z, 0, MaxEdge));
  Texture->Texels.assign(static_cast<size_t>(Texture->Size.X) * static_cast<size_t>(Texture->Size.Y) *
                             static_cast<size_t>(Texture->Size.Z),
                         0.0f);
  Texture->Id = GNextTextureId++;
  return Texture;
}

double FRecordedPass::Value(FName Name, int32 Index) const {
  auto It = Values.find(Name);
  // An unknown name and an index out of range both read as 0, so HasValue is needed to tell a
  // missing parameter from a zero.
  if (It == Values.end() || Index < 0 || Index >= Num(It->second)) return 0.0;
  return It->second[static_cast<size_t>(Index)];
}

namespace RenderPassRecorder {
void Record(FRecordedPass Pass) {
  // Erasing shifts the remaining passes, so references into GetPasses() do not survive a Record.
  if (GPasses.size() >= MaxPasses) GPasses.erase(GPasses.begin());
  GPasses.push_back(std::move(Pass));
}
const TArray<FRecordedPass>& GetPasses() { return GPasses; }
void Clear() { GPasses.clear(); }
int32 CountPasses(const FString& EventName) {
  int32 Count = 0;
  for (const FRecordedPass& Pass : GPasses) Count += Pass.EventName == EventName ? 1 : 0;
  return Count;
}
}  // namespace RenderPassRecorder
