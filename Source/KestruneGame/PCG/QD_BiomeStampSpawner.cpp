/*
 * Deals a shared pool of origin points out to microbiome rows and writes each dealt point with its
 * row's path, sizes and noise values. The element validates the origins, reads the rows into
 * entries, checks the start location, shuffles the pool, and then serves the entries in row order.
 * Each entry removes the points it takes, so earlier rows choose first and no pool element is used
 * twice. Rows with a height or distance target take the best-scored points, the others draw at
 * random. Output is published only at the very end, so every early return leaves none.
 */
#include "KestruneGame/PCG/QD_BiomeStampSpawner.h"

#include <cmath>
#include <limits>

#include "Core/Hash.h"
#include "Core/IntroSort.h"
#include "Core/Math/PositionSeed.h"
#include "Core/Math/RandomStream.h"
#include "KestruneGame/PCG/QD_PCGPointNodes.h"
#include "Object/Reflection.h"
#include "PCG/PCGAttributeAccessor.h"
#include "QD_WorldSeedBlueprintFunctionLibrary.h"

// No properties are registered: all the data that steers the node arrives through its pins.
QD_IMPLEMENT_CLASS(UQD_BiomeStampSpawner, KestruneGame) {}

namespace {
using namespace QD_BiomeStampSpawner;
const FString Namespace = "QD_BiomeStampSpawner";

// Only logs. The caller must still return, and it returns true, since the node is finished even
// when it has failed.
void Error(FPCGContext* Context, const char* Key, const FString& Text) {
  PCGLog::LogError(Context, NSLOCTEXT(Namespace, Key, Text));
}

// One accepted row of microbiome data. Stored entries have a positive Amount, which placement may
// later lower to what the pool still holds. The target fields count only while their Use flag is
// set, and are not validated otherwise.
struct FBiomeEntry {
  FSoftObjectPath VoxelMetadata;
  int32 Amount = 0;
  bool UseTargetWorldHeight = false;
  float TargetWorldHeight = 0.f;
  bool UseTargetDistanceFromStart = false;
  float TargetDistanceFromStart = 0.f;
  float Spread = 0.f;
  float SizeXMin = 0.f, SizeXMax = 0.f, SizeYMin = 0.f, SizeYMax = 0.f;
  float NoiseAmplitude = 0.f, NoiseFeatureScale = 0.f;
};

// Requires ten finite numbers and a rotation whose squared length is within 0.01 of 1. A
// quaternion of length 1.004 passes (1.008 squared), one of length 1.01 does not (1.0201). A scale
// of zero or below is accepted as long as it is finite.
bool IsValidOriginTransform(const FTransform& Transform) {
  const FQuat Q = Transform.GetRotation();
  const FVector T = Transform.GetLocation(), S = Transform.GetScale3D();
  for (double V : {Q.X, Q.Y, Q.Z, Q.W, T.X, T.Y, T.Z, S.X, S.Y, S.Z}) {
    if (!std::isfinite(V)) return false;
  }
  return std::abs(1.0 - (Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W)) <= 0.01;
}

// Works on the values alone; the path is checked by the caller. Comparisons are paired with
// finiteness tests because infinity would otherwise pass the lower bounds.
bool AreRowValuesValid(const FBiomeEntry& E) {
  auto Finite = [](float V) { return std::isfinite(V); };
  if (E.Amount < 0) return false;
  if (E.UseTargetWorldHeight && !(Finite(E.TargetWorldHeight) && E.TargetWorldHeight >= 0.f && E.TargetWorldHeight <= 1.f)) return false;
  // Spread is examined only together with the distance target, because scoring reads it nowhere
  // else.
  if (E.UseTargetDistanceFromStart &&
      !(Finite(E.TargetDistanceFromStart) && E.TargetDistanceFromStart >= 0.f && Finite(E.Spread) && E.Spread >= 0.f)) {
    return false;
  }
  // Min may equal Max, which fixes the size, but both have to be above zero.
  auto Range = [&](float Min, float Max) { return Finite(Min) && Finite(Max) && Min > 0.f && Min <= Max; };
  return Range(E.SizeXMin, E.SizeXMax) && Range(E.SizeYMin, E.SizeYMax) && Finite(E.NoiseAmplitude) && Finite(E.NoiseFeatureScale) &&
         E.NoiseFeatureScale > 0.f;
}

// A whole number in [trunc(Min), trunc(Max)] from the stream (no draw for an empty range).
float DrawSize(const FRandomStream& Stream, float Min, float Max) {
  // Sizes of 2.5 to 5.9 give Low 2, High 5 and Count 4, so the result is 2, 3, 4 or 5. The
  // arithmetic is 64-bit because High - Low + 1 can exceed int32 when the bounds saturate.
  const int64 Low = FPositionSeed::SaturatingTrunc(Min), High = FPositionSeed::SaturatingTrunc(Max);
  const int64 Count = std::min<int64>(High - Low + 1, std::numeric_limits<int32>::max());
  return static_cast<float>(Low + Stream.RandHelper(static_cast<int32>(std::max<int64>(Count, 0))));
}

// Binds one named attribute of a data set once, so that its rows can be read without looking the
// name up again. A missing attribute is no error here: accessor or keys are then null, and every
// read returns false.
class FRowReader {
 public:
  FRowReader(const UPCGData* Data, FName Name)
      : Name(Name),
        Accessor(PCGAttributeAccessorHelpers::CreateConstAccessor(Data, FPCGAttributePropertySelector::CreateAttributeSelector(Name))),
        Keys(PCGAttributeAccessorHelpers::CreateConstKeys(Data, FPCGAttributePropertySelector::CreateAttributeSelector(Name))) {}
  template <typename T>
  bool Read(int32 Row, T& Out) const {
    return Accessor && Keys && Accessor->Get<T>(Out, Row, *Keys);
  }
  // The extraction node writes the path as a soft object path, content may give a string.
  bool ReadPathText(int32 Row, FString& Out) const {
    return Accessor && Keys && QD_PCGPointNodes::ReadPathText(*Accessor, Row, *Keys, Out);
  }
  FName Name;

