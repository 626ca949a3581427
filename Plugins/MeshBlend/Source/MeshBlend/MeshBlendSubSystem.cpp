/*
 * Turns the "r.MeshBlend." console variables into shader values and records them as one raster
 * pass. The engine offers post-processing stages to the view extension, which hooks a callback
 * into one of them; that callback picks an output texture, gathers the settings through the
 * render-thread getters and hands the pass to the recorder. The subsystem owns the extension and
 * creates it before loading the noise texture, because loading copies the texture pointer into the
 * extension. The subsystem's reference is what keeps the texture alive for that raw pointer.
 */
#include "MeshBlendSubSystem.h"

#include <cmath>

#include "Core/Console.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/SoftObjectPath.h"
#include "Render/ShaderCore.h"
#include "UI/Texture2D.h"
#include "World/Engine.h"

// Transient because the texture is not state to save: Initialize loads it again from the path in
// the console variable.
QD_IMPLEMENT_CLASS(UMeshBlendSubSystem, MeshBlend) { QD_PROPERTY(R, NoiseTexture, CPF_Transient); }

namespace {
// GatherPermutation limits this to 1..4, one step for each name in the help text, so the default 2
// is Medium.
TAutoConsoleVariable<int32> CVarQuality("r.MeshBlend.Quality", 2, "Low, Medium, High, Epic", ECVF_Scalability);
TAutoConsoleVariable<int32> CVarVisualize("r.MeshBlend.Visualize", 0, "..");
TAutoConsoleVariable<int32> CVarFrameDither("r.MeshBlend.FrameDither", 1, "..");
// Each size class has a Size here and a MinSize below; GatherGlobalData packs both sets in the
// order small, medium, large, extra large.
TAutoConsoleVariable<float> CVarSmallSize("r.MeshBlend.Small.Size", 6.0f, "..");
TAutoConsoleVariable<float> CVarMediumSize("r.MeshBlend.Medium.Size", 10.0f, "..");
TAutoConsoleVariable<float> CVarLargeSize("r.MeshBlend.Large.Size", 20.0f, "..");
TAutoConsoleVariable<float> CVarExtraLargeSize("r.MeshBlend.ExtraLarge.Size", 30.0f, "..");
TAutoConsoleVariable<float> CVarSmallMinSize("r.MeshBlend.Small.MinSize", 1.5f, "..");
TAutoConsoleVariable<float> CVarMediumMinSize("r.MeshBlend.Medium.MinSize", 3.0f, "..");
TAutoConsoleVariable<float> CVarLargeMinSize("r.MeshBlend.Large.MinSize", 3.0f, "..");
TAutoConsoleVariable<float> CVarExtraLargeMinSize("r.MeshBlend.ExtraLarge.MinSize", 5.0f, "..");
TAutoConsoleVariable<float> CVarSlopeFactor("r.MeshBlend.SlopeFactor", 2.0f, "..");
TAutoConsoleVariable<float> CVarNoiseFactor("r.MeshBlend.NoiseFactor", 0.3f, "..");
TAutoConsoleVariable<float> CVarNoiseTileSize("r.MeshBlend.NoiseTileSize", 10.0f, "..");
TAutoConsoleVariable<float> CVarNoiseFade("r.MeshBlend.NoiseFade", 0.5f, "..");
TAutoConsoleVariable<float> CVarNoiseOffset("r.MeshBlend.NoiseOffset", 0.0f, "..");
TAutoConsoleVariable<FString> CVarNoiseTexture("r.MeshBlend.NoiseTexture", FString(), "..");

// Setting "r.MeshBlend.NoiseTexture" loads nothing by itself; this command reads the new path and
// swaps the texture. It does nothing while there is no engine or no subsystem.
FAutoConsoleCommand CmdRefreshNoiseTexture("r.MeshBlend.RefreshNoiseTexture", "...", FConsoleCommandDelegate([] {
                                             if (!GEngine) return;
                                             if (auto* Subsystem = GEngine->GetEngineSubsystem<UMeshBlendSubSystem>()) {
                                               Subsystem->RefreshNoiseTexture();
                                             }
                                           }));

// Registers the pixel shader from the constructor of a global object, so the type is known as soon
// as static initialization has run, with no call from the subsystem.
struct FShaderTypeRegistrant {
  FShaderTypeRegistrant() {
    FGlobalShaderType Type;
    Type.Name = FName(FMeshBlendShaderPS::Name);
    Type.SourceFile = FMeshBlendShaderPS::SourceFile;
    Type.EntryPoint = FMeshBlendShaderPS::EntryPoint;
    Type.Frequency = EShaderFrequency::Pixel;
    Type.NumPermutations = FMeshBlendShaderPS::NumPermutations;
    GlobalShaderTypes::Register(std::move(Type));
  }
} GShaderTypeRegistrant;

// Values outside the range, and not-a-number, go to the bound that was crossed.
float Clamp(float Value, float Low, float High) {
  // Comparisons with not-a-number are false, so std::max and std::min below would both hand it
  // through to the shader.
  if (std::isnan(Value)) return Low;
  return std::min(std::max(Value, Low), High);
}
int32 ClampInt(int32 Value, int32 Low, int32 High) { return std::min(std::max(Value, Low), High); }
}  // namespace

