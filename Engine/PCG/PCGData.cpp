/*
 * Registers the data classes for reflection and implements their bounds, copies, conversions to
 * points and collection lookups. Copies and conversions create their object through the context,
 * so they work from worker threads and return null when creation fails. They then link the new
 * metadata to the source's and copy the points or box by value, which leaves the source unchanged.
 */
#include "PCG/PCGData.h"

#include "Object/Reflection.h"
#include "PCG/PCGContext.h"

QD_IMPLEMENT_CLASS(UPCGData, PCG) {}
QD_IMPLEMENT_CLASS(UPCGSpatialData, PCG) { QD_PROPERTY(R, Metadata); }
QD_IMPLEMENT_CLASS(UPCGPointData, PCG) { QD_PROPERTY(R, Points); }
QD_IMPLEMENT_CLASS(UPCGPointArrayData, PCG) { QD_PROPERTY(R, PointArray); }
QD_IMPLEMENT_CLASS(UPCGVolumeData, PCG) {}
QD_IMPLEMENT_CLASS(UPCGParamData, PCG) { QD_PROPERTY(R, Metadata); }
QD_IMPLEMENT_CLASS(UPCGDataAsset, PCG) {
  QD_PROPERTY(R, Data, CPF_Edit);
  QD_PROPERTY(R, Name, CPF_Edit);
  QD_PROPERTY(R, Description, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FPCGTaggedData, PCG) {
  QD_PROPERTY(R, Data);
  QD_PROPERTY(R, Tags);
  QD_PROPERTY(R, Pin);
}
QD_IMPLEMENT_STRUCT(FPCGDataCollection, PCG) { QD_PROPERTY(R, TaggedData); }

namespace {
// Each point's box is local to its transform, so it is transformed before it is added. A box from
// -1 to 1 on a point moved to X = 10 adds 9 to 11 on X. Without points the default box is
// returned.
FBox BoundsOfPoints(const TArray<FPCGPoint>& Points) {
  FBox Box;
  for (const FPCGPoint& Point : Points) {
    const FBox Local(Point.BoundsMin, Point.BoundsMax);
    Box += Local.TransformBy(Point.Transform);
  }
  return Box;
}
}  // namespace

UPCGData* UPCGData::DuplicateData(FPCGContext* Context, bool bInitializeMetadata) const {
  // Created with this object's own class, not UPCGData: the static_cast in each CopyContentsTo
  // relies on Target being of the same kind.
  UPCGData* Copy = FPCGContext::NewObject_AnyThread<UPCGData>(Context, GetClass());
  if (!Copy) return nullptr;
  CopyContentsTo(Copy);
  if (UPCGMetadata* Metadata = Copy->MutableMetadata()) {
    if (bInitializeMetadata) Metadata->Initialize(ConstMetadata());
  }
  return Copy;
}

UPCGSpatialData::UPCGSpatialData() { Metadata = CreateDefaultSubobject<UPCGMetadata>("Metadata"); }

void UPCGSpatialData::InitializeFromData(const UPCGSpatialData* Source) {
  if (Source && Metadata) Metadata->Initialize(Source->ConstMetadata());
}

FBox UPCGPointData::GetBounds() const { return BoundsOfPoints(Points); }
void UPCGPointData::CopyContentsTo(UPCGData* Target) const { static_cast<UPCGPointData*>(Target)->Points = Points; }

FBox UPCGPointArrayData::GetBounds() const { return BoundsOfPoints(PointArray); }
void UPCGPointArrayData::CopyContentsTo(UPCGData* Target) const {
  static_cast<UPCGPointArrayData*>(Target)->PointArray = PointArray;
}

const UPCGPointData* UPCGPointArrayData::ToPointData(FPCGContext* Context) const {
  auto* Out = FPCGContext::NewObject_AnyThread<UPCGPointData>(Context);
  if (!Out) return nullptr;
  Out->InitializeFromData(this);
  // The points keep their metadata entry keys, which is why the new metadata was first made a
  // child of this one's.
  Out->Points = PointArray;
  return Out;
}

const UPCGPointData* UPCGVolumeData::ToPointData(FPCGContext* Context) const {
  if (!Bounds.IsValid) return nullptr;
  auto* Out = FPCGContext::NewObject_AnyThread<UPCGPointData>(Context);
  if (!Out) return nullptr;
  Out->InitializeFromData(this);
  FPCGPoint& Point = Out->Points.emplace_back();
  // The point's bounds are relative to its location. A box from (0,0,0) to (10,20,30) gives a
  // point at (5,10,15) with bounds (-5,-10,-15) to (5,10,15).
  const FVector Center = Bounds.GetCenter();
  Point.Transform.SetLocation(Center);
  Point.BoundsMin = Bounds.Min - Center;
  Point.BoundsMax = Bounds.Max - Center;
  return Out;
}

void UPCGVolumeData::CopyContentsTo(UPCGData* Target) const { static_cast<UPCGVolumeData*>(Target)->Bounds = Bounds; }

UPCGParamData::UPCGParamData() { Metadata = CreateDefaultSubobject<UPCGMetadata>("Metadata"); }

// The records are copied, but their Data pointers still refer to the same objects. An unknown
// label gives an empty array.
TArray<FPCGTaggedData> FPCGDataCollection::GetInputsByPin(FName PinLabel) const {
  TArray<FPCGTaggedData> Out;
  for (const FPCGTaggedData& Tagged : TaggedData) {
    if (Tagged.Pin == PinLabel) Out.push_back(Tagged);
  }
  return Out;
}

TArray<FPCGTaggedData> FPCGDataCollection::GetAllInputsOfType(const UClass* Class) const {
  TArray<FPCGTaggedData> Out;
  for (const FPCGTaggedData& Tagged : TaggedData) {
    if (Tagged.Data && Tagged.Data->IsA(Class)) Out.push_back(Tagged);
  }
  return Out;
}
