#pragma once
// Draws the blend: an engine subsystem registers a view extension that adds one full-screen
// pixel pass, "MeshBlend", before depth of field in every view, fed by the "r.MeshBlend."
// variables and the tiling noise texture.

#include <memory>

#include <array>
#include "Render/SceneViewExtension.h"
#include "World/EngineSubsystem.h"

class UTexture2D;

struct FMeshBlendGlobalData {
  std::array<float, 4> Size{};
  std::array<float, 4> MinSize{};
  float SlopeFactor = 2.0f;
  float NoiseFade = 0.5f;
  float NoiseOffset = 0.0f;
  float NoiseFactor = 0.3f;
  float NoiseTileSize = 10.0f;
};

// What the pass's shader is given, in its order: textures and uniform buffers by the name the
// render graph knows them under, the output's viewport in pixels.
struct FMeshBlendShaderParameters {
  FString NoiseTexture;
  FString NoiseTextureSampler;
  FMeshBlendGlobalData MeshBlend;
  FString BlueNoise;
  FString View;
  FString SceneTexturesStruct;
  FString SubstratePublic;  // empty without Substrate
  FIntVector PostProcessOutput;
  FString PostProcessInput;
  FString RenderTargets;  // colour target 0
};

// The pass's global pixel shader: its source, entry point and 48 permutations.
struct FMeshBlendShaderPS {
  static constexpr const char* Name = "FMeshBlendShaderPS";
  static constexpr const char* SourceFile = "/Plugin/MeshBlend/MeshBlendPS.usf";
  static constexpr const char* EntryPoint = "MeshBlendMainPS";
  static constexpr int32 NumPermutations = 48;
};

// The permutation the pass runs with; the fourth dimension is always on.
struct FMeshBlendPermutation {
  int32 Quality = 2;
  int32 Visualize = 0;
  int32 FrameDither = 1;
  // Quality 1..4, visualize 0..2, dither 0..1 and the on/off dimension: 48 in all.
  int32 ToId() const { return (((Quality - 1) * 3 + Visualize) * 2 + FrameDither) * 2 + 1; }
};

class FMeshBlendSceneViewExtension : public ISceneViewExtension {
 public:
  void SubscribeToPostProcessingPass(EPostProcessingPass Pass, FAfterPassCallbackDelegateArray& InOutPassCallbacks,
                                     bool bIsPassEnabled) override;
  FScreenPassTexture PostProcessPass(const FSceneView& View, const FPostProcessMaterialInputs& Inputs);

  // Handed over by the game thread; read by the pass.
  UTexture2D* NoiseTexture = nullptr;
};

namespace MeshBlend {
FMeshBlendGlobalData GatherGlobalData();
FMeshBlendPermutation GatherPermutation();
const char* const DefaultNoiseTexturePath = "/MeshBlend/Materials/TilingNoise05.TilingNoise05";
void AddMeshBlendPass(const FSceneView& View, const FScreenPassTexture& SceneColor, const FScreenPassTexture& Output,
                      UTexture2D* NoiseTexture);
}  // namespace MeshBlend

class UMeshBlendSubSystem : public UEngineSubsystem {
  QD_CLASS(UMeshBlendSubSystem, UEngineSubsystem)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;
  // Loads "r.MeshBlend.NoiseTexture" (empty: the default); a path that does not load keeps the
  // texture there was.
  void RefreshNoiseTexture();

  std::shared_ptr<FMeshBlendSceneViewExtension> GetExtension() const { return SceneViewExtension; }
  TObjectPtr<UTexture2D> NoiseTexture;

 private:
  std::shared_ptr<FMeshBlendSceneViewExtension> SceneViewExtension;
};