namespace MeshBlend {
FMeshBlendGlobalData GatherGlobalData() {
  FMeshBlendGlobalData Data;
  // Array slots 0 to 3 follow the numbers of EAutoBlendOption, Small to Extra_Large, so the order
  // here must not change on its own.
  Data.Size = {CVarSmallSize.GetValueOnRenderThread(), CVarMediumSize.GetValueOnRenderThread(),
               CVarLargeSize.GetValueOnRenderThread(), CVarExtraLargeSize.GetValueOnRenderThread()};
  Data.MinSize = {CVarSmallMinSize.GetValueOnRenderThread(), CVarMediumMinSize.GetValueOnRenderThread(),
                  CVarLargeMinSize.GetValueOnRenderThread(), CVarExtraLargeMinSize.GetValueOnRenderThread()};
  Data.SlopeFactor = Clamp(CVarSlopeFactor.GetValueOnRenderThread(), 1.0f, 100.0f);
  Data.NoiseFactor = Clamp(CVarNoiseFactor.GetValueOnRenderThread(), 0.0f, 5.0f);
  const float TileSize = CVarNoiseTileSize.GetValueOnRenderThread();
  // Has a lower bound only, so Clamp does not fit: 0 and negative sizes become 0.1, large ones
  // stay. Not-a-number needs its own case because std::max would return it.
  Data.NoiseTileSize = std::isnan(TileSize) ? 0.1f : std::max(TileSize, 0.1f);
  Data.NoiseFade = CVarNoiseFade.GetValueOnRenderThread();
  Data.NoiseOffset = Clamp(CVarNoiseOffset.GetValueOnRenderThread(), -1.0f, 1.0f);
  return Data;
}

FMeshBlendPermutation GatherPermutation() {
  FMeshBlendPermutation Permutation;
  // The ranges must match the dimensions in ToId. The defaults 2, 0 and 1 give ((1 * 3 + 0) * 2 +
  // 1) * 2 + 1 = 15, and the upper bounds give 47, the last of 48; a quality of 0 would give a
  // negative id.
  Permutation.Quality = ClampInt(CVarQuality.GetValueOnRenderThread(), 1, 4);
  Permutation.Visualize = ClampInt(CVarVisualize.GetValueOnRenderThread(), 0, 2);
  Permutation.FrameDither = ClampInt(CVarFrameDither.GetValueOnRenderThread(), 0, 1);
  return Permutation;
}

void AddMeshBlendPass(const FSceneView& View, const FScreenPassTexture& SceneColor, const FScreenPassTexture& Output,
                      UTexture2D* NoiseTexture) {
  const FMeshBlendPermutation Permutation = GatherPermutation();
  FMeshBlendShaderParameters Parameters;
  // The pass refers to resources by name, so a missing or invalid texture switches the name to the
  // dummy and the shader parameter stays bound.
  Parameters.NoiseTexture = IsValid(NoiseTexture) ? FString("MeshBlend_NoiseTexture") : FString("WhiteDummy");
  Parameters.NoiseTextureSampler = "StaticSampler_Bilinear_Wrap";
  Parameters.MeshBlend = GatherGlobalData();
  Parameters.BlueNoise = "BlueNoise";
  Parameters.View = "View";
  Parameters.SceneTexturesStruct = "SceneTextures";
  // Left empty otherwise, which is the signal further down to leave the resource out of the
  // recorded pass altogether.
  if (View.Platform.bSubstrate) Parameters.SubstratePublic = "SubstratePublic";
  Parameters.PostProcessOutput = FIntVector(Output.ViewRectWidth, Output.ViewRectHeight, 1);
  Parameters.PostProcessInput = SceneColor.Texture ? SceneColor.Texture->Name : FString();
  Parameters.RenderTargets = Output.Texture ? Output.Texture->Name : FString();

  const FMeshBlendGlobalData& Data = Parameters.MeshBlend;
  FRecordedPass Pass;
  Pass.Kind = ERecordedPassKind::Raster;
  Pass.EventName = "MeshBlend";
  Pass.Shader = FName(FMeshBlendShaderPS::Name);
  Pass.PermutationId = Permutation.ToId();
  Pass.Values[FName("Quality")] = {static_cast<double>(Permutation.Quality)};
  Pass.Values[FName("Visualize")] = {static_cast<double>(Permutation.Visualize)};
  Pass.Values[FName("FrameDither")] = {static_cast<double>(Permutation.FrameDither)};
  Pass.Values[FName("Size")] = {Data.Size[0], Data.Size[1], Data.Size[2], Data.Size[3]};
  Pass.Values[FName("MinSize")] = {Data.MinSize[0], Data.MinSize[1], Data.MinSize[2], Data.MinSize[3]};
  Pass.Values[FName("SlopeFactor")] = {Data.SlopeFactor};
  Pass.Values[FName("NoiseFade")] = {Data.NoiseFade};
  Pass.Values[FName("NoiseOffset")] = {Data.NoiseOffset};
  Pass.Values[FName("NoiseFactor")] = {Data.NoiseFactor};
  Pass.Values[FName("NoiseTileSize")] = {Data.NoiseTileSize};
  // Only width and height are recorded; the third component is the constant 1.
  Pass.Values[FName("PostProcessOutput")] = {static_cast<double>(Parameters.PostProcessOutput.X),
                                             static_cast<double>(Parameters.PostProcessOutput.Y)};
  Pass.Resources[FName("NoiseTexture")] = Parameters.NoiseTexture;
  Pass.Resources[FName("NoiseTextureSampler")] = Parameters.NoiseTextureSampler;
  Pass.Resources[FName("BlueNoise")] = Parameters.BlueNoise;
  Pass.Resources[FName("View")] = Parameters.View;
  Pass.Resources[FName("SceneTexturesStruct")] = Parameters.SceneTexturesStruct;
  if (!Parameters.SubstratePublic.empty()) Pass.Resources[FName("SubstratePublic")] = Parameters.SubstratePublic;
  Pass.Resources[FName("PostProcessInput")] = Parameters.PostProcessInput;
  Pass.Resources[FName("RenderTargets")] = Parameters.RenderTargets;
  RenderPassRecorder::Record(std::move(Pass));
}
}  // namespace MeshBlend

