/*
 * Paints the microbiome texture of the map: each usable terrain stamp becomes a rotated rectangle
 * in its microbiome's colour, with a speckled fringe. Stamps come from one tagged volume and are
 * matched to a microbiome collection through their metadata. They are drawn in instance order into
 * a pixel buffer, so a later stamp can paint over an earlier one. The map manager that is the
 * layer's outer supplies resolution and extent. The work is synchronous, and completion is
 * reported before Generate returns.
 */
#include "KestruneGame/Map/GeneratedMap/QD_Microbiomes_WorldMapLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Components/QD_MapManager.h"
#include "KestruneGame/PCG/QD_MicroBiomeData.h"
#include "KestruneGame/PCG/QD_MicroBiomeTexture.h"
#include "KestruneGame/PCG/QD_WorldMapBlueprintFunctionLibrary.h"
#include "Object/Reflection.h"
#include "PCG/PCGComponent.h"
#include "Voxel/VoxelLayers.h"
#include "Voxel/VoxelStamps.h"
#include "World/Actor.h"
#include "World/ActorIterator.h"
#include "World/SceneComponent.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_Microbiomes_WorldMapLayer, KestruneGame) {
  QD_PROPERTY(R, NoiseAmount, CPF_Edit | CPF_DisableEditOnInstance);
  QD_PROPERTY(R, LeakDistance, CPF_Edit | CPF_DisableEditOnInstance);
}

TArray<UQD_Microbiomes_WorldMapLayer::FStamp> UQD_Microbiomes_WorldMapLayer::CollectStamps(UWorld* World) {
  TArray<FStamp> Out;
  if (!World) return Out;
  const UVoxelInstancedStampComponent* Component = nullptr;
  for (TActorIterator<APCGVolume> It(World); It; ++It) {
    // The first valid volume with this tag decides; if it has no stamp component, later volumes
    // are not tried and the result is empty.
    if (!IsValid(*It) || !It->ActorHasTag("StepTerrain")) continue;
    Component = It->FindComponentByClass<UVoxelInstancedStampComponent>();
    break;
  }
  if (!Component) return Out;
  for (int32 Index = 0; Index < Num(Component->Instances); ++Index) {
    FInstancedStruct Stamp;
    FTransform Transform;
    if (!Component->GetInstanceStamp(Index, Stamp, Transform)) continue;
    const FVoxelStamp* Base = Stamp.GetPtr<FVoxelStamp>();
    const FVoxelHeightStamp* Height = Stamp.GetPtr<FVoxelHeightStamp>();
    // An entry is added even if the stamp has no float metadata or is not a height stamp; Generate
    // passes over entries without valid metadata or a positive size.
    FStamp& Entry = Out.emplace_back();
    Entry.Transform = Transform;
    // The last float metadata the stamp writes names its microbiome.
    for (const FVoxelStampMetadataValue& Value : Base ? Base->Metadata : TArray<FVoxelStampMetadataValue>{}) {
      if (const auto* Float = Cast<UVoxelFloatMetadata>(Value.Metadata.Get())) Entry.Metadata = Float;
    }
    if (Height) {
      Entry.SizeX = Height->SizeX;
      Entry.SizeY = Height->SizeY;
    }
  }
  return Out;
}

