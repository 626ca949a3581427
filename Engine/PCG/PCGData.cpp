#include "PCG/PCGData.h"

#include "Object/Reflection.h"
#include "PCG/PCGContext.h"

QD_IMPLEMENT_CLASS(UPCGData, PCG) {}
QD_IMPLEMENT_CLASS(UPCGSpatialData, PCG) { R.Property("Metadata", &UPCGSpatialData::Metadata); }
QD_IMPLEMENT_CLASS(UPCGPointData, PCG) { R.Property("Points", &UPCGPointData::Points); }
QD_IMPLEMENT_CLASS(UPCGPointArrayData, PCG) { R.Property("PointArray", &UPCGPointArrayData::PointArray); }
QD_IMPLEMENT_CLASS(UPCGVolumeData, PCG) {}
QD_IMPLEMENT_CLASS(UPCGParamData, PCG) { R.Property("Metadata", &UPCGParamData::Metadata); }
QD_IMPLEMENT_CLASS(UPCGDataAsset, PCG) {
  R.Property("Data", &UPCGDataAsset::Data, CPF_Edit);
  R.Property("Name", &UPCGDataAsset::Name, CPF_Edit);
  R.Property("Description", &UPCGDataAsset::Description, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FPCGTaggedData, PCG) {
  R.Property("Data", &FPCGTaggedData::Data);
  R.Property("Tags", &FPCGTaggedData::Tags);
  R.Property("Pin", &FPCGTaggedData::Pin);
}
QD_IMPLEMENT_STRUCT(FPCGDataCollection, PCG) { R.Property("TaggedData", &FPCGDataCollection::TaggedData); }

namespace {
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

void UPCGVolumeData::CopyContentsTo(UPCGData* Target) const { static_cast<UPCGVolumeData*>(Target)->Bounds = Bounds; }

UPCGParamData::UPCGParamData() { Metadata = CreateDefaultSubobject<UPCGMetadata>("Metadata"); }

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