 private:
  std::unique_ptr<const FPCGAttributeAccessor> Accessor;
  std::unique_ptr<const FPCGAttributeAccessorKeys> Keys;
};

// Reads every row of one set in the order of the attribute table; false (after the error)
// stops the node.
bool ReadBiomeRows(FPCGContext* Context, const UPCGData* Data, int64 Rows, TArray<FBiomeEntry>& Entries) {
  // The position in this list is the column number used for the readers and for Failed below.
  // Adding or moving a name means changing the matching Got calls too, or values land in the wrong
  // field and errors name the wrong attribute.
  static const char* const Names[] = {"VoxelMetadata", "Amount",    "UseTargetWorldHeight", "TargetWorldHeight",
                                      "UseTargetDistanceFromStart", "TargetDistanceFromStart", "Spread",
                                      "SizeXMin",      "SizeXMax",  "SizeYMin",  "SizeYMax",  "NoiseAmplitude",
                                      "NoiseFeatureScale"};
  TArray<FRowReader> Readers;
  Readers.reserve(std::size(Names));
  for (const char* Name : Names) Readers.emplace_back(Data, FName(Name));
  for (int64 Row64 = 0; Row64 < Rows; ++Row64) {
    const int32 Row = static_cast<int32>(std::min<int64>(Row64, std::numeric_limits<int32>::max()));
    FBiomeEntry E;
    FString PathText;
    size_t Failed = 0;
    // Passes the read's result through and remembers the column on failure. The && chain stops at
    // the first failed read, so Failed holds exactly the column to report.
    auto Got = [&Failed](size_t Column, bool bRead) {
      if (!bRead) Failed = Column;
      return bRead;
    };
    const TArray<FRowReader>& R = Readers;
    const bool bRead = Got(0, R[0].ReadPathText(Row, PathText)) && Got(1, R[1].Read<int32>(Row, E.Amount)) &&
                       Got(2, R[2].Read<bool>(Row, E.UseTargetWorldHeight)) && Got(3, R[3].Read<float>(Row, E.TargetWorldHeight)) &&
                       Got(4, R[4].Read<bool>(Row, E.UseTargetDistanceFromStart)) &&
                       Got(5, R[5].Read<float>(Row, E.TargetDistanceFromStart)) && Got(6, R[6].Read<float>(Row, E.Spread)) &&
                       Got(7, R[7].Read<float>(Row, E.SizeXMin)) && Got(8, R[8].Read<float>(Row, E.SizeXMax)) &&
                       Got(9, R[9].Read<float>(Row, E.SizeYMin)) && Got(10, R[10].Read<float>(Row, E.SizeYMax)) &&
                       Got(11, R[11].Read<float>(Row, E.NoiseAmplitude)) && Got(12, R[12].Read<float>(Row, E.NoiseFeatureScale));
    // An unreadable attribute stops the whole node, unlike a bad value further down, which costs
    // only its own row.
    if (!bRead) {
      PCGLog::LogError(Context, FText::Format(NSLOCTEXT(Namespace, "InvalidBiomeAttribute",
                                                        "Unable to read MicrobiomeData attribute '{0}' at row {1}. Check that it exists "
                                                        "and has the expected type."),
                                              {FText::FromString(Names[Failed]), FText::AsNumber(Row64)}));
      return false;
    }
    // Amount 0 switches a row off without a message, ahead of the path and value checks, so such a
    // row may hold otherwise invalid values. A negative Amount goes on and is rejected with an
    // error.
    if (E.Amount == 0) continue;
    E.VoxelMetadata = FSoftObjectPath(PathText);
    // The path must start with a slash and yield both a package and an asset name. A colon is
    // refused, as it would name an object inside the asset.
    if (PathText.IsEmpty() || !PathText.StartsWith("/") || E.VoxelMetadata.GetLongPackageName().IsEmpty() ||
        PathText.Contains(":") || E.VoxelMetadata.GetAssetName().IsEmpty()) {
      PCGLog::LogError(Context, FText::Format(NSLOCTEXT(Namespace, "InvalidBiomePath",
                                                        "Skipping MicrobiomeData row {0}: VoxelMetadata must be a non-empty asset path."),
                                              {FText::AsNumber(Row64)}));
      continue;
    }
    if (!AreRowValuesValid(E)) {
      PCGLog::LogError(Context,
                       FText::Format(NSLOCTEXT(Namespace, "InvalidBiomeValues",
                                               "Skipping MicrobiomeData row {0}: use a non-negative Amount, height in [0, 1], "
                                               "non-negative distance/spread, positive ordered size ranges, positive noise feature "
                                               "scale, and finite values."),
                                     {FText::AsNumber(Row64)}));
      continue;
    }
    Entries.push_back(std::move(E));
  }
  return true;
}

class FQD_BiomeStampSpawnerElement : public IPCGElement {
 public:
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }

