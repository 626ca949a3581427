/*
 * Turns the layers' textures and the generated rivers into a top-down RGBA picture of the world,
 * and marks locations and campsites on the map. DrawPicture starts the layers if needed,
 * OnLayerCompleted counts them in, and BuildPictureFromLayers samples their textures into pixels,
 * which OnMapBuilt stores with their geometry. GetMapPixelsWithMarkers and WriteMapPng read that
 * stored picture and yield nothing before it exists. Picture row 0 is the north edge but texture
 * row 0 the south edge, so the code goes from one to the other through world positions.
 */
#include "KestruneGame/Game/QD_GeneratedWorldMapManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Core/Hash.h"
#include "Core/Threading.h"
#include "Framework/AssetManager.h"
#include "Markers/QD_MarkerArchetype.h"
#include "Object/DataAssetLoader.h"
#include "QD_CampsiteAnchorActor.h"
#include "QD_FogOfWarSubsystem.h"
#include "QD_Location.h"
#include "QD_LocationPrimaryDataAsset.h"
#include "QD_LocationsWorldSubsystem.h"
#include "Render/MaterialInterface.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Map/GeneratedMap/QD_GeneratedWorldMapLayer.h"
#include "KestruneGame/Map/GeneratedMap/QD_Microbiomes_WorldMapLayer.h"
#include "KestruneGame/PCG/QD_WorldMapBlueprintFunctionLibrary.h"
#include "KestruneGame/PCG/QD_MicroBiomeData.h"
#include "KestruneGame/PCG/QD_MicroBiomeTexture.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGData.h"
#include "PCG/PCGMetadata.h"
#include "UI/WidgetPicture.h"
#include "Voxel/VoxelSubsystem.h"
#include "Voxel/VoxelWorld.h"
#include "World/ActorIterator.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_GeneratedWorldMapManager, KestruneGame) {
  QD_PROPERTY(R, LayerClasses, CPF_Edit | CPF_DisableEditOnInstance);
  QD_PROPERTY(R, LayerInstances, CPF_Transient);
  QD_PROPERTY(R, CompletedLayers, CPF_Transient);
  QD_FUNCTION(R, GetLayerTexture, FUNC_Native | FUNC_BlueprintCallable, {"TextureName"});
}

// 0 world size: the voxel world's whole field, fixed when the picture is drawn.
UQD_GeneratedWorldMapManager::UQD_GeneratedWorldMapManager() {
  MapWorldSize = 0.f;
  // Serves twice: as each layer's resolution and, once clamped, as the side of the picture in
  // pixels.
  Resolution = 512.f;
  LayerClasses = {UQD_Biomes_WorldMapLayer::StaticClass(), UQD_Microbiomes_WorldMapLayer::StaticClass()};
}

bool UQD_GeneratedWorldMapManager::GenerateMapInternal() {
  // Layers are made once per manager; a filled list means they exist or are still being generated.
  if (!LayerInstances.empty()) {
    UE_LOG(LogKestrune, Warning, "GeneratedWorldMapManager has already generated layers!");
    return false;
  }
  if (LayerClasses.empty()) {
    UE_LOG(LogKestrune, Warning, "GeneratedWorldMapManager has no LayerClasses assigned!");
    return false;
  }
  ResolveMapWorldSize();
  // All layers are created before any is generated, because OnLayerCompleted compares its count
  // with LayerInstances. In a single loop, the first of two layers finishing at once would count
  // as 1 of 1 and complete the map without the second.
  for (const TSubclassOf<UQD_GeneratedWorldMapLayer>& LayerClass : LayerClasses) {
    UClass* Class = LayerClass.Get();
    if (!Class || !Class->IsChildOf(UQD_GeneratedWorldMapLayer::StaticClass())) continue;
    auto* Layer = NewObject<UQD_GeneratedWorldMapLayer>(this, Class);
    Layer->LayerResolution = static_cast<int32>(Resolution);
    Layer->MapTexture = MapMaterialInstance;
    LayerInstances.push_back(Layer);
  }
  // Copied: a layer may complete, and the list be read, during the loop.
  const TArray<TObjectPtr<UQD_GeneratedWorldMapLayer>> Layers = LayerInstances;
  for (const TObjectPtr<UQD_GeneratedWorldMapLayer>& Layer : Layers) {
    if (Layer) Layer->Generate();
  }
  return true;
}

