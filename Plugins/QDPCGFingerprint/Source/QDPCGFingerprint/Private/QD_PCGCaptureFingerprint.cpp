/*
 * Passes a node's inputs on unchanged and, while "qd.PCG.Capture" is above 0, boils each input
 * that yields points down to one CRC per attribute. ExecuteInternal calls BuildDataFingerprint for
 * each input and hands the results, with the partition cell, to the world's fingerprint subsystem
 * in one call. The attribute CRCs are taken over sorted points, so they do not depend on the order
 * in which points were emitted; a separate CRC records that order.
 */
#include "QD_PCGCaptureFingerprint.h"

#include <algorithm>
#include <tuple>

#include "Core/Console.h"
#include "Object/Reflection.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGData.h"
#include "PCG/PCGGraph.h"
#include "QD_PCGFingerprintSubsystem.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_PCGCaptureFingerprint, QDPCGFingerprint) {
  QD_PROPERTY(R, Label, CPF_Edit);
  QD_PROPERTY(R, bIncludeMetadata, CPF_Edit);
}

namespace {
FAutoConsoleVariable CVarCapture(
    "qd.PCG.Capture", 0,
    "When > 0, QD 'Capture Fingerprint' PCG nodes record per-attribute CRCs of their input points into the PCG fingerprint subsystem.");

// Built-in properties and metadata attributes end up in the same Out.Attributes list; the "$"
// marks the built-in ones.
const FName NameTransform("$Transform");
const FName NameDensity("$Density");
const FName NameBoundsMin("$BoundsMin");
const FName NameBoundsMax("$BoundsMax");
const FName NameColor("$Color");
const FName NameSteepness("$Steepness");
const FName NameSeed("$Seed");

using QD_PCGFingerprint::FCrcStream;

void AddVector(FCrcStream& Crc, const FVector& V) {
  Crc.AddDouble(V.X);
  Crc.AddDouble(V.Y);
  Crc.AddDouble(V.Z);
}

// Text and names go through the stream's own methods, all other types as their value bytes.
// Scratch belongs to the caller and is cleared for each value, so one buffer serves a whole run of
// points.
void AddValue(FCrcStream& Crc, const FPCGMetadataValue& Value, TArray<uint8>& Scratch) {
  if (const auto* Text = std::get_if<FString>(&Value)) {
    Crc.AddString(*Text);
  } else if (const auto* Name = std::get_if<FName>(&Value)) {
    Crc.AddName(Name->ToString());
  } else {
    Scratch.clear();
    PCGMetadata::AppendValueBytes(Value, Scratch);
    Crc.AddBytes(Scratch.data(), Scratch.size());
  }
}

// Folds only A to Z, whatever the locale, and compares as unsigned bytes, so characters above 127
// sort after ASCII on every platform, whether char is signed or not.
bool LessIgnoringCase(const FString& A, const FString& B) {
  return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char L, char R) {
    const auto Lower = [](char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; };
    return static_cast<uint8>(Lower(L)) < static_cast<uint8>(Lower(R));
  });
}
}  // namespace

FPCGElementPtr UQD_PCGCaptureFingerprint::CreateElement() const { return std::make_shared<FQD_PCGCaptureFingerprintElement>(); }

