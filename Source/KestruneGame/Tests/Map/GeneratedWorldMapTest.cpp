// The generated world map's layers: created once, the biome target sized from the resolution and
// found by name at once, the material bound and the map generated only when every layer is done.
#include <gtest/gtest.h>

#include "Core/Logging.h"
#include "KestruneGame/Game/QD_GeneratedWorldMapManager.h"
#include "KestruneGame/Map/GeneratedMap/QD_GeneratedWorldMapLayer.h"
#include "KestruneGame/Map/GeneratedMap/QD_Microbiomes_WorldMapLayer.h"
#include "KestruneGame/PCG/QD_MicroBiomeData.h"
#include "KestruneGame/PCG/QD_MicroBiomeTexture.h"
#include "KestruneGame/PCG/QD_WorldMapBlueprintFunctionLibrary.h"
#include "Object/DataAssetLoader.h"
#include "Object/UObjectGlobals.h"
#include "PCG/PCGComponent.h"
#include "Voxel/VoxelStamps.h"
#include "Object/Reflection.h"
#include "Render/MaterialInterface.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/GameThreadWork.h"
#include "Voxel/VoxelWorld.h"
#include "World/Actor.h"
#include "World/World.h"

// Completes inside Generate with one texture of its own.
class UMapTestInstantLayer : public UQD_GeneratedWorldMapLayer {
  QD_CLASS(UMapTestInstantLayer, UQD_GeneratedWorldMapLayer)
 public:
  void Generate() override {
    auto* Texture = NewObject<UTexture2D>(this);
    // Stored before completion is reported: the report of the last layer leads to the binding,
    // which can use just the textures stored by then.
    GeneratedTextures[FName("InstantTexture")] = Texture;
    ReportCompleted();
  }
};
QD_IMPLEMENT_CLASS(UMapTestInstantLayer, KestruneGameTests) {}