void UQD_GeneratedWorldMapManager::OnLayerCompleted(UQD_GeneratedWorldMapLayer* Layer) {
  if (!Layer) return;
  CompletedLayers.push_back(Layer);
  // Textures reach the material only when the last layer is in, so it never shows a part of the
  // set.
  if (CompletedLayers.size() != LayerInstances.size() || !MapMaterialInstance) return;
  for (const TObjectPtr<UQD_GeneratedWorldMapLayer>& Completed : CompletedLayers) {
    for (const auto& [Name, Texture] : Completed->GetGeneratedTextures()) MapMaterialInstance->SetTextureParameterValue(Name, Texture.Get());
  }
  MarkGenerated();
}

UTexture2D* UQD_GeneratedWorldMapManager::GetLayerTexture(FName TextureName) const {
  // Looks through the layers in the order of LayerClasses, finished or not; the first that has the
  // name wins, and null means none has it yet.
  for (const TObjectPtr<UQD_GeneratedWorldMapLayer>& Layer : LayerInstances) {
    if (!Layer) continue;
    const auto& Textures = Layer->GetGeneratedTextures();
    if (auto Found = Textures.find(TextureName); Found != Textures.end()) return Found->second.Get();
  }
  return nullptr;
}

FQD_MarkerHandle UQD_GeneratedWorldMapManager::GetPlaceMarkerHandle(const FString& PlaceKey) {
  // The handle depends on the key alone, so the same place gets the same handle in every session,
  // which lets AddPlaceMarker recognise a restored marker. A checksum of 0 becomes 1, so 0 is
  // never handed out.
  const uint32 Id = FCrc::StrCrc32(PlaceKey);
  return FQD_MarkerHandle{Id == 0u ? 1u : Id};
}

void UQD_GeneratedWorldMapManager::BeginPlay() {
  // The map's material is content; one set on the defaults wins.
  if (!MapMaterial) MapMaterial = Cast<UMaterialInterface>(FDataAssetLoader::LoadAsset("/Game/UI/Map/M_WorldMap.M_WorldMap"));
  Super::BeginPlay();
  // Archetypes are found among loaded assets only; every machine needs them for the features.
  if (UAssetManager* Assets = UAssetManager::GetIfInitialized()) {
    if (const auto Handle = Assets->LoadPrimaryAssetsWithType(UQD_MarkerArchetype::AssetType())) Handle->WaitUntilComplete();
  }
  const AActor* Owner = GetOwner();
  UWorld* World = GetWorld();
  // From here on only the machine with authority continues; the others add no place markers
  // themselves.
  if (!Owner || !Owner->HasAuthority() || !World) return;
  if (UQD_LocationsWorldSubsystem* Locations = UQD_LocationsWorldSubsystem::GetForWorld(World)) {
    TArray<UQD_Location*> Placed;
    Locations->GetAllLocations(Placed);
    // Locations already present are handled first, then the subscription catches those that come
    // later. Campsites below have no such event and are collected once.
    for (UQD_Location* Location : Placed) OnLocationAdded(Location);
    LocationAddedHandle = Locations->OnLocationAdded.AddUObject(this, &UQD_GeneratedWorldMapManager::OnLocationAdded);
  }
  for (TActorIterator<AQD_CampsiteAnchorActor> It(World); It; ++It) {
    if (!IsValid(*It)) continue;
    AddPlaceMarker("UI.Map.Pin.Campsite", "Campsite:" + It->GetName(), FText::FromString("Campsite"), It->GetAnchorLocation());
  }
}