 protected:
  bool ExecuteInternal(FPCGContext* Context) const override;
};

bool FQD_BiomeStampSpawnerElement::ExecuteInternal(FPCGContext* Context) const {
  const TArray<FPCGTaggedData> Origins = Context->InputData.GetInputsByPin(OriginPointsLabel);
  const TArray<FPCGTaggedData> Biomes = Context->InputData.GetInputsByPin(MicrobiomeDataLabel);
  if (Origins.empty() || Biomes.empty()) {
    Error(Context, "MissingInput", "OriginPoints and MicrobiomeData are required.");
    return true;
  }
  TArray<FPCGPoint> Candidates;
  for (const FPCGTaggedData& Input : Origins) {
    const UPCGData* Data = Input.Data.Get();
    // The class must match exactly: data of a derived class is refused here, whereas the parameter
    // inputs below go through Cast and accept derived classes.
    const auto* Points = Data && Data->GetClass() == UPCGPointData::StaticClass() ? static_cast<const UPCGPointData*>(Data) : nullptr;
    if (!Points) {
      Error(Context, "InvalidOrigins", "OriginPoints must contain non-null point data.");
      return true;
    }
    for (const FPCGPoint& Point : Points->GetPoints()) {
      // One bad transform ends the node instead of dropping the point, so the scoring later works
      // on finite locations.
      if (!IsValidOriginTransform(Point.Transform)) {
        Error(Context, "InvalidOriginTransform", "OriginPoints contains an invalid transform.");
        return true;
      }
    }
    // Points of all origin inputs merge into one pool, and from here on nothing records which
    // input a point came from.
    Candidates.insert(Candidates.end(), Points->GetPoints().begin(), Points->GetPoints().end());
  }
  if (Candidates.empty()) {
    PCGLog::LogWarning(Context, NSLOCTEXT(Namespace, "EmptyOrigins", "OriginPoints contains no points to place biomes on."));
    return true;
  }

  TArray<FBiomeEntry> Entries;
  for (const FPCGTaggedData& Input : Biomes) {
    const auto* Param = Cast<UPCGParamData>(Input.Data.Get());
    if (!Param || !Param->ConstMetadata()) {
      Error(Context, "InvalidBiomeData", "MicrobiomeData must contain non-null parameter data with metadata.");
      return true;
    }
    const int64 Rows = Param->ConstMetadata()->GetItemCountForChild();
    // A set without rows is passed over; only when no set yields an entry does the node warn and
    // stop.
    if (Rows <= 0) continue;
    const UPCGData* Duplicate = Param->DuplicateData(Context, true);
    if (!Duplicate) {
      Error(Context, "BiomeDataReadFailed", "Unable to prepare MicrobiomeData for reading.");
      return true;
    }
    if (!ReadBiomeRows(Context, Duplicate, Rows, Entries)) return true;
  }
  if (Entries.empty()) {
    PCGLog::LogWarning(Context, NSLOCTEXT(Namespace, "EmptyBiomes", "MicrobiomeData contains no valid biomes with a positive Amount."));
    return true;
  }

  auto* Output = FPCGContext::NewObject_AnyThread<UPCGPointData>(Context);
  if (!Output) return true;
  Output->Points.reserve(Candidates.size());
  UPCGMetadata* Metadata = Output->Metadata.Get();
  // The defaults given here are placeholders for the point data: every point written below gets
  // its own entry with all five values set.
  FPCGMetadataAttribute* PathAttribute = Metadata->CreateAttribute<FSoftObjectPath>("MicrobiomeMetadata", FSoftObjectPath(), false, true);
  FPCGMetadataAttribute* SizeXAttribute = Metadata->CreateAttribute<float>("SizeX", 10000.f, false, true);
  FPCGMetadataAttribute* SizeYAttribute = Metadata->CreateAttribute<float>("SizeY", 10000.f, false, true);
  FPCGMetadataAttribute* AmplitudeAttribute = Metadata->CreateAttribute<float>("NoiseAmplitude", 1000.f, false, true);
  FPCGMetadataAttribute* ScaleAttribute = Metadata->CreateAttribute<float>("NoiseFeatureScale", 2000.f, false, true);
  if (!PathAttribute || !SizeXAttribute || !SizeYAttribute || !AmplitudeAttribute || !ScaleAttribute) {
    Error(Context, "OutputAttributesFailed", "Unable to create biome output attributes.");
    return true;
  }

  // The start location is mandatory even if no entry uses a distance target: exactly one data set
  // with exactly one row.
  const TArray<FPCGTaggedData> Starts = Context->InputData.GetInputsByPin(StartLocationLabel);
  if (Starts.size() != 1) {
    Error(Context, "MissingStartLocation", "Provide exactly one StartLocation parameter dataset.");
    return true;
  }
  const auto* StartParam = Cast<UPCGParamData>(Starts[0].Data.Get());
  if (!StartParam || !StartParam->ConstMetadata() || StartParam->ConstMetadata()->GetItemCountForChild() != 1) {
    Error(Context, "InvalidStartLocationData", "StartLocation must contain parameter data with exactly one metadata row.");
    return true;
  }
  const UPCGData* StartDuplicate = StartParam->DuplicateData(Context, true);
  if (!StartDuplicate) {
    Error(Context, "StartLocationReadFailed", "Unable to prepare StartLocation for reading.");
    return true;
  }
  FVector2D Start(0.0, 0.0);
  if (!FRowReader(StartDuplicate, "StartLocation").Read<FVector2D>(0, Start) || !std::isfinite(Start.X) || !std::isfinite(Start.Y)) {
    Error(Context, "InvalidStartLocationAttribute", "Unable to read the required StartLocation attribute.");
    return true;
  }

  // This stream, seeded by the graph, serves the shuffle first and the sizes afterwards. Any draw
  // added or removed in between changes every later size for the same seed.
  const FRandomStream Stream(Context->GetSeed());
  for (size_t I = Candidates.size() - 1; I >= 1; --I) {
    const size_t J = static_cast<size_t>(Stream.RandHelper(static_cast<int32>(std::min<size_t>(I + 1, std::numeric_limits<int32>::max()))));
    if (I != J) std::swap(Candidates[I], Candidates[J]);
  }

  const int32 WorldSeed = UQD_WorldSeedBlueprintFunctionLibrary::GetWorldSeed();
  TArray<FPCGPoint> Picked;
  for (FBiomeEntry& Entry : Entries) {
    const int64 Remaining = static_cast<int64>(Candidates.size());
    // With 3 points left, an Amount of 5 is cut to 3. The next entry then finds 0 left, warns as
    // well, and is skipped at the Take test.
    if (Remaining < Entry.Amount) {
      Entry.Amount = static_cast<int32>(Remaining);
      PCGLog::LogWarning(Context, FText::Format(NSLOCTEXT(Namespace, "NotEnoughSuitablePoints",
                                                          "Not enough suitable points were found for biome {0}."),
                                                {FText::FromString(Entry.VoxelMetadata.GetAssetName())}));
    }
    const size_t Take = static_cast<size_t>(std::max(Entry.Amount, 0));
    Picked.clear();
    if (Take == 0) continue;
    if (Entry.UseTargetWorldHeight || Entry.UseTargetDistanceFromStart) {
      float Lowest = std::numeric_limits<float>::max(), Highest = -std::numeric_limits<float>::max();
      // The height range is measured over the points still in the pool, so the same
      // TargetWorldHeight can mean another Z for a later entry.
      for (const FPCGPoint& Candidate : Candidates) {
        const float Z = static_cast<float>(Candidate.Transform.GetLocation().Z);
        Lowest = std::min(Lowest, Z);
        Highest = std::max(Highest, Z);
      }
      FScoreInputs Inputs;
      Inputs.bUseHeight = Entry.UseTargetWorldHeight;
      // With heights from 100 to 500, a target of 0.25 gives Z = 400 * 0.25 + 100 = 200.
      Inputs.TargetZ = (Highest - Lowest) * Entry.TargetWorldHeight + Lowest;
      Inputs.bUseDistance = Entry.UseTargetDistanceFromStart;
      Inputs.StartX = Start.X;
      Inputs.StartY = Start.Y;
      Inputs.TargetDistance = Entry.TargetDistanceFromStart;
      Inputs.Spread = Entry.Spread;
      Inputs.WorldSeed = WorldSeed;
      // Scores are descending afterwards, which puts the best points at the back, where pop_back
      // removes them without shifting the rest. Take is at most the pool size, so back() is valid
      // on each turn.
      SortByScore(Candidates, Inputs);
      for (size_t K = 0; K < Take; ++K) {
        Picked.push_back(Candidates.back());
        Candidates.pop_back();
      }
    } else {
      // Started afresh from the world seed for every entry, so its picks do not depend on how many
      // draws earlier entries made, only on the pool they left behind.
      const FRandomStream PickStream(WorldSeed);
      for (size_t K = 0; K < Take; ++K) {
        const size_t J = static_cast<size_t>(PickStream.RandHelper(static_cast<int32>(Candidates.size())));
        Picked.push_back(Candidates[J]);
        // Erasing, rather than swapping in the last point, keeps the remaining order, on which the
        // index of the next draw depends.
        Candidates.erase(Candidates.begin() + static_cast<std::ptrdiff_t>(J));
      }
    }
    for (FPCGPoint& Point : Picked) {
      // The point's old entry key belongs to its input's metadata, which the output does not
      // inherit. A new entry without a parent replaces it before any value is written.
      Point.MetadataEntry = Metadata->AddEntry();
      PathAttribute->SetValue<FSoftObjectPath>(Point.MetadataEntry, Entry.VoxelMetadata);
      // X is drawn before Y, point by point, from the stream the shuffle used. Changing one row's
      // Amount therefore shifts the sizes of all points placed after it.
      SizeXAttribute->SetValue<float>(Point.MetadataEntry, DrawSize(Stream, Entry.SizeXMin, Entry.SizeXMax));
      SizeYAttribute->SetValue<float>(Point.MetadataEntry, DrawSize(Stream, Entry.SizeYMin, Entry.SizeYMax));
      AmplitudeAttribute->SetValue<float>(Point.MetadataEntry, Entry.NoiseAmplitude);
      ScaleAttribute->SetValue<float>(Point.MetadataEntry, Entry.NoiseFeatureScale);
      Output->Points.push_back(Point);
    }
  }
  Context->OutputData.TaggedData.push_back({Output, {}, OutputPointsLabel});
  return true;
}
}  // namespace

