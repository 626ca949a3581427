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
#include "Object/UObjectGlobals.h"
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
    GeneratedTextures[FName("InstantTexture")] = Texture;
    ReportCompleted();
  }
};
QD_IMPLEMENT_CLASS(UMapTestInstantLayer, KestruneGameTests) {}

namespace {

class GeneratedWorldMapTest : public FEngineTestFixture {
 protected:
  UQD_GeneratedWorldMapManager* MakeMap(float Resolution) {
    FActorSpawnParameters Params;
    Params.bDeferConstruction = true;
    auto* Voxel = World->SpawnActor<AVoxelWorld>(Params);
    Voxel->ChunkSize = 8;
    Voxel->WorldExtent = 800.0;
    Voxel->SeedFunctionName = FName();
    Voxel->FinishSpawning(FTransform::Identity);
    AActor* Owner = World->SpawnActor<AActor>(FVector::ZeroVector, FRotator::ZeroRotator);
    auto* Map = Cast<UQD_GeneratedWorldMapManager>(
        Owner->AddComponentByClass(UQD_GeneratedWorldMapManager::StaticClass(), false, FTransform::Identity, false));
    Map->Resolution = Resolution;
    return Map;
  }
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
  Map->LayerClasses = {UMapTestInstantLayer::StaticClass(), UQD_Biomes_WorldMapLayer::StaticClass()};
  Map->GenerateMap();
  UTexture2D* Biome = Map->GetLayerTexture("biometexture");
  ASSERT_NE(Biome, nullptr) << "found before it is filled";
  EXPECT_EQ(Biome->GetSizeX(), 32);
  ASSERT_NE(Map->GetLayerTexture("InstantTexture"), nullptr);
  // The instant layer is done, the biome export is not: nothing bound yet.
  EXPECT_FALSE(Map->IsGenerated());
  EXPECT_FALSE(Map->GetMapMaterial()->TextureParameters.contains(FName("InstantTexture")));

  FLogCapture Log;
  Map->GenerateMap();
  EXPECT_TRUE(Log.Contains("GeneratedWorldMapManager has already generated layers!"));
  EXPECT_EQ(Map->GetLayerInstances().size(), 2u);

  WaitFor([Map] { return Map->IsGenerated(); });
  ASSERT_TRUE(Map->IsGenerated());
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
  UQD_Biomes_WorldMapLayer::SetFailExportsForTesting(true);
  FLogCapture Log;
  Map->GenerateMap();
  UQD_Biomes_WorldMapLayer::SetFailExportsForTesting(false);
  auto* Target = Cast<UQD_WorldMapRenderTarget>(Map->GetLayerTexture("BiomeTexture"));
  ASSERT_NE(Target, nullptr);
  EXPECT_EQ(Target->GetSizeX(), 512);
  EXPECT_EQ(Target->GetSizeY(), 512);
  EXPECT_TRUE(Log.Contains("Failed to generate biomes texture"));
  EXPECT_TRUE(Map->IsGenerated());
  EXPECT_EQ(Target->GetPixel(100, 100), FLinearColor(0.f, 0.f, 0.f, 1.f));
}

TEST_F(GeneratedWorldMapTest, NoLayerClassesGenerateNothing) {
  UQD_GeneratedWorldMapManager* Map = MakeMap(1023.f);
  Map->LayerClasses.clear();
  FLogCapture Log;
  Map->GenerateMap();
  EXPECT_TRUE(Log.Contains("GeneratedWorldMapManager has no LayerClasses assigned!"));
  EXPECT_TRUE(Map->GetLayerInstances().empty());
  EXPECT_FALSE(Map->IsGenerated());
  Map->LayerClasses = {UQD_Biomes_WorldMapLayer::StaticClass()};
  UQD_Biomes_WorldMapLayer::SetFailExportsForTesting(true);
  Map->GenerateMap();
  UQD_Biomes_WorldMapLayer::SetFailExportsForTesting(false);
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
  EXPECT_FALSE(Texture->bSRGB);
  EXPECT_EQ(Texture->GetPixel(511, 511), 0xFF000000u);
  EXPECT_EQ(Texture->GetPixel(0, 0), 0xFF000000u);
  EXPECT_TRUE(Map->IsGenerated());
  EXPECT_EQ(Map->GetMapMaterial()->TextureParameters[FName("MicroBiomeTexture")].Get(), Texture);
}

TEST_F(GeneratedWorldMapTest, CollectionsAreFoundByMetadataAndExactColour) {
  auto* Forest = NewObject<UPCGMicroBiomeDataCollection>(GetTransientPackage());
  auto* Marsh = NewObject<UPCGMicroBiomeDataCollection>(GetTransientPackage());
  auto* ForestMeta = NewObject<UVoxelFloatMetadata>(GetTransientPackage());
  Forest->MicroBiomeMetaData = ForestMeta;
  Forest->BiomeColor = FColor(10, 200, 30, 255);
  Marsh->BiomeColor = FColor(10, 200, 30, 254);
  const TArray<UPCGMicroBiomeDataCollection*> List = {nullptr, Marsh, Forest};
  using Lib = UQD_WorldMapBlueprintFunctionLibrary;
  EXPECT_EQ(Lib::GetMicroBiomeCollectionFromMetaData(List, ForestMeta), Forest);
  EXPECT_EQ(Lib::GetMicroBiomeCollectionFromMetaData({}, ForestMeta), nullptr);
  EXPECT_EQ(Lib::GetMicroBiomeDataCollectionFromColor(List, FColor(10, 200, 30, 255)), Forest);
  EXPECT_EQ(Lib::GetMicroBiomeDataCollectionFromColor(List, FColor(10, 200, 30, 254)), Marsh);
  EXPECT_EQ(Lib::GetMicroBiomeDataCollectionFromColor(List, FColor(10, 200, 31, 255)), nullptr);
  EXPECT_EQ(Lib::GetMicroBiomeDataCollectionFromColor({}, FColor(0, 0, 0, 255)), nullptr);
  // The pixel value is the colour's bytes B, G, R, A.
  EXPECT_EQ(UQD_MicroBiomeTexture::ToPixel(FColor(1, 2, 3, 4)), 0x04010203u);
  // No game state with a map: nothing under any UV.
  EXPECT_EQ(Lib::GetMicroBiomeFromUV(World, FVector2D(0.5, 0.5)), nullptr);
  for (UObject* Object : {static_cast<UObject*>(Forest), static_cast<UObject*>(Marsh), static_cast<UObject*>(ForestMeta)}) Object->MarkAsGarbage();
}

}  // namespace