void UQD_GeneratedWorldMapManager::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  if (UQD_LocationsWorldSubsystem* Locations = UQD_LocationsWorldSubsystem::GetForWorld(GetWorld())) {
    Locations->OnLocationAdded.Remove(LocationAddedHandle);
  }
  LocationAddedHandle.Reset();
  Super::EndPlay(EndPlayReason);
}

void UQD_GeneratedWorldMapManager::OnLocationAdded(UQD_Location* Location) {
  if (!IsValid(Location)) return;
  // A hidden place (a lost Druvel's hideout) shows only as the hint of its search.
  const FGameplayTag Hidden = FGameplayTag::RequestGameplayTag("Location.Hidden", false);
  const UQD_LocationPrimaryDataAsset* Asset = Location->GetLocationAsset();
  // If the tag is not registered, the request gives an invalid tag without an error and nothing
  // counts as hidden. The match is exact, so a child tag does not hide a place.
  if (Asset && Hidden.IsValid() && Asset->Tags.HasTagExact(Hidden)) return;
  AddPlaceMarker("UI.Map.Pin.Location", "Location:" + Location->GetLevelInstanceBaseName(), Location->GetLocationDisplayName(),
                 Location->GetWorldPosition());
}

void UQD_GeneratedWorldMapManager::AddPlaceMarker(const FString& Archetype, const FString& PlaceKey, const FText& DisplayName,
                                                  const FVector& Location) {
  const FQD_MarkerHandle Handle = GetPlaceMarkerHandle(PlaceKey);
  // Already there: restored from the save, or put before the load restored it.
  if (HasMarker(Handle)) return;
  FQD_MarkerSpec Spec;
  Spec.ArchetypeTag = FGameplayTag::RequestGameplayTag(FName(Archetype), false);
  Spec.Transform = FTransform(FRotator::ZeroRotator, Location);
  Spec.DisplayName = DisplayName;
  // The marker is saved under the handle derived from its key, so after a load the HasMarker check
  // above finds it and no second one is added.
  Spec.IsPersistent = true;
  Spec.PreferredHandle = Handle;
  AddMarker(Spec);
}