// Gives a point a repeatable pseudo-random value in [0, 1). It hashes the exact bytes of the
// coordinates and mixes in the world seed, so the value depends on neither the shuffle nor the
// point's place in the pool.
float QD_BiomeStampSpawner::BandFraction(const FVector& Location, int32 WorldSeed) {
  const double Bytes[3] = {Location.X, Location.Y, Location.Z};
  const uint32 H = FCrc::MemCrc32(Bytes, sizeof(Bytes), 0);
  const uint32 Mixed = H ^ (static_cast<uint32>(WorldSeed) + 0x9e3779b9u + (H << 6) + (H >> 2));
  return FRandomStream(static_cast<int32>(Mixed)).GetFraction();
}

// Lower is better. The distance and height terms are simply added, both in world units, so a point
// 300 too high loses as much as one 300 off the target distance outside the band.
float QD_BiomeStampSpawner::Score(const FScoreInputs& Inputs, const FVector& P) {
  float Distance = 0.f;
  if (Inputs.bUseDistance) {
    const double DX = Inputs.StartX - P.X, DY = Inputs.StartY - P.Y;
    const double D = std::abs(std::sqrt(DX * DX + DY * DY) - static_cast<double>(Inputs.TargetDistance));
    // For a target of 5000 and a spread of 1000, a point 5600 from the start misses by 600 and
    // scores between -1 and 0, while one at 6500 scores 1500. Points in the band thus beat those
    // outside on distance and are spread randomly among themselves. With a spread of 0 there is no
    // band, because D is never below it.
    Distance = D >= static_cast<double>(Inputs.Spread) ? static_cast<float>(D) : -BandFraction(P, Inputs.WorldSeed);
  }
  const float Height = Inputs.bUseHeight ? static_cast<float>(std::abs(P.Z - static_cast<double>(Inputs.TargetZ))) : 0.f;
  return Distance + Height;
}