void UQD_Microbiomes_WorldMapLayer::Generate() {
  const auto* Manager = Cast<UQD_MapManager>(GetOuter());
  const float Resolution = Manager ? Manager->GetResolution() : 0.f;
  // Half the manager's resolution, so 1024 gives 512 pixels a side. A missing manager or a
  // resolution that is not finite gives 0, for which no stamps are collected, yet a texture is
  // still made and completion reported.
  const int32 N = std::isfinite(Resolution) ? std::max(0, static_cast<int32>(Resolution * 0.5f)) : 0;
  const double MapSize = Manager ? Manager->GetMapSize() : 0.0;
  FVector Origin = FVector::ZeroVector;
  if (const AActor* Owner = Manager ? Manager->GetOwner() : nullptr) {
    if (const USceneComponent* Root = Owner->GetRootComponent()) Origin = Root->GetComponentLocation();
  }
  // The map is a square centred on the manager's owner, and P is the world size of a pixel: a map
  // of 100000 around the origin with N = 500 starts at -50000 and has P = 200.
  const double MinX = Origin.X - MapSize / 2.0, MinY = Origin.Y - MapSize / 2.0;
  const double P = N > 0 ? MapSize / N : 0.0;
  TArray<uint32> Pixels(static_cast<size_t>(N) * static_cast<size_t>(N), Background);
  const TArray<UPCGMicroBiomeDataCollection*> Collections = UQD_WorldMapBlueprintFunctionLibrary::GetMicroBiomeCollections();
  for (const FStamp& Stamp : N > 0 && P > 0.0 && std::isfinite(P) ? CollectStamps(GetWorld()) : TArray<FStamp>{}) {
    // Written as a negated comparison so that a NaN size is rejected too.
    if (!IsValid(Stamp.Metadata) || !(Stamp.SizeX > 0.f) || !(Stamp.SizeY > 0.f)) continue;
    const UPCGMicroBiomeDataCollection* Collection = UQD_WorldMapBlueprintFunctionLibrary::GetMicroBiomeCollectionFromMetaData(Collections, Stamp.Metadata);
    if (!IsValid(Collection)) continue;
    const uint32 Colour = UQD_MicroBiomeTexture::ToPixel(Collection->BiomeColor);
    const FRotator Rot = Stamp.Transform.Rotator();
    const double Pi = 3.14159265358979323846;
    const double Pitch = Rot.Pitch * Pi / 180.0, Yaw = Rot.Yaw * Pi / 180.0, Roll = Rot.Roll * Pi / 180.0;
    // The horizontal parts of the stamp's local X and Y axes. Their dot products with a pixel's
    // offset give its position in the stamp's frame: at a yaw of 90 degrees the X axis is (0, 1)
    // and the Y axis (-1, 0), so an offset of (0, 100) becomes local (100, 0).
    const double AxisXx = std::cos(Pitch) * std::cos(Yaw), AxisXy = std::cos(Pitch) * std::sin(Yaw);
    const double AxisYx = std::sin(Roll) * std::sin(Pitch) * std::cos(Yaw) - std::cos(Roll) * std::sin(Yaw);
    const double AxisYy = std::sin(Roll) * std::sin(Pitch) * std::sin(Yaw) + std::cos(Roll) * std::cos(Yaw);
    const FVector At = Stamp.Transform.GetLocation();
    // Half the longer side plus the leak limits the square of pixels visited: 400 by 200 with a
    // leak of 50 reaches 250 from the centre.
    const double E = std::max(Stamp.SizeX / 2.0, Stamp.SizeY / 2.0) + LeakDistance;
    if (!std::isfinite(At.X) || !std::isfinite(At.Y) || !std::isfinite(E)) continue;
    // Turns a world interval into pixel indices and tells whether it meets the map. Clamping comes
    // before the cast so that far-off values fit an int32. The test uses the unclamped values;
    // otherwise a stamp off the map would be painted along its border. With P = 200 and Min =
    // -50000, the interval -50500 to -49500 gives -3 and 3, clamped to 0 and 3.
    auto Range = [N, P](double Low, double High, double Min, int32& From, int32& To) {
      const double A = std::floor((Low - Min) / P), B = std::ceil((High - Min) / P);
      From = static_cast<int32>(std::clamp(A, 0.0, static_cast<double>(N - 1)));
      To = static_cast<int32>(std::clamp(B, 0.0, static_cast<double>(N - 1)));
      return A <= N - 1 && B >= 0;
    };
    int32 X0, X1, Y0, Y1;
    if (!Range(At.X - E, At.X + E, MinX, X0, X1) || !Range(At.Y - E, At.Y + E, MinY, Y0, Y1)) continue;
    for (int32 Y = Y0; Y <= Y1; ++Y) {
      for (int32 X = X0; X <= X1; ++X) {
        const float QX = static_cast<float>(X * P + MinX), QY = static_cast<float>(Y * P + MinY);
        const double DX = QX - At.X, DY = QY - At.Y;
        const float LocalX = static_cast<float>(DX * AxisXx + DY * AxisXy), LocalY = static_cast<float>(DX * AxisYx + DY * AxisYy);
        // Distance outside the rectangle along the worse axis, zero or less inside; NoiseAmount
        // widens the solid part. For a 400 by 200 stamp and a noise of 10, local (230, 0) gives
        // max(30, -100) - 10 = 20.
        const float Distance = std::max(std::abs(LocalX) - Stamp.SizeX / 2.f, std::abs(LocalY) - Stamp.SizeY / 2.f) - NoiseAmount;
        uint32& Pixel = Pixels[static_cast<size_t>(Y) * static_cast<size_t>(N) + static_cast<size_t>(X)];
        if (Distance <= 0.f) {
          Pixel = Colour;
          continue;
        }
        const float Fade = 1.f - std::min(Distance / LeakDistance, 1.f);
        // Squaring thins the fringe quickly: a distance of 20 with a leak of 40 gives a fade of
        // 0.5 and a probability of 0.25.
        const float Probability = Fade * Fade;
        // Fifteen random bits scaled to 0 to 1. The sequence is shared with other users of
        // std::rand, so the speckle depends on the seed and on earlier calls.
        const float Draw = static_cast<float>(std::rand() & 0x7FFF) * (1.f / 32767.f);
        // The strict comparison keeps a probability of 0 from painting even when the draw is 0.
        // Unpainted pixels keep the background or an earlier stamp's colour.
        if (Probability > Draw) Pixel = Colour;
      }
    }
  }
  UQD_MicroBiomeTexture* Texture = UQD_MicroBiomeTexture::CreateTransient(this, N, Background);
  // The pixels must be in place before UpdateResource, which builds the render resource from them.
  Texture->Mip0 = std::move(Pixels);
  Texture->UpdateResource();
  // Stored before reporting, so the owner can find the texture as soon as it hears of completion.
  GeneratedTextures[FName(TextureName)] = Texture;
  ReportCompleted();
}