namespace {
// One straight piece of water in world units, seen from above; bRiver false means a stream, drawn
// narrower and lighter.
struct FWaterLine {
  FVector2D A, B;
  bool bRiver = true;
};

// What BuildPixels needs to know of the picture: MinX and MaxY are its north-west corner,
// PixelSize the world units per pixel. The centre of pixel (X, Y) lies at MinX + (X + 0.5) *
// PixelSize, MaxY - (Y + 0.5) * PixelSize.
struct FMapInputs {
  int32 Size = 0;
  double MinX = 0.0, MaxY = 0.0, PixelSize = 1.0;
  TArray<FWaterLine> Water;
};

// Consecutive points of one river (same "RiverIndex" where present), or of one stream path.
void AddWaterLines(const UPCGPointData& Points, bool bRiver, double MaxSegment, TArray<FWaterLine>& Out) {
  const UPCGMetadata* Metadata = Points.ConstMetadata();
  const FPCGMetadataAttribute* Index = Metadata ? Metadata->GetConstAttribute("RiverIndex") : nullptr;
  auto IndexOf = [&](const FPCGPoint& P) -> double {
    // Without the attribute all points share index 0, so only the length limit below separates one
    // path from the next.
    if (!Index) return 0.0;
    double Value = 0.0;
    std::visit(
        [&](const auto& V) {
          // The attribute may hold any of several types; a value that is not a number leaves the
          // index at 0.
          if constexpr (std::is_arithmetic_v<std::decay_t<decltype(V)>>) Value = static_cast<double>(V);
        },
        Index->GetValueFromItemKey(P.MetadataEntry));
    return Value;
  };
  for (size_t I = 1; I < Points.Points.size(); ++I) {
    const FPCGPoint& P0 = Points.Points[I - 1];
    const FPCGPoint& P1 = Points.Points[I];
    // Points with the indices 0, 0, 1 give one line, between the first two; the last two belong to
    // different rivers.
    if (IndexOf(P0) != IndexOf(P1)) continue;
    const FVector L0 = P0.Transform.GetLocation(), L1 = P1.Transform.GetLocation();
    const FVector2D A(L0.X, L0.Y), B(L1.X, L1.Y);
    if (!std::isfinite(A.X) || !std::isfinite(A.Y) || !std::isfinite(B.X) || !std::isfinite(B.Y)) continue;
    // A longer gap is taken as a jump between paths and left open; otherwise it would draw a
    // straight line of water across the map.
    if ((B - A).Size() > MaxSegment) continue;
    Out.push_back({A, B, bRiver});
  }
}

double DistanceToSegment(const FVector2D& P, const FVector2D& A, const FVector2D& B) {
  const FVector2D AB = B - A;
  const double Length2 = AB.X * AB.X + AB.Y * AB.Y;
  // T is where P projects onto the segment, clamped to its ends. With A (0,0), B (10,0) and P
  // (15,0) it is 1.5, clamped to 1, and the distance is 5. A segment of no length uses T = 0,
  // which measures to A.
  const double T = Length2 > 0.0 ? std::clamp(((P.X - A.X) * AB.X + (P.Y - A.Y) * AB.Y) / Length2, 0.0, 1.0) : 0.0;
  const FVector2D Closest(A.X + AB.X * T, A.Y + AB.Y * T);
  return (P - Closest).Size();
}

// Rounds before clamping, so 76.5 becomes 77 and 300 becomes 255 instead of wrapping round.
uint8 ToByte(double Value) { return static_cast<uint8>(std::clamp(std::lround(Value), 0l, 255l)); }

// The layers' textures cover the map's bounds, row 0 at the south edge; a world position reads
// the texel it falls in.
struct FLayerSampler {
  double MinX = 0.0, MinY = 0.0, Side = 1.0;
  int32 TexelIndex(int32 TexSize, double WorldX, double WorldY, bool& bInside) const {
    const double U = (WorldX - MinX) / Side, V = (WorldY - MinY) / Side;
    // The far edges are outside: U or V equal to 1 would index one past the last texel. An empty
    // texture, size 0, has no inside at all, and callers must check bInside before using the
    // index.
    bInside = TexSize > 0 && U >= 0.0 && V >= 0.0 && U < 1.0 && V < 1.0;
    if (!bInside) return 0;
    // With MinX -51200, Side 102400 and 512 texels, a WorldX of 0 gives U 0.5 and column 256. The
    // minimum covers a product that rounds up to TexSize.
    const int32 TX = std::min(static_cast<int32>(U * TexSize), TexSize - 1);
    const int32 TY = std::min(static_cast<int32>(V * TexSize), TexSize - 1);
    return TY * TexSize + TX;
  }
};

// Heights from the biome texture's height channel (blue), shaded; the micro-biome texture's
// colour tints each pixel where a stamp painted it; rivers and streams over both.
TArray<uint8> BuildPixels(const FMapInputs& In, const FLayerSampler& Sampler, const UQD_WorldMapRenderTarget* Biomes,
                          const UQD_MicroBiomeTexture* Microbiomes) {
  const int32 N = In.Size;
  const size_t Count = static_cast<size_t>(N) * static_cast<size_t>(N);
  TArray<uint8> Pixels(Count * 4, 255);
  // A missing texture, or one whose pixel count is not its width squared, gets size 0. The sampler
  // then reports every position as outside, so the null pointer is never read.
  const int32 BiomeSize = Biomes && Biomes->Pixels.size() == static_cast<size_t>(Biomes->SizeX) * Biomes->SizeX ? Biomes->SizeX : 0;
  const int32 MicroSize =
      Microbiomes && Microbiomes->Mip0.size() == static_cast<size_t>(Microbiomes->GetSizeX()) * Microbiomes->GetSizeX()
          ? Microbiomes->GetSizeX()
          : 0;
  TArray<float> Heights(Count, 0.f);
  for (int32 Y = 0; Y < N; ++Y) {
    for (int32 X = 0; X < N; ++X) {
      bool bInside = false;
      const int32 T = Sampler.TexelIndex(BiomeSize, In.MinX + (X + 0.5) * In.PixelSize, In.MaxY - (Y + 0.5) * In.PixelSize, bInside);
      const float H = bInside ? Biomes->Pixels[static_cast<size_t>(T)].B : 0.f;
      // A height that is not finite becomes 0; a single one would otherwise spoil the range and
      // the shading around it.
      Heights[static_cast<size_t>(Y) * N + X] = std::isfinite(H) ? H : 0.f;
    }
  }
  float Lowest = std::numeric_limits<float>::max(), Highest = -std::numeric_limits<float>::max();
  for (float H : Heights) {
    Lowest = std::min(Lowest, H);
    Highest = std::max(Highest, H);
  }
  // Perfectly flat ground gets a range of 1, which avoids dividing by zero and puts every pixel at
  // elevation 0.
  const double Range = Highest > Lowest ? double(Highest) - double(Lowest) : 1.0;
  auto HeightAt = [&](int32 X, int32 Y) {
    // Neighbours beyond the border repeat the edge pixel, so the slopes below need no special case
    // there.
    X = std::clamp(X, 0, N - 1);
    Y = std::clamp(Y, 0, N - 1);
    return double(Heights[static_cast<size_t>(Y) * N + X]);
  };
  // Light from the north-west, above.
  const FVector Light = FVector(-1.0, 1.0, 1.5).GetSafeNormal();
  // Compared with the distance to the line, so these are half widths: at 200 units per pixel a
  // river reaches 600 to each side, about six pixels across. The part that grows with PixelSize
  // keeps thin streams from breaking up on coarse pictures, as a pixel's centre is at most 0.71
  // pixels from any point in it.
  const double RiverWidth = std::max(In.PixelSize * 1.0, 600.0), StreamWidth = std::max(In.PixelSize * 0.75, 300.0);
  for (int32 Y = 0; Y < N; ++Y) {
    for (int32 X = 0; X < N; ++X) {
      const size_t I = static_cast<size_t>(Y) * N + X;
      // Row Y grows southwards: the height gradient's Y is taken northwards.
      const double DX = (HeightAt(X + 1, Y) - HeightAt(X - 1, Y)) / (2.0 * In.PixelSize);
      const double DY = (HeightAt(X, Y - 1) - HeightAt(X, Y + 1)) / (2.0 * In.PixelSize);
      const FVector Normal = FVector(-DX, -DY, 1.0).GetSafeNormal();
      // Level ground gets 0.45 + 0.55 * 0.728, about 0.85, so the lowest level ground, grey 90,
      // comes out as 77. Slopes facing the light are brighter, and those turned away go darker,
      // down to 0 at the least.
      const double Shade = std::clamp(0.45 + 0.55 * FVector::DotProduct(Normal, Light), 0.0, 1.0);
      const double Elevation = (HeightAt(X, Y) - Lowest) / Range;
      double R = 90.0 + 120.0 * Elevation, G = R, B = R;
      const FVector2D World(In.MinX + (X + 0.5) * In.PixelSize, In.MaxY - (Y + 0.5) * In.PixelSize);
      bool bInside = false;
      const int32 T = Sampler.TexelIndex(MicroSize, World.X, World.Y, bInside);
      // Background marks texels that no stamp painted; these keep the plain grey of the elevation.
      if (bInside && Microbiomes->Mip0[static_cast<size_t>(T)] != UQD_Microbiomes_WorldMapLayer::Background) {
        const uint32 P = Microbiomes->Mip0[static_cast<size_t>(T)];
        const double W = 0.7;
        // Three parts grey to seven parts stamp: a grey of 120 under a stamp value of 200 gives
        // 176. The shade is applied afterwards, so the relief stays visible through the tint.
        R = R * (1.0 - W) + double((P >> 16) & 0xFFu) * W;
        G = G * (1.0 - W) + double((P >> 8) & 0xFFu) * W;
        B = B * (1.0 - W) + double(P & 0xFFu) * W;
      }
      R *= Shade;
      G *= Shade;
      B *= Shade;
      // Water replaces the shaded colour, so it looks the same on any slope. The first line in
      // reach wins, which makes the order of In.Water decide where a river and a stream overlap.
      for (const FWaterLine& Line : In.Water) {
        if (DistanceToSegment(World, Line.A, Line.B) <= (Line.bRiver ? RiverWidth : StreamWidth)) {
          R = Line.bRiver ? 40.0 : 70.0;
          G = Line.bRiver ? 90.0 : 140.0;
          B = Line.bRiver ? 200.0 : 230.0;
          break;
        }
      }
      Pixels[I * 4 + 0] = ToByte(R);
      Pixels[I * 4 + 1] = ToByte(G);
      Pixels[I * 4 + 2] = ToByte(B);
      Pixels[I * 4 + 3] = 255;
    }
  }
  return Pixels;
}
}  // namespace