namespace {

// Each test spawns a small voxel world and a map manager, starts the generation and looks at the
// textures by name, the material parameters and the generated state. Some layers finish inside
// GenerateMap and others in later frames, so a test that exports real terrain has to go through
// WaitFor before it checks the end result.
class GeneratedWorldMapTest : public FEngineTestFixture {
 protected:
  UQD_GeneratedWorldMapManager* MakeMap(float Resolution) {
    FActorSpawnParameters Params;
    // Construction is held back until FinishSpawning, so that the chunk size, extent and seed
    // function are set before the voxel world is constructed with them.
    Params.bDeferConstruction = true;
    auto* Voxel = World->SpawnActor<AVoxelWorld>(Params);
    Voxel->ChunkSize = 8;
    Voxel->WorldExtent = 800.0;
    Voxel->SeedFunctionName = FName();
    Voxel->FinishSpawning(FTransform::Identity);
    AActor* Owner = World->SpawnActor<AActor>(FVector::ZeroVector, FRotator::ZeroRotator);
    auto* Map = Cast<UQD_GeneratedWorldMapManager>(
        Owner->AddComponentByClass(UQD_GeneratedWorldMapManager::StaticClass(), false, FTransform::Identity, false));
    // Setting this after the component exists is early enough, since the layer textures are sized
    // during GenerateMap.
    Map->Resolution = Resolution;
    return Map;
  }
  // Micro-biome stamps as the step terrain's placement leaves them: height stamps of one size on
  // the instanced stamp component of the volume tagged "StepTerrain", each writing its biome.
  void PlaceStamps(float SizeX, float SizeY, const TArray<std::pair<FTransform, UVoxelFloatMetadata*>>& Stamps) {
    auto* Volume = World->SpawnActor<APCGVolume>();
    Volume->Tags.push_back("StepTerrain");
    auto* Component = NewObject<UVoxelInstancedStampComponent>(Volume);
    FVoxelHeightStamp Template;
    Template.SizeX = SizeX;
    Template.SizeY = SizeY;
    Component->Template = FInstancedStruct::Make(Template);
    for (const auto& [Transform, Metadata] : Stamps) {
      FVoxelStampInstance Instance;
      Instance.Transform = Transform;
      // The metadata is the stamp's only link to a biome; the layer has to find the colour from
      // it.
      Instance.Metadata.push_back({Metadata, 1.f});
      Component->Instances.push_back(Instance);
    }
    // Registered last, when the template and all instances are in place.
    Component->RegisterComponent();
  }
  // Runs frames until Done holds, since a layer may need both finished background work and further
  // ticks. It gives up after 2000 frames without failing the test, so callers have to check the
  // condition again themselves.
  void WaitFor(const std::function<bool()>& Done) {
    for (int32 Frame = 0; Frame < 2000 && !Done(); ++Frame) {
      AwaitGameThreadWork();
      TickFrames(1);
    }
  }
};

TEST_F(GeneratedWorldMapTest, LayersBindTheirTexturesWhenTheLastOneCompletes) {
  UQD_GeneratedWorldMapManager* Map = MakeMap(64.f);
  ASSERT_NE(Map->GetMapMaterial(), nullptr);
  // The instant layer comes first and reports while the second is still to finish, which would
  // expose a manager that binds after the first report.
  Map->LayerClasses = {UMapTestInstantLayer::StaticClass(), UQD_Biomes_WorldMapLayer::StaticClass()};
  Map->GenerateMap();
  // The layer stores the texture as "BiomeTexture"; the lower-case spelling works because names
  // compare without case.
  UTexture2D* Biome = Map->GetLayerTexture("biometexture");
  ASSERT_NE(Biome, nullptr) << "found before it is filled";
  // The layer's target has half the map's resolution: 64 / 2 = 32.
  EXPECT_EQ(Biome->GetSizeX(), 32);
  ASSERT_NE(Map->GetLayerTexture("InstantTexture"), nullptr);
  // The instant layer is done, the biome export is not: nothing bound yet.
  EXPECT_FALSE(Map->IsGenerated());
  EXPECT_FALSE(Map->GetMapMaterial()->TextureParameters.contains(FName("InstantTexture")));

  FLogCapture Log;
  // A second call during a running generation must warn and leave the two layers as they are, or
  // the work and the textures would be doubled.
  Map->GenerateMap();
  EXPECT_TRUE(Log.Contains("GeneratedWorldMapManager has already generated layers!"));
  EXPECT_EQ(Map->GetLayerInstances().size(), 2u);

  WaitFor([Map] { return Map->IsGenerated(); });
  ASSERT_TRUE(Map->IsGenerated());
  // The texture's name doubles as the material parameter's name. It is also the same object that
  // was found before it was filled, so a pointer taken early stays good.
  EXPECT_EQ(Map->GetMapMaterial()->TextureParameters[FName("BiomeTexture")].Get(), Biome);
  EXPECT_EQ(Map->GetMapMaterial()->TextureParameters[FName("InstantTexture")].Get(), Map->GetLayerTexture("InstantTexture"));
  // Blue carries the height: the flat substitute terrain is not the clear colour everywhere.
  auto* Target = Cast<UQD_WorldMapRenderTarget>(Biome);
  ASSERT_NE(Target, nullptr);
  EXPECT_EQ(Target->Pixels.size(), 32u * 32u);
  EXPECT_EQ(Target->GetPixel(5, 5).A, 0.f) << "no water metadata: alpha is the constant 0";
  EXPECT_FALSE(Log.Contains("Failed to generate biomes texture"));
}

TEST_F(GeneratedWorldMapTest, AFailedExportStillCompletesTheLayerAtTheClearColour) {
  UQD_GeneratedWorldMapManager* Map = MakeMap(1024.f);
  // A static switch shared by all layers of this class. It is turned off right after GenerateMap
  // and before the first ASSERT, because a failing ASSERT leaves the function and would carry the
  // switch into later tests.
  UQD_Biomes_WorldMapLayer::SetFailExportsForTesting(true);
  FLogCapture Log;
  Map->GenerateMap();
  UQD_Biomes_WorldMapLayer::SetFailExportsForTesting(false);
  // LayerClasses is not set in this test, so the biome layer comes from the manager's defaults.
  auto* Target = Cast<UQD_WorldMapRenderTarget>(Map->GetLayerTexture("BiomeTexture"));
  ASSERT_NE(Target, nullptr);
  EXPECT_EQ(Target->GetSizeX(), 512);
  EXPECT_EQ(Target->GetSizeY(), 512);
  EXPECT_TRUE(Log.Contains("Failed to generate biomes texture"));
  // A failure has to count as completion, since the manager waits for every layer and one silent
  // layer would keep the map unfinished for good.
  EXPECT_TRUE(Map->IsGenerated());
  // Nothing was exported, so the texel still has the opaque black it was cleared to.
  EXPECT_EQ(Target->GetPixel(100, 100), FLinearColor(0.f, 0.f, 0.f, 1.f));
}

TEST_F(GeneratedWorldMapTest, NoLayerClassesGenerateNothing) {
  UQD_GeneratedWorldMapManager* Map = MakeMap(1023.f);
  // The default layers have to be removed to reach the empty case.
  Map->LayerClasses.clear();
  FLogCapture Log;
  Map->GenerateMap();
  EXPECT_TRUE(Log.Contains("GeneratedWorldMapManager has no LayerClasses assigned!"));
  EXPECT_TRUE(Map->GetLayerInstances().empty());
  // The refused call leaves no trace, so the same manager can generate once it is given a layer,
  // as the next lines do.
  EXPECT_FALSE(Map->IsGenerated());
  Map->LayerClasses = {UQD_Biomes_WorldMapLayer::StaticClass()};
  UQD_Biomes_WorldMapLayer::SetFailExportsForTesting(true);
  Map->GenerateMap();
  UQD_Biomes_WorldMapLayer::SetFailExportsForTesting(false);
  // An odd resolution is rounded down: 1023 / 2 = 511.5 becomes 511.
  EXPECT_EQ(Map->GetLayerTexture("BiomeTexture")->GetSizeX(), 511);
}

TEST_F(GeneratedWorldMapTest, WithoutStampsTheMicrobiomeTextureIsBackgroundAndTheLayerCompletes) {
  UQD_GeneratedWorldMapManager* Map = MakeMap(1024.f);
  Map->MapWorldSize = 100000.f;
  Map->LayerClasses = {UQD_Microbiomes_WorldMapLayer::StaticClass()};
  Map->GenerateMap();
  auto* Texture = Cast<UQD_MicroBiomeTexture>(Map->GetLayerTexture("microbiometexture"));
  ASSERT_NE(Texture, nullptr);
  EXPECT_EQ(Texture->GetSizeX(), 512);
  // The texels are colour keys that are compared exactly, so a gamma conversion on reading would
  // break the match with a biome's colour.
  EXPECT_FALSE(Texture->bSRGB);
  // Opposite corners are read, so a fill that stops short or leaves alpha at 0 shows up.
  EXPECT_EQ(Texture->GetPixel(511, 511), 0xFF000000u);
  EXPECT_EQ(Texture->GetPixel(0, 0), 0xFF000000u);
  // No waiting here: this layer has completed by the time GenerateMap returns.
  EXPECT_TRUE(Map->IsGenerated());
  EXPECT_EQ(Map->GetMapMaterial()->TextureParameters[FName("MicroBiomeTexture")].Get(), Texture);
}

TEST_F(GeneratedWorldMapTest, CollectionsAreFoundByMetadataAndExactColour) {
  auto* Forest = NewObject<UPCGMicroBiomeDataCollection>(GetTransientPackage());
  auto* Marsh = NewObject<UPCGMicroBiomeDataCollection>(GetTransientPackage());
  auto* ForestMeta = NewObject<UVoxelFloatMetadata>(GetTransientPackage());
  Forest->MicroBiomeMetaData = ForestMeta;
  Forest->BiomeColor = FColor(10, 200, 30, 255);
  // Differs from Forest in alpha alone and stands before it in the list, so a comparison that
  // ignored alpha would return Marsh for Forest's colour.
  Marsh->BiomeColor = FColor(10, 200, 30, 254);
  // The leading null checks that both lookups step over empty entries.
  const TArray<UPCGMicroBiomeDataCollection*> List = {nullptr, Marsh, Forest};
  using Lib = UQD_WorldMapBlueprintFunctionLibrary;
  EXPECT_EQ(Lib::GetMicroBiomeCollectionFromMetaData(List, ForestMeta), Forest);
  EXPECT_EQ(Lib::GetMicroBiomeCollectionFromMetaData({}, ForestMeta), nullptr);
  EXPECT_EQ(Lib::GetMicroBiomeDataCollectionFromColor(List, FColor(10, 200, 30, 255)), Forest);
  EXPECT_EQ(Lib::GetMicroBiomeDataCollectionFromColor(List, FColor(10, 200, 30, 254)), Marsh);
  // Blue is off by one: the lookup takes exact matches and does not fall back to the nearest
  // colour.
  EXPECT_EQ(Lib::GetMicroBiomeDataCollectionFromColor(List, FColor(10, 200, 31, 255)), nullptr);
  EXPECT_EQ(Lib::GetMicroBiomeDataCollectionFromColor({}, FColor(0, 0, 0, 255)), nullptr);
  // The pixel value is the colour's bytes B, G, R, A.
  EXPECT_EQ(UQD_MicroBiomeTexture::ToPixel(FColor(1, 2, 3, 4)), 0x04010203u);
  // No game state with a map: nothing under any UV.
  EXPECT_EQ(Lib::GetMicroBiomeFromUV(World, FVector2D(0.5, 0.5)), nullptr);
  // These objects sit in the transient package and not in the test's world, so they are marked for
  // collection by hand.
  for (UObject* Object : {static_cast<UObject*>(Forest), static_cast<UObject*>(Marsh), static_cast<UObject*>(ForestMeta)}) Object->MarkAsGarbage();
}

TEST_F(GeneratedWorldMapTest, StampsPaintTheirMicrobiomeColourTurnedAsTheyLie) {
  // Real assets are loaded because the test passes just the metadata to the stamps; the layer must
  // find the matching collection and its colour by itself.
  auto* Forest = Cast<UPCGMicroBiomeDataCollection>(FDataAssetLoader::LoadAsset("/Game/PCG/MicroBiomes/MB_Forest.MB_Forest"));
  auto* Meadow = Cast<UPCGMicroBiomeDataCollection>(FDataAssetLoader::LoadAsset("/Game/PCG/MicroBiomes/MB_Meadow.MB_Meadow"));
  ASSERT_NE(Forest, nullptr);
  ASSERT_NE(Meadow, nullptr);
  // A long forest turned a quarter round in the west, a meadow along X in the east, farther
  // apart than their leaks reach.
  PlaceStamps(4000.f, 800.f, {{FTransform(FRotator(0, 90, 0), FVector(-10000, 0, 0)), Forest->MicroBiomeMetaData.Get()},
                              {FTransform(FVector(10000, 0, 0)), Meadow->MicroBiomeMetaData.Get()}});
  UQD_GeneratedWorldMapManager* Map = MakeMap(512.f);
  // The texture has 512 / 2 = 256 texels a side, so one texel covers 40000 / 256 = 156.25 units.
  Map->MapWorldSize = 40000.f;
  Map->LayerClasses = {UQD_Microbiomes_WorldMapLayer::StaticClass()};
  Map->GenerateMap();
  auto* Texture = Cast<UQD_MicroBiomeTexture>(Map->GetLayerTexture("MicroBiomeTexture"));
  ASSERT_NE(Texture, nullptr);
  ASSERT_EQ(Texture->GetSizeX(), 256);
  // 156.25 units a texel from (-20000, -20000), row 0 in the south.
  auto At = [&](double X, double Y) {
    // World (-10000, 0) becomes column 10000 / 156.25 = 64 and row 20000 / 156.25 = 128. The cast
    // cuts towards zero, which is right as long as the point lies inside the map.
    return Texture->GetPixel(static_cast<int32>((X + 20000) / 156.25), static_cast<int32>((Y + 20000) / 156.25));
  };
  const uint32 ForestPixel = UQD_MicroBiomeTexture::ToPixel(Forest->BiomeColor);
  const uint32 MeadowPixel = UQD_MicroBiomeTexture::ToPixel(Meadow->BiomeColor);
  struct FCase {
    FVector2D Where;
    uint32 Expected;
  };
  // The points 1800 north and south of the forest's centre lie well beyond the stamp's width of
  // 800, so they are forest only if the quarter turn is applied. The last two points lie far from
  // both stamps and must stay background.
  const TArray<FCase> Cases = {
      {{-10000, 0}, ForestPixel},    {{-10000, 1800}, ForestPixel},  {{-10000, -1800}, ForestPixel},  // along its turned length
      {{10000, 0}, MeadowPixel},     {{11800, 0}, MeadowPixel},      {{8200, 0}, MeadowPixel},
      {{0, 15000}, UQD_Microbiomes_WorldMapLayer::Background},       {{-10000, 9000}, UQD_Microbiomes_WorldMapLayer::Background},
  };
  for (const FCase& Case : Cases) EXPECT_EQ(At(Case.Where.X, Case.Where.Y), Case.Expected) << Case.Where.ToString();
}

TEST_F(GeneratedWorldMapTest, ThePictureIsMadeOfTheLayersTextures) {
  auto* Forest = Cast<UPCGMicroBiomeDataCollection>(FDataAssetLoader::LoadAsset("/Game/PCG/MicroBiomes/MB_Forest.MB_Forest"));
  ASSERT_NE(Forest, nullptr);
  PlaceStamps(2000.f, 2000.f, {{FTransform(FVector(-6000, 6000, 0)), Forest->MicroBiomeMetaData.Get()}});
  UQD_GeneratedWorldMapManager* Map = MakeMap(64.f);
  Map->MapWorldSize = 20000.f;
  FLogCapture Log;
  // True means that the drawing was accepted, not that the picture is ready: the layers are
  // generated first, and the picture follows in a later frame.
  ASSERT_TRUE(Map->DrawPicture());
  EXPECT_TRUE(Map->IsGeneratingMap()) << "the layers come first";
  WaitFor([Map] { return !Map->IsGeneratingMap(); });
  ASSERT_TRUE(Map->IsGenerated());
  // The picture has the full resolution of 64, although the layers' textures have half of it.
  ASSERT_EQ(Map->GetPictureSize(), 64);
  // Row 0 is the north edge: the stamp at (-6000, 6000) is in the north-west quarter.
  auto Pixel = [&](double X, double Y) {
    // One pixel covers 20000 / 64 = 312.5 units. The stamp's centre gives column 4000 / 312.5 = 12
    // and row 12. Y is subtracted because the picture's rows run from north to south, the opposite
    // of the microbiome texture's rows.
    const size_t Column = static_cast<size_t>((X + 10000) / 312.5), Row = static_cast<size_t>((10000 - Y) / 312.5);
    // Four bytes a pixel in the order R, G, B, A, rows packed without padding.
    const uint8* P = &Map->GetMapPixels()[(Row * 64 + Column) * 4];
    return FColor(P[0], P[1], P[2], P[3]);
  };
  const FColor Stamped = Pixel(-6000, 6000), Plain = Pixel(6000, -6000);
  EXPECT_GT(int32(Stamped.G) - int32(Stamped.R), 20) << "tinted with the forest's green";
  // A difference of up to 2 leaves room for rounding in the channels.
  EXPECT_LE(std::abs(int32(Plain.G) - int32(Plain.R)), 2) << "untinted terrain is grey";
  // Drawn again (another size) from the same layers: no second generation.
  Map->Resolution = 32.f;
  ASSERT_TRUE(Map->DrawPicture());
  // With the layers' textures already there, the picture is finished within the call and there is
  // nothing to wait for.
  EXPECT_FALSE(Map->IsGeneratingMap());
  EXPECT_EQ(Map->GetPictureSize(), 32);
  // The capture has run since before the first drawing, so this shows that the second one did not
  // call for the layers again.
  EXPECT_FALSE(Log.Contains("already generated layers"));
}

}  // namespace