// Returns false, with Out untouched, for data that is not spatial or gives no point data. An empty
// point set is a success with zero points.
bool FQD_PCGCaptureFingerprintElement::BuildDataFingerprint(const UPCGData* Data, FName PinLabel, const TArray<FString>& Tags,
                                                            bool bIncludeMetadata, FQD_PCGDataFingerprint& Out,
                                                            FPCGContext* Context) {
  const auto* Spatial = Cast<UPCGSpatialData>(const_cast<UPCGData*>(Data));
  if (!Spatial) return false;
  const UPCGPointData* PointData = Spatial->ToPointData(Context);
  if (!PointData) return false;

  const TArray<FPCGPoint>& Points = PointData->GetPoints();
  // Clears whatever an earlier use left in Out, because attributes are appended further down.
  Out = FQD_PCGDataFingerprint();
  Out.DataClass = Data->GetClass()->GetName();
  Out.Pin = PinLabel;
  Out.Tags = Tags;
  std::sort(Out.Tags.begin(), Out.Tags.end(), LessIgnoringCase);
  Out.NumPoints = Num(Points);
  // Covers the point locations only; each point's own BoundsMin and BoundsMax do not widen it.
  for (const FPCGPoint& Point : Points) Out.Bounds += Point.Transform.GetLocation();

  // Points are never copied or moved: the sort orders indices, each beside its six keys so the
  // comparisons stay in one cache-friendly array.
  struct FKey {
    double X, Y, Z;
    int32 Seed;
    float Density, Steepness;
    int32 Index;
  };
  TArray<FKey> Keys;
  Keys.reserve(Points.size());
  for (size_t I = 0; I < Points.size(); ++I) {
    const FPCGPoint& P = Points[I];
    const FVector L = P.Transform.GetLocation();
    Keys.push_back({L.X, L.Y, L.Z, P.Seed, P.Density, P.Steepness, static_cast<int32>(I)});
  }
  // Points equal in the six keys are further ordered by what else they hold, so that a node
  // whose threads emit such points in any order still gives one fingerprint.
  const auto Rest = [](const FPCGPoint& P) {
    // Location, seed, density and steepness are absent because this is called only once those are
    // equal.
    const FQuat& Q = P.Transform.GetRotation();
    const FVector S = P.Transform.GetScale3D();
    return std::make_tuple(Q.X, Q.Y, Q.Z, Q.W, S.X, S.Y, S.Z, P.BoundsMin.X, P.BoundsMin.Y, P.BoundsMin.Z, P.BoundsMax.X,
                           P.BoundsMax.Y, P.BoundsMax.Z, P.Color.R, P.Color.G, P.Color.B, P.Color.A);
  };
  std::sort(Keys.begin(), Keys.end(), [&Points, &Rest](const FKey& A, const FKey& B) {
    if (A.X != B.X) return A.X < B.X;
    if (A.Y != B.Y) return A.Y < B.Y;
    if (A.Z != B.Z) return A.Z < B.Z;
    if (A.Seed != B.Seed) return A.Seed < B.Seed;
    if (A.Density != B.Density) return A.Density < B.Density;
    if (A.Steepness != B.Steepness) return A.Steepness < B.Steepness;
    return Rest(Points[static_cast<size_t>(A.Index)]) < Rest(Points[static_cast<size_t>(B.Index)]);
  });
  TArray<int32> Order;
  Order.reserve(Keys.size());
  for (const FKey& Key : Keys) Order.push_back(Key.Index);
  // Assigning a new array gives the memory back, which clear() would not. At 40 bytes a key, a
  // million points hold some 40 MB here against 4 MB for Order.
  Keys = TArray<FKey>();

  // One stream per property, so a changed CRC tells which property differs. The order of the Add
  // calls is part of the result: changing it changes the fingerprints.
  FCrcStream Transform, Density, BoundsMin, BoundsMax, Color, Steepness, Seed;
  for (int32 Index : Order) {
    const FPCGPoint& Point = Points[static_cast<size_t>(Index)];
    const FQuat& Q = Point.Transform.GetRotation();
    Transform.AddDouble(Q.X);
    Transform.AddDouble(Q.Y);
    Transform.AddDouble(Q.Z);
    Transform.AddDouble(Q.W);
    AddVector(Transform, Point.Transform.GetLocation());
    AddVector(Transform, Point.Transform.GetScale3D());
    Density.AddFloat(Point.Density);
    AddVector(BoundsMin, Point.BoundsMin);
    AddVector(BoundsMax, Point.BoundsMax);
    Color.AddDouble(Point.Color.R);
    Color.AddDouble(Point.Color.G);
    Color.AddDouble(Point.Color.B);
    Color.AddDouble(Point.Color.A);
    Steepness.AddFloat(Point.Steepness);
    Seed.Add<int32>(Point.Seed);
  }
  Out.Attributes.reserve(7);
  Out.Attributes.push_back({NameTransform, Transform.Get()});
  Out.Attributes.push_back({NameDensity, Density.Get()});
  Out.Attributes.push_back({NameBoundsMin, BoundsMin.Get()});
  Out.Attributes.push_back({NameBoundsMax, BoundsMax.Get()});
  Out.Attributes.push_back({NameColor, Color.Get()});
  Out.Attributes.push_back({NameSteepness, Steepness.Get()});
  Out.Attributes.push_back({NameSeed, Seed.Get()});

  FCrcStream OrderCrc;
  // Walks the points as emitted, not through Order. If points at X = 1 and X = 2 come out swapped,
  // this CRC changes while the attribute CRCs stay the same.
  for (const FPCGPoint& Point : Points) AddVector(OrderCrc, Point.Transform.GetLocation());
  Out.OrderCrc = OrderCrc.Get();

  const UPCGMetadata* Metadata = PointData->ConstMetadata();
  if (bIncludeMetadata && Metadata) {
    TArray<FName> Names;
    TArray<EPCGMetadataTypes> Types;
    Metadata->GetAttributes(Names, Types);
    TArray<uint8> Scratch;
    for (size_t A = 0; A < Names.size(); ++A) {
      if (Types[A] == EPCGMetadataTypes::Unknown) continue;
      const FPCGMetadataAttribute* Attribute = Metadata->GetConstAttribute(Names[A]);
      if (!Attribute) continue;
      FCrcStream Crc;
      // Uses the same sorted order as the built-in properties, so metadata CRCs do not follow the
      // emission order either.
      for (int32 Index : Order) {
        const PCGMetadataEntryKey Key = Points[static_cast<size_t>(Index)].MetadataEntry;
        // A negative key means the point has no metadata entry, so the attribute's default value
        // is what counts for it.
        AddValue(Crc, Key < 0 ? Attribute->GetDefaultValue() : Attribute->GetValueFromItemKey(Key), Scratch);
      }
      Out.Attributes.push_back({Names[A], Crc.Get()});
    }
  }
  return true;
}