namespace {
AVoxelWorld* FindVoxelWorld(UWorld* World) {
  if (!World) return nullptr;
  for (TActorIterator<AVoxelWorld> It(World); It; ++It) {
    if (IsValid(*It)) return *It;
  }
  return nullptr;
}
}  // namespace

void UQD_GeneratedWorldMapManager::ResolveMapWorldSize() {
  // A size that is already positive and finite is kept, whether configured or resolved earlier.
  // Otherwise it is twice the voxel world's extent, so an extent of 50000 gives 100000; without a
  // voxel world it stays as it is.
  if (MapWorldSize > 0.f && std::isfinite(MapWorldSize)) return;
  if (const AVoxelWorld* Voxel = FindVoxelWorld(GetWorld())) MapWorldSize = static_cast<float>(2.0 * Voxel->WorldExtent);
}

bool UQD_GeneratedWorldMapManager::DrawPicture() {
  // True means that a picture is ready or under way, not that it can be read yet.
  if (bGenerating) return true;
  if (!FindVoxelWorld(GetWorld()) || !UVoxelSubsystem::Get(GetWorld())) {
    UE_LOG(LogKestrune, Warning, "Map manager: no voxel world to draw the map of.");
    return false;
  }
  // With the layers done, the picture is rebuilt at once from their existing textures.
  if (IsGenerated()) {
    BuildPictureFromLayers();
    return true;
  }
  // The picture is made of the layers' textures: they are generated first (once per map).
  if (LayerInstances.empty() && !GenerateMapInternal()) return false;
  bGenerating = true;
  // The handle is kept so that repeated calls bind only once.
  if (!PictureOnGeneratedHandle.IsValid()) {
    PictureOnGeneratedHandle = OnMapGenerated.AddUObject(this, &UQD_GeneratedWorldMapManager::OnGeneratedForPicture);
  }
  return true;
}

