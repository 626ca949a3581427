/*
 * Samples terrain heights on a world-aligned grid and turns them into one log line and, if asked,
 * a text file. RunTerrainProbe picks the centre, metadata and layers and calls ProbeLayer once per
 * layer. ProbeLayer builds the grid and starts the query, whose answer passes from the
 * continuation to the game thread queue and there into ReportProbe and DumpProbeSamples.
 * Positions, heights and metadata values are matched by index alone, so their order has to hold
 * along the whole path.
 */
#include "KestruneGame/Voxel/QD_VoxelTerrainProbe.h"

#include <algorithm>
#include <cmath>

#include "Core/FileManager.h"
#include "Core/Hash.h"
#include "KestruneGame/Core/KestruneConsoleVariables.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Core/Paths.h"
#include "Core/Threading.h"
#include "Object/SoftObjectPath.h"
#include "Object/UObjectGlobals.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/TaskSystem/QD_WorldStartLocation.h"
#include "KestruneGame/Voxel/QD_CharacterPopulationSettings.h"
#include "KestruneGame/Voxel/QD_VoxelStampTieReport.h"
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"
#include "Voxel/VoxelSubsystem.h"
#include "World/ActorIterator.h"
#include "World/World.h"

namespace QD_TerrainProbe {
namespace {

// The paths of a ";"-separated list, trimmed, empty parts dropped.
TArray<FString> SplitPaths(const FString& List) {
  TArray<FString> Parts;
  List.ParseIntoArray(Parts, ";", true);
  TArray<FString> Out;
  for (const FString& Part : Parts) {
    FString Trimmed = Part.TrimStartAndEnd();
    if (!Trimmed.IsEmpty()) Out.push_back(std::move(Trimmed));
  }
  return Out;
}

}  // namespace

void RunTerrainProbe(UWorld* World, const FString& Label) {
  // Runs ahead of the Enabled test, so the tie report follows its own switch and works with the
  // probe off.
  QD_StampTies::ReportStampTies(World, Label);
  if (!World || KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_Enabled.GetValueOnGameThread() == 0) return;

  FVector Center;
  FString Source;
  const float CenterX = KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_CenterX.GetValueOnGameThread();
  const float CenterY = KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_CenterY.GetValueOnGameThread();
  // A centre of exactly 0, 0 counts as not set; one coordinate other than 0 is enough, so X 5000
  // and Y 0 probe around (5000, 0).
  if (CenterX != 0.f || CenterY != 0.f) {
    Center = FVector(CenterX, CenterY, 0.0);
    Source = "cvar";
  } else if (!QD_WorldStart::GetWorldStartLocation(World, Center, Source)) {
    // Without a camera manager the camera is where the first local controller stands.
    APlayerController* Controller = QD_WorldStartup::GetFirstLocalPlayerController(World);
    if (!Controller) {
      UE_LOG(LogKestrune, Warning, "Voxel terrain probe '%s': no start location and no camera, skipped.", *Label);
      return;
    }
    Center = Controller->GetActorLocation();
    Source = "camera";
  }

  TArray<FVoxelMetadataRef> Metadata;
  for (const FString& Path : SplitPaths(KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_MetadataPaths.GetValueOnGameThread())) {
    if (const auto* Found = Cast<UVoxelMetadata>(FSoftObjectPath(Path).TryLoad())) {
      Metadata.push_back(FVoxelMetadataRef::Make(Found));
    } else {
      UE_LOG(LogKestrune, Warning, "Voxel terrain probe '%s': metadata '%s' not found, left out.", *Label, *Path);
    }
  }

  TArray<FString> Layers = SplitPaths(KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_LayerPath.GetValueOnGameThread());
  // The empty path stands for the settings layer and makes the loop below run once.
  if (Layers.empty()) Layers.push_back(FString());
  const float HalfExtent = std::max(KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_HalfExtentCm.GetValueOnGameThread(), 100.f);
  const float Spacing = std::max(KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_SpacingCm.GetValueOnGameThread(), 10.f);
  const FVoxelStackLayer SettingsLayer = GetDefault<UQD_CharacterPopulationSettings>()->GetStackAndLayer();
  for (const FString& Path : Layers) {
    // Starts from the settings on each turn, so a found layer replaces only the layer, keeps the
    // stack and does not carry over to the next path.
    FVoxelStackLayer Layer = SettingsLayer;
    if (!Path.IsEmpty()) {
      if (UVoxelLayer* Found = FindObject<UVoxelLayer>(nullptr, Path)) {
        Layer.Layer = Found;
      } else {
        UE_LOG(LogKestrune, Warning, "Voxel terrain probe '%s': layer '%s' not found, using the settings layer.", *Label,
               *Path);
      }
    }
    ProbeLayer(World, Label, Center, Source, HalfExtent, Spacing, Layer, Metadata);
  }
}

void ProbeLayer(UWorld* World, const FString& Label, const FVector& Center, const FString& SourceText, float HalfExtent,
                float Spacing, const FVoxelStackLayer& Layer, const TArray<FVoxelMetadataRef>& Metadata) {
  FProbeRequest Request;
  Request.Label = Label;
  Request.Center = Center;
  Request.SourceText = SourceText;
  Request.LayerName = IsValid(Layer.Layer.Get()) ? Layer.Layer->GetName() : FString("None");
  Request.HalfExtent = std::max(HalfExtent, 100.f);
  Request.Spacing = std::max(Spacing, 10.f);
  // Taken before the grid is built, so the logged query time also holds the grid building and the
  // wait for the game thread.
  Request.StartTime = FPlatformTime::Seconds();
  Request.Metadata = Metadata;
  TArray<FVector2D> Positions = BuildGridSamplePoints(Center, FVector2D(Request.HalfExtent, Request.HalfExtent), Request.Spacing);
  auto Finish = [Request, Positions](TArray<float> Heights, TArray<TArray<float>> Values) {
    ReportProbe(Request, Positions, Heights, Values);
    DumpProbeSamples(Request, Positions, Heights);
  };
  UVoxelSubsystem* Subsystem = UVoxelSubsystem::Get(World);
  if (!IsValid(Layer.Layer.Get()) || !Subsystem) {
    // Without a layer or subsystem the report still runs, at once and with no heights, so the log
    // shows a line with 0 samples.
    Finish({}, {});
    return;
  }
  TFuture<FVoxelHeightQueryResult> Query =
      QD::Voxel::QueryHeightsAsync(Subsystem->GetLayers(), FVoxelWeakStackLayer(Layer), Positions, Metadata);
  Query.Then([Finish = std::move(Finish)](TFuture<FVoxelHeightQueryResult> Done) {
    FVoxelHeightQueryResult Result = Done.Get();
    // The dump reads console variables with GetValueOnGameThread, so the continuation only hands
    // the arrays over and leaves the report and dump to the game thread.
    FGameThreadQueue::Get().Enqueue(
        [Finish, Heights = std::move(Result.Heights), Values = std::move(Result.MetadataValues)]() mutable {
          Finish(std::move(Heights), std::move(Values));
        });
  });
}

TArray<FVector2D> BuildGridSamplePoints(const FVector& Center, const FVector2D& HalfExtents, float Spacing) {
  TArray<FVector2D> Points;
  // Written as negated comparisons so that NaN is turned away as well.
  if (!(Spacing > 0.f) || !(HalfExtents.X >= 0.0) || !(HalfExtents.Y >= 0.0)) return Points;
  // The indices are world multiples of the spacing, not steps from the centre: centre 2500, half
  // extent 1000 and spacing 1000 give ceil(1.5) = 2 to floor(3.5) = 3, so X is 2000 and 3000.
  // Probes of one spacing with slightly different centres thus share their points where they
  // overlap.
  const int64 MinI = static_cast<int64>(std::ceil((Center.X - HalfExtents.X) / Spacing));
  const int64 MaxI = static_cast<int64>(std::floor((Center.X + HalfExtents.X) / Spacing));
  const int64 MinJ = static_cast<int64>(std::ceil((Center.Y - HalfExtents.Y) / Spacing));
  const int64 MaxJ = static_cast<int64>(std::floor((Center.Y + HalfExtents.Y) / Spacing));
  // Far more than the default probe's 40,000 samples is a typing slip, not a request.
  constexpr int64 MaxSamples = 16 * 1024 * 1024;
  if (MaxI < MinI || MaxJ < MinJ || (MaxI - MinI + 1) * (MaxJ - MinJ + 1) > MaxSamples) return Points;
  Points.reserve(static_cast<size_t>((MaxI - MinI + 1) * (MaxJ - MinJ + 1)));
  for (int64 I = MinI; I <= MaxI; ++I) {
    for (int64 J = MinJ; J <= MaxJ; ++J) Points.emplace_back(double(I) * Spacing, double(J) * Spacing);
  }
  return Points;
}

uint32 ComputeHeightCrc(const TArray<float>& Heights) {
  uint32 Crc = 0;
  for (float Height : Heights) {
    // Rounding to tenths keeps tiny float differences out of the CRC unless they cross a rounding
    // border: 12.34 and 12.31 both become 123, 12.36 becomes 124.
    const int32 Quantised = static_cast<int32>(std::lround(double(Height) * 10.0));
    // The bytes are taken by shifts so that the CRC does not depend on the machine's byte order;
    // -5 gives FB FF FF FF.
    const uint8 Bytes[4] = {uint8(Quantised), uint8(uint32(Quantised) >> 8), uint8(uint32(Quantised) >> 16),
                            uint8(uint32(Quantised) >> 24)};
    Crc = FCrc::MemCrc32(Bytes, 4, Crc);
  }
  return Crc;
}

namespace {
// A string as the archive writes it: its length with the terminator as 4 little-endian bytes,
// the characters, the terminator.
uint32 CrcArchiveString(const FString& Text, uint32 Crc) {
  // "None" gives length 5 and 9 bytes in all. The length in front keeps neighbouring texts apart
  // in the running CRC.
  const uint32 Length = static_cast<uint32>(Text.size() + 1);
  const uint8 Bytes[4] = {uint8(Length), uint8(Length >> 8), uint8(Length >> 16), uint8(Length >> 24)};
  Crc = FCrc::MemCrc32(Bytes, 4, Crc);
  return FCrc::MemCrc32(Text.c_str(), static_cast<int32>(Text.size() + 1), Crc);
}
}  // namespace

void ReportProbe(const FProbeRequest& Request, const TArray<FVector2D>& Positions, const TArray<float>& Heights,
                 const TArray<TArray<float>>& MetadataValues) {
  double Min = 0.0, Max = 0.0, Sum = 0.0;
  if (!Heights.empty()) {
    // Starting from the first height keeps the initial 0 out of the range: heights 300 and 500
    // give a minimum of 300.
    Min = Max = Heights[0];
    for (float Height : Heights) {
      Min = std::min<double>(Min, Height);
      Max = std::max<double>(Max, Height);
      Sum += Height;
    }
  }
  const double Mean = Heights.empty() ? 0.0 : Sum / double(Heights.size());
  FString Suffixes;
  if (!Request.Metadata.empty()) {
    uint32 SurfaceCrc = 0;
    for (std::size_t Sample = 0; Sample < Heights.size(); ++Sample) SurfaceCrc = CrcArchiveString("None", SurfaceCrc);
    Suffixes += FString::Printf(", surface CRC %08X", SurfaceCrc);
    for (std::size_t Index = 0; Index < Request.Metadata.size(); ++Index) {
      const TArray<float>* Values = Index < MetadataValues.size() ? &MetadataValues[Index] : nullptr;
      uint32 Crc = 0;
      int32 Missing = 0;
      // Runs over the heights, not the values, so a short value array is filled up with empty
      // texts and its CRC still covers the full sample count.
      for (std::size_t Sample = 0; Sample < Heights.size(); ++Sample) {
        const bool bHas = Values && Sample < Values->size();
        Missing += !bHas;
        Crc = CrcArchiveString(bHas ? FString::SanitizeFloat((*Values)[Sample]) : FString(), Crc);
      }
      Suffixes += FString::Printf(", %s CRC %08X", *Request.Metadata[Index].Name.ToString(), Crc);
      if (Missing > 0) Suffixes += FString::Printf(" (%d missing)", Missing);
    }
  }
  // HalfExtent is in centimetres and half a side, hence 0.02 for the full side in metres: 100000
  // prints as 2000 m, and a spacing of 1000 as 10 m.
  UE_LOG(LogKestrune, Display,
         "Voxel terrain probe '%s': %d samples, %.0f m square at %.0f m spacing around %s (%s), layer %s: height CRC "
         "%08X, min %.1f, max %.1f, mean %.1f (query %.2f s)%s",
         *Request.Label, Num(Heights), Request.HalfExtent * 0.02, Request.Spacing * 0.01, *Request.Center.ToCompactString(),
         *Request.SourceText, *Request.LayerName, ComputeHeightCrc(Heights), Min, Max, Mean,
         FPlatformTime::Seconds() - Request.StartTime, *Suffixes);
  (void)Positions;
}

void DumpProbeSamples(const FProbeRequest& Request, const TArray<FVector2D>& Positions, const TArray<float>& Heights) {
  if (!ShouldWriteDump(Request.Label)) return;
  // Heights can be fewer than positions, for instance none when no query was started, so only
  // indices present in both are written.
  const size_t Count = std::min(Positions.size(), Heights.size());
  FString Text;
  for (size_t Index = 0; Index < Count; ++Index) {
    Text += FString::Printf("%.0f %.0f %.1f\n", Positions[Index].X, Positions[Index].Y, Heights[Index]);
  }
  const FString Directory =
      FPaths::ConvertRelativePathToFull(KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_DumpDirectory.GetValueOnGameThread());
  const FString Path = MakeDumpFilename(Directory, Request.Label, Request.LayerName);
  if (!IFileManager::Get().MakeDirectory(Directory, true) || !FFileHelper::SaveStringToFile(Text, Path)) return;
  UE_LOG(LogKestrune, Display, "Voxel terrain probe '%s': %d samples written to %s", *Request.Label, static_cast<int32>(Count),
         *Path);
}

FString SanitizeLabel(const FString& Label) {
  FString Clean;
  for (char C : Label) {
    // The cast to unsigned keeps bytes from 0x80 up, such as those of UTF-8 letters, which a
    // signed char would place below 0x20. Separators go before the dots: "./." first becomes ".."
    // and only then can the loop below remove it.
    if (C == '/' || C == '\\' || C == ':' || static_cast<unsigned char>(C) < 0x20) continue;
    Clean.push_back(C);
  }
  while (Clean.Contains("..")) Clean = Clean.Replace("..", "");
  Clean = FPaths::MakeValidFileName(Clean);
  return Clean.IsEmpty() ? FString("probe") : Clean;
}

FString MakeDumpFilename(const FString& Directory, const FString& Label, const FString& LayerName) {
  if (Directory.IsEmpty()) return FString();
  // Label "a/b" with layer "None" gives "ab_None.txt"; probes of one label and layer share that
  // path.
  return FPaths::Combine(Directory, SanitizeLabel(Label) + "_" + SanitizeLabel(LayerName) + ".txt");
}

bool ShouldWriteDump(const FString& Label) {
  if (KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_DumpDirectory.GetValueOnGameThread().IsEmpty()) return false;
  const FString Filter = KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_DumpLabel.GetValueOnGameThread();
  return Filter.IsEmpty() || Label.Contains(Filter, ESearchCase::IgnoreCase);
}

}  // namespace QD_TerrainProbe
