// The blend pass: where it is added, the clamps of what it is given, and the noise texture.

#include <gtest/gtest.h>

#include "Core/Console.h"
#include "MeshBlendSubSystem.h"
#include "Object/ModuleManager.h"
#include "Object/UObjectGlobals.h"
#include "Render/RenderGraph.h"
#include "Render/ShaderCore.h"
#include "Testing/EngineTestFixture.h"
#include "UI/Texture2D.h"

namespace {

// The result goes unchecked into the calls below, so a name must already be registered when a test
// uses it.
IConsoleVariable* Var(const char* Name) { return IConsoleManager::Get().FindConsoleVariable(Name); }

// Console variables, the shader platform and the pass recorder are shared by the whole process, so
// a test has to leave them as it found them; otherwise its settings would show up in the next one.
class MeshBlendPassTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    RenderPassRecorder::Clear();
    ShaderPlatform::ResetForTesting();
  }
  void TearDown() override {
    // Console values outlive a test. A test that sets another variable has to add it here with its
    // default, written as the string that Set reads.
    for (const auto& [Name, Default] : {std::pair{"r.MeshBlend.Quality", "2"}, std::pair{"r.MeshBlend.Visualize", "0"},
                                        std::pair{"r.MeshBlend.FrameDither", "1"}, std::pair{"r.MeshBlend.SlopeFactor", "2"},
                                        std::pair{"r.MeshBlend.NoiseTileSize", "10"}, std::pair{"r.MeshBlend.NoiseOffset", "0"},
                                        std::pair{"r.MeshBlend.NoiseTexture", ""}}) {
      Var(Name)->Set(Default);
    }
    // Set apart from the loop because this one is given a bool, not a string.
    Var("r.MeshBlend.Enable")->Set(true);
    ShaderPlatform::ResetForTesting();
    RenderPassRecorder::Clear();
    FEngineTestFixture::TearDown();
  }
  // Renders one view and returns the blend passes it recorded.
  TArray<FRecordedPass> RenderView() {
    // Starting from an empty recorder makes the result that of this one call, however often a test
    // renders.
    RenderPassRecorder::Clear();
    FPostProcessMaterialInputs Inputs;
    Inputs.SceneColor = {FRHITexture::Create("SceneColor", FIntVector(4, 4, 1)), 4, 4};
    SceneViewExtensions::RenderPostProcessing(FSceneView{ShaderPlatform::Get()}, Inputs);
    TArray<FRecordedPass> Passes;
    // Other passes may be recorded in the same call, so the result keeps just those with this
    // event name.
    for (const FRecordedPass& Pass : RenderPassRecorder::GetPasses()) {
      if (Pass.EventName == "MeshBlend") Passes.push_back(Pass);
    }
    return Passes;
  }
  UMeshBlendSubSystem* Subsystem() const { return GEngine->GetEngineSubsystem<UMeshBlendSubSystem>(); }
};

TEST_F(MeshBlendPassTest, OneClampedPassPerViewOnDeferredPlatforms) {
  ASSERT_NE(Subsystem(), nullptr);
  TArray<FRecordedPass> Passes = RenderView();
  ASSERT_EQ(Passes.size(), 1u);
  EXPECT_EQ(Passes[0].Kind, ERecordedPassKind::Raster);
  EXPECT_EQ(Passes[0].Resources.at(FName("RenderTargets")), "MeshBlendRenderTarget");
  EXPECT_EQ(Passes[0].Value(FName("Size"), 3), 30.0);
  EXPECT_FLOAT_EQ(Passes[0].Value(FName("MinSize"), 0), 1.5f);
  // The shader reads scene colour, the scene textures, the view and blue noise, and draws the
  // whole output viewport.
  EXPECT_EQ(Passes[0].Shader, FName("FMeshBlendShaderPS"));
  EXPECT_EQ(Passes[0].Resources.at(FName("PostProcessInput")), "SceneColor");
  for (const char* Buffer : {"View", "SceneTexturesStruct", "BlueNoise", "NoiseTextureSampler"}) {
    EXPECT_FALSE(Passes[0].Resources.at(FName(Buffer)).empty()) << Buffer;
  }
  // The viewport follows the 4 by 4 scene colour that RenderView passes in.
  EXPECT_EQ(Passes[0].Value(FName("PostProcessOutput"), 0), 4.0);
  EXPECT_EQ(Passes[0].Value(FName("PostProcessOutput"), 1), 4.0);

  struct FCase {
    const char* Variable;
    const char* Value;
    const char* Parameter;
    double Expected;
  };
  // Each row sets one variable out of range and names the value it must come back as: Quality 0
  // gives 1 and 7 gives 4. The "nan" row matters because comparisons with NaN are false, so a
  // plain pair of range checks could let it through. Settings pile up from row to row, but a row
  // reads just its own parameter.
  for (const FCase& Case : {FCase{"r.MeshBlend.Quality", "0", "Quality", 1}, FCase{"r.MeshBlend.Quality", "7", "Quality", 4},
                            FCase{"r.MeshBlend.Visualize", "5", "Visualize", 2}, FCase{"r.MeshBlend.FrameDither", "-3", "FrameDither", 0},
                            FCase{"r.MeshBlend.NoiseTileSize", "0", "NoiseTileSize", 0.1f},
                            FCase{"r.MeshBlend.SlopeFactor", "0", "SlopeFactor", 1}, FCase{"r.MeshBlend.SlopeFactor", "nan", "SlopeFactor", 1},
                            FCase{"r.MeshBlend.NoiseOffset", "3", "NoiseOffset", 1}}) {
    Var(Case.Variable)->Set(Case.Value);
    Passes = RenderView();
    ASSERT_EQ(Passes.size(), 1u);
    // 0.1f widened to double is not 0.1, so both sides are narrowed to float before they are
    // compared.
    EXPECT_FLOAT_EQ(static_cast<float>(Passes[0].Value(FName(Case.Parameter))), static_cast<float>(Case.Expected))
        << Case.Variable << " = " << Case.Value;
  }
  // The rows above left Visualize at 5 and FrameDither at -3, so all three are set anew. Quality 7
  // must reach the permutation as 4, the same clamped value the shader parameter gets.
  Var("r.MeshBlend.Quality")->Set("7");
  Var("r.MeshBlend.Visualize")->Set("0");
  Var("r.MeshBlend.FrameDither")->Set("1");
  EXPECT_EQ(RenderView()[0].PermutationId, (FMeshBlendPermutation{4, 0, 1}).ToId());
}