bool FQD_PCGCaptureFingerprintElement::ExecuteInternal(FPCGContext* Context) const {
  // Comes before every early return, so the graph gets its data whether or not anything is
  // captured.
  for (const FPCGTaggedData& Input : Context->InputData.TaggedData) Context->OutputData.TaggedData.push_back(Input);
  if (CVarCapture->GetInt() <= 0) return true;

  const auto* Settings = Context->GetInputSettings<UQD_PCGCaptureFingerprint>();
  UPCGComponent* Component = Context->GetSourceComponent();
  // A capture that cannot be made still returns true: it must not make the graph's generation
  // fail.
  if (!Settings || !IsValid(Component)) return true;
  UWorld* World = Component->GetWorld();
  UQD_PCGFingerprintSubsystem* Subsystem = UQD_PCGFingerprintSubsystem::Get(World);
  if (!Subsystem) return true;

  FQD_PCGPartitionFingerprint Partition;
  // For a component that is not owned by a partition actor, the cell and grid size keep their
  // default values.
  if (const auto* Cell = Cast<APCGPartitionActor>(Component->GetOwner())) {
    Partition.GridCoord = Cell->GridCoord;
    Partition.GridSize = Cell->PCGGridSize;
  }
  for (const FPCGTaggedData& Input : Context->InputData.TaggedData) {
    const TArray<FString> Tags(Input.Tags.begin(), Input.Tags.end());
    FQD_PCGDataFingerprint Fingerprint;
    // An input without points is left out and the others are still recorded.
    if (BuildDataFingerprint(Input.Data.Get(), Input.Pin, Tags, Settings->bIncludeMetadata, Fingerprint, Context)) {
      Partition.Data.push_back(std::move(Fingerprint));
    }
  }
  const UPCGGraph* Graph = Component->GetGraph();
  // Called even when no input gave a fingerprint, with Partition.Data then empty. Partition is
  // moved from here and must not be read afterwards.
  Subsystem->AppendPartition(Settings->Label, Graph ? Graph->GetName() : FString(), std::move(Partition));
  return true;
}