void UQD_GeneratedWorldMapManager::OnGeneratedForPicture(UQD_MapManager* Manager) {
  // The map can also be generated without DrawPicture having asked for a picture; bGenerating
  // tells the two apart.
  if (!bGenerating) return;
  BuildPictureFromLayers();
}

void UQD_GeneratedWorldMapManager::BuildPictureFromLayers() {
  UWorld* World = GetWorld();
  ResolveMapWorldSize();
  const FBox2D Bounds = GetMapBounds();
  const double Side = Bounds.Max.X - Bounds.Min.X;
  // Replaced before the cast below, since converting a NaN or infinite float to an integer is
  // undefined.
  const float WantedSize = std::isfinite(Resolution) ? Resolution : 512.f;
  FMapInputs Inputs;
  Inputs.Size = std::clamp(static_cast<int32>(WantedSize), MinResolution, MaxResolution);
  // A map 102400 units wide at 512 pixels gives 200 units per pixel. A side that is unusable falls
  // back to 1, so later divisions by PixelSize hold.
  Inputs.PixelSize = Side > 0.0 && std::isfinite(Side) ? Side / Inputs.Size : 1.0;
  Inputs.MinX = Bounds.Min.X;
  Inputs.MaxY = Bounds.Max.Y;
  for (UPCGComponent* Component : TObjectRange<UPCGComponent>(false)) {
    // The range covers every such object in the process, so templates and components of other
    // worlds must be left out.
    if (Component->IsTemplate() || Component->GetWorld() != World || Component->bIsComponentLocal) continue;
    for (const FPCGTaggedData& Tagged : Component->GetGeneratedGraphOutput().TaggedData) {
      const auto* Points = Cast<UPCGPointData>(Tagged.Data.Get());
      const FString Label = Tagged.Pin.ToString();
      // Only these two output pins carry water. A line may span at most a quarter of the map's
      // side.
      if (Points && (Label == "Rivers" || Label == "Stream")) AddWaterLines(*Points, Label == "Rivers", Side * 0.25, Inputs.Water);
    }
  }
  FLayerSampler Sampler;
  Sampler.MinX = Bounds.Min.X;
  Sampler.MinY = Bounds.Min.Y;
  Sampler.Side = Side > 0.0 ? Side : 1.0;
  // Parked here until OnMapBuilt copies them beside the pixels, so the stored picture never pairs
  // with another picture's geometry.
  PendingMinX = Inputs.MinX;
  PendingMaxY = Inputs.MaxY;
  PendingPixelSize = Inputs.PixelSize;
  // A texture that is missing or of another type is passed as null: without biomes the ground is
  // flat, without micro-biomes it is untinted.
  TArray<uint8> Pixels = BuildPixels(Inputs, Sampler, Cast<UQD_WorldMapRenderTarget>(GetLayerTexture(UQD_Biomes_WorldMapLayer::TextureName)),
                                     Cast<UQD_MicroBiomeTexture>(GetLayerTexture(UQD_Microbiomes_WorldMapLayer::TextureName)));
  OnMapBuilt(Inputs.Size, std::move(Pixels));
}