void FMeshBlendSceneViewExtension::SubscribeToPostProcessingPass(EPostProcessingPass Pass,
                                                                FAfterPassCallbackDelegateArray& InOutPassCallbacks,
                                                                bool bIsPassEnabled) {
  if (Pass != EPostProcessingPass::BeforeDOF) return;
  // The lookup by name is repeated until the variable is found, then the pointer is kept for later
  // calls. A variable that is not registered counts as switched off.
  static IConsoleVariable* EnableVariable = nullptr;
  if (!EnableVariable) EnableVariable = IConsoleManager::Get().FindConsoleVariable("r.MeshBlend.Enable");
  if (!EnableVariable || !EnableVariable->GetBool()) return;
  const FShaderPlatformInfo& Platform = ShaderPlatform::Get();
  // The pass is not added with forward shading or at feature level ES3_1, whatever the enable
  // variable says.
  if (Platform.bForwardShading || Platform.MaxFeatureLevel == ERHIFeatureLevel::ES3_1) return;
  // Captures this as a plain pointer, so the callback may only run while the extension is alive.
  InOutPassCallbacks.push_back([this](const FSceneView& View, const FPostProcessMaterialInputs& Inputs) {
    return PostProcessPass(View, Inputs);
  });
}

FScreenPassTexture FMeshBlendSceneViewExtension::PostProcessPass(const FSceneView& View,
                                                                 const FPostProcessMaterialInputs& Inputs) {
  FScreenPassTexture Output = Inputs.OverrideOutput;
  // An output supplied by the caller is drawn into as it is. Otherwise a new target takes the full
  // size of the scene colour texture, or the view's size when there is none, while its viewport is
  // copied from the scene colour.
  if (!Output.IsValid()) {
    Output.Texture = FRHITexture::Create("MeshBlendRenderTarget", Inputs.SceneColor.Texture ? Inputs.SceneColor.Texture->Size
                                                                                          : FIntVector(View.Width, View.Height, 1));
    Output.ViewRectWidth = Inputs.SceneColor.ViewRectWidth;
    Output.ViewRectHeight = Inputs.SceneColor.ViewRectHeight;
  }
  MeshBlend::AddMeshBlendPass(View, Inputs.SceneColor, Output, NoiseTexture);
  return Output;
}

// Reports the texture to the garbage collector. Without this it could be collected while the
// extension still points to it.
void UMeshBlendSubSystem::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(NoiseTexture);
}

void UMeshBlendSubSystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  // Must come before the refresh, which hands the texture only to an extension that exists; in the
  // other order the pass would use the dummy until the next refresh.
  SceneViewExtension = SceneViewExtensions::NewExtension<FMeshBlendSceneViewExtension>();
  RefreshNoiseTexture();
}

void UMeshBlendSubSystem::Deinitialize() {
  SceneViewExtension.reset();
  Super::Deinitialize();
}

void UMeshBlendSubSystem::RefreshNoiseTexture() {
  FString Path = CVarNoiseTexture.GetValueOnGameThread();
  if (Path.empty()) Path = MeshBlend::DefaultNoiseTexturePath;
  // The cast also yields null when the path names an object of another class, so that case keeps
  // the earlier texture too.
  auto* Loaded = Cast<UTexture2D>(FSoftObjectPath(Path).TryLoad());
  if (!Loaded) return;
  NoiseTexture = Loaded;
  // Both pointers change together, so the extension does not go on using a texture the subsystem
  // no longer references.
  if (SceneViewExtension) SceneViewExtension->NoiseTexture = Loaded;
}