TEST_F(MeshBlendPassTest, ForwardMobileAndDisabledGetNoPass) {
  // Each platform fails one condition: this one has the feature level but shades forward, the next
  // does not shade forward but has a mobile level.
  ShaderPlatform::SetForTesting({ERHIFeatureLevel::SM5, /*bForwardShading=*/true});
  EXPECT_TRUE(RenderView().empty());
  ShaderPlatform::SetForTesting({ERHIFeatureLevel::ES3_1, false});
  EXPECT_TRUE(RenderView().empty());
  // Back on the default platform, the Enable variable is the one reason left for having no pass.
  ShaderPlatform::ResetForTesting();
  Var("r.MeshBlend.Enable")->Set(false);
  EXPECT_TRUE(RenderView().empty());
}

TEST_F(MeshBlendPassTest, NoiseTextureLoadsTheDefaultAndKeepsItWhenAPathFails) {
  // Loaded as the subsystem starts: the plug-in's own record at the default path.
  UTexture2D* Default = Subsystem()->NoiseTexture.Get();
  ASSERT_NE(Default, nullptr);
  EXPECT_EQ(Default->GetPathName(), "/MeshBlend/Materials/TilingNoise05.TilingNoise05");
  EXPECT_EQ(Subsystem()->GetExtension()->NoiseTexture, Default);
  EXPECT_EQ(RenderView()[0].Resources.at(FName("NoiseTexture")), "MeshBlend_NoiseTexture");

  // The refresh finds no texture at this path and must leave the loaded one in place instead of
  // clearing it. It is run through the console command here and by a direct call further down,
  // which covers both ways in.
  Var("r.MeshBlend.NoiseTexture")->Set("/Game/Missing/Nothing.Nothing");
  FOutputDeviceCapture Out;
  EXPECT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput("r.MeshBlend.RefreshNoiseTexture", Out, nullptr));
  EXPECT_EQ(Subsystem()->NoiseTexture.Get(), Default);
  Var("r.MeshBlend.NoiseTexture")->Set("");
  Subsystem()->RefreshNoiseTexture();
  EXPECT_EQ(Subsystem()->NoiseTexture.Get(), Default) << "an empty path is the default again";
}

TEST(MeshBlendModule, RegistersItsPixelShader) {
  const FGlobalShaderType* Type = GlobalShaderTypes::Find(FName("FMeshBlendShaderPS"));
  ASSERT_NE(Type, nullptr);
  EXPECT_EQ(Type->SourceFile, "/Plugin/MeshBlend/MeshBlendPS.usf");
  EXPECT_EQ(Type->EntryPoint, "MeshBlendMainPS");
  EXPECT_EQ(Type->Frequency, EShaderFrequency::Pixel);
  EXPECT_EQ(Type->NumPermutations, 48);
}

TEST(MeshBlendModule, MapsItsShaderFolder) {
  // Dropping the mappings first means that the one found after loading comes from this module, and
  // that the whole list can be compared with empty after unloading.
  ShaderDirectories::ResetAllShaderSourceDirectoryMappings();
  FModuleManager::Get().LoadModule(FName("MeshBlend"));
  EXPECT_FALSE(ShaderDirectories::FindMapping("/Plugin/MeshBlend").empty());
  FModuleManager::Get().UnloadModule(FName("MeshBlend"));
  EXPECT_TRUE(ShaderDirectories::GetMappings().empty());
}

}  // namespace