void UQD_GeneratedWorldMapManager::OnMapBuilt(int32 Size, TArray<uint8> Pixels) {
  bGenerating = false;
  PictureSize = Size;
  PictureMinX = PendingMinX;
  PictureMaxY = PendingMaxY;
  PicturePixelSize = PendingPixelSize;
  // Size, corner, pixel size and pixels are replaced together; markers and fog are placed by these
  // values and would drift if one were changed alone.
  MapPixels = std::move(Pixels);
  UE_LOG(LogKestrune, Display, "Map manager: generated a %d x %d world map.", Size, Size);
}

namespace {
// A small ring in the marker's colour with a dark outline, so it reads on any terrain.
void DrawMarkerSymbol(TArray<uint8>& Pixels, int32 Size, int32 CX, int32 CY, const FColor& Color) {
  for (int32 DY = -4; DY <= 4; ++DY) {
    for (int32 DX = -4; DX <= 4; ++DX) {
      const int32 X = CX + DX, Y = CY + DY;
      // Clipped pixel by pixel, so a marker near the edge is cut off and does not write outside
      // the buffer.
      if (X < 0 || Y < 0 || X >= Size || Y >= Size) continue;
      const int32 D2 = DX * DX + DY * DY;
      if (D2 > 16) continue;
      // Squared distances up to 9 take the marker's colour, 10 to 16 the dark rim: (3,0) is
      // coloured, (3,1) and (4,0) are dark, and (3,3) at 18 is left out.
      const FColor C = D2 >= 10 ? FColor(20, 20, 20, 255) : Color;
      uint8* P = &Pixels[(static_cast<size_t>(Y) * Size + X) * 4];
      P[0] = C.R;
      P[1] = C.G;
      P[2] = C.B;
      P[3] = 255;
    }
  }
}

FColor MarkerColor(const FQD_MapMarker& Marker) {
  const uint32 Hash = Marker.CategoryTag.IsValid() ? GetTypeHash(Marker.CategoryTag.GetTagName()) : 0u;
  // Each channel takes seven bits of the hash above 128, so colours stay bright: a hash of
  // 0x010203 gives 131, 130, 129. Markers without a category are red.
  return Hash == 0u ? FColor(255, 60, 60, 255) : FColor(uint8(128 + (Hash & 127)), uint8(128 + ((Hash >> 8) & 127)), uint8(128 + ((Hash >> 16) & 127)), 255);
}
}  // namespace