// Orders the pool from highest to lowest score, so callers take the best points from the end.
void QD_BiomeStampSpawner::SortByScore(TArray<FPCGPoint>& Candidates, const FScoreInputs& Inputs) {
  // Sorting (score, index) pairs by score makes exactly the comparisons of sorting the points by
  // a score computed at every comparison, so the order, ties included, is the same.
  TArray<std::pair<float, uint32>> Scored;
  Scored.reserve(Candidates.size());
  for (size_t I = 0; I < Candidates.size(); ++I) {
    Scored.emplace_back(Score(Inputs, Candidates[I].Transform.GetLocation()), static_cast<uint32>(I));
  }
  QD::IntroSort(Scored, [](const auto& A, const auto& B) { return A.first > B.first; });
  // Position I takes the candidate Scored[I] names; the permutation is applied in place, cycle
  // by cycle, so no second array of points is made.
  TArray<uint8> Placed(Candidates.size(), 0);
  // For points A, B, C and source indices 2, 0, 1: A is held, slot 0 takes C, slot 2 takes B, and
  // slot 1 gets the held A, giving C, A, B.
  for (size_t I = 0; I < Candidates.size(); ++I) {
    if (Placed[I]) continue;
    // The first slot of a cycle is overwritten before its point is needed, so that point is set
    // aside until the cycle closes. A point already in place closes at once and is moved straight
    // back.
    FPCGPoint Held = std::move(Candidates[I]);
    size_t J = I;
    for (;;) {
      Placed[J] = 1;
      const size_t From = Scored[J].second;
      if (From == I) {
        Candidates[J] = std::move(Held);
        break;
      }
      Candidates[J] = std::move(Candidates[From]);
      J = From;
    }
  }
}

// All three pins are declared required, yet the element still checks each one itself, including
// how many start locations arrive.
TArray<FPCGPinProperties> UQD_BiomeStampSpawner::InputPinProperties() const {
  return {QD_PCGPointNodes::RequiredPin(OriginPointsLabel, EPCGDataType::Point),
          QD_PCGPointNodes::RequiredPin(MicrobiomeDataLabel, EPCGDataType::Param),
          QD_PCGPointNodes::RequiredPin(StartLocationLabel, EPCGDataType::Param)};
}
TArray<FPCGPinProperties> UQD_BiomeStampSpawner::OutputPinProperties() const {
  return {QD_PCGPointNodes::OutputPin(OutputPointsLabel, EPCGDataType::Point)};
}
FPCGElementPtr UQD_BiomeStampSpawner::CreateElement() const { return std::make_shared<FQD_BiomeStampSpawnerElement>(); }