TArray<uint8> UQD_GeneratedWorldMapManager::GetMapPixelsWithMarkers(bool bDrawFog) const {
  // An empty result means no picture yet, or a buffer that does not match its size.
  if (PictureSize <= 0 || MapPixels.size() != static_cast<size_t>(PictureSize) * PictureSize * 4) return {};
  // Fog and markers go onto a copy, so the stored picture stays clean for the next call.
  TArray<uint8> Pixels = MapPixels;
  const UQD_FogOfWarSubsystem* Fog = bDrawFog ? UQD_FogOfWarSubsystem::GetSubsystem(this) : nullptr;
  // With a null Fog, whether not wanted or not found, the loop is skipped and the whole map shows.
  for (int32 Y = 0; Fog && Y < PictureSize; ++Y) {
    for (int32 X = 0; X < PictureSize; ++X) {
      const FVector World(PictureMinX + (X + 0.5) * PicturePixelSize, PictureMaxY - (Y + 0.5) * PicturePixelSize, 0.0);
      if (Fog->IsWorldPositionRevealed(World)) continue;
      uint8* P = &Pixels[(static_cast<size_t>(Y) * PictureSize + X) * 4];
      // Unrevealed ground keeps a quarter of its colour, 200 becoming 50; alpha is left alone.
      for (int32 C = 0; C < 3; ++C) P[C] = static_cast<uint8>(P[C] / 4);
    }
  }
  // Drawn after the fog, so markers on unrevealed ground keep their full colour.
  for (const FQD_MapMarker& Marker : GetMarkers()) {
    const double X = (Marker.Location.X - PictureMinX) / PicturePixelSize;
    const double Y = (PictureMaxY - Marker.Location.Y) / PicturePixelSize;
    // Checked before the casts to integer: this drops markers off the picture and coordinates that
    // are not finite. A marker exactly on the south or east edge is already outside.
    if (!std::isfinite(X) || !std::isfinite(Y) || X < 0.0 || Y < 0.0 || X >= PictureSize || Y >= PictureSize) continue;
    DrawMarkerSymbol(Pixels, PictureSize, static_cast<int32>(X), static_cast<int32>(Y), MarkerColor(Marker));
  }
  return Pixels;
}

bool UQD_GeneratedWorldMapManager::WriteMapPng(const FString& Path, bool bDrawFog) const {
  const TArray<uint8> Pixels = GetMapPixelsWithMarkers(bDrawFog);
  // Without a picture nothing is written and the result is false, the same as for a failed write.
  return !Pixels.empty() && QD::UI::WritePng(Path, PictureSize, PictureSize, Pixels).bSucceeded;
}
