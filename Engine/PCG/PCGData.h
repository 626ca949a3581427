#pragma once
// Procedural data: what flows along a graph's edges. Point data (a list of points and their
// metadata), a second point kind that keeps its points as an array of its own (it is spatial,
// but not point data, so nodes that ask for point data refuse it), volumes (a box), attribute
// sets (rows of metadata and nothing else), and the tagged records and collections that carry
// them with their pin labels.

#include "Core/CoreMinimal.h"
#include "Framework/PrimaryDataAsset.h"
#include "Object/Class.h"
#include "Object/Object.h"
#include "PCG/PCGMetadata.h"
#include "PCG/PCGPoint.h"

struct FPCGContext;

// Data type flags of pins.
enum class EPCGDataType : uint32 {
  None = 0,
  Point = 1 << 1,
  Volume = 1 << 3,
  PointArray = 1 << 5,
  Spatial = Point | Volume | PointArray,
  Param = 1 << 27,
  Any = 0xFFFFFFFFu,
};
inline EPCGDataType operator|(EPCGDataType A, EPCGDataType B) {
  return static_cast<EPCGDataType>(static_cast<uint32>(A) | static_cast<uint32>(B));
}
inline bool EnumHasAnyFlags(EPCGDataType A, EPCGDataType B) { return (static_cast<uint32>(A) & static_cast<uint32>(B)) != 0; }

class UPCGData : public UObject {
  QD_CLASS(UPCGData, UObject)

  virtual EPCGDataType GetDataType() const { return EPCGDataType::None; }
  virtual const UPCGMetadata* ConstMetadata() const { return nullptr; }
  virtual UPCGMetadata* MutableMetadata() { return nullptr; }
  // A new data of the same kind with the same contents. With bInitializeMetadata the copy's
  // metadata is a child of this one's (values read through); otherwise it starts empty.
  UPCGData* DuplicateData(FPCGContext* Context, bool bInitializeMetadata = true) const;

 protected:
  // Copies what the kind adds (points, bounds) into a fresh Target of the same class.
  virtual void CopyContentsTo(UPCGData* Target) const {}
};

class UPCGSpatialData : public UPCGData {
  QD_CLASS(UPCGSpatialData, UPCGData)
  UPCGSpatialData();

  virtual FBox GetBounds() const { return FBox(); }
  const UPCGMetadata* ConstMetadata() const override { return Metadata.Get(); }
  UPCGMetadata* MutableMetadata() override { return Metadata.Get(); }
  // Sets this data's metadata as a child of another's.
  void InitializeFromData(const UPCGSpatialData* Source);
  // The data as point data: point data is itself; points kept as an array become new point
  // data whose metadata reads through to this one's; a volume is one point at its centre
  // spanning it. None for data that has no points to give.
  virtual const class UPCGPointData* ToPointData(FPCGContext* Context) const { return nullptr; }

  TObjectPtr<UPCGMetadata> Metadata;
};

class UPCGPointData : public UPCGSpatialData {
  QD_CLASS(UPCGPointData, UPCGSpatialData)

  EPCGDataType GetDataType() const override { return EPCGDataType::Point; }
  FBox GetBounds() const override;
  const TArray<FPCGPoint>& GetPoints() const { return Points; }
  TArray<FPCGPoint>& GetMutablePoints() { return Points; }
  void SetPoints(TArray<FPCGPoint> InPoints) { Points = std::move(InPoints); }
  const UPCGPointData* ToPointData(FPCGContext*) const override { return this; }

  TArray<FPCGPoint> Points;

 protected:
  void CopyContentsTo(UPCGData* Target) const override;
};

// Points kept as an array of their own: spatial, not point data.
class UPCGPointArrayData : public UPCGSpatialData {
  QD_CLASS(UPCGPointArrayData, UPCGSpatialData)

  EPCGDataType GetDataType() const override { return EPCGDataType::PointArray; }
  FBox GetBounds() const override;
  const UPCGPointData* ToPointData(FPCGContext* Context) const override;

  TArray<FPCGPoint> PointArray;

 protected:
  void CopyContentsTo(UPCGData* Target) const override;
};

// A box: the bounds of an actor, a volume.
class UPCGVolumeData : public UPCGSpatialData {
  QD_CLASS(UPCGVolumeData, UPCGSpatialData)

  EPCGDataType GetDataType() const override { return EPCGDataType::Volume; }
  FBox GetBounds() const override { return Bounds; }
  void Initialize(const FBox& InBounds) { Bounds = InBounds; }
  const UPCGPointData* ToPointData(FPCGContext* Context) const override;

  FBox Bounds;

 protected:
  void CopyContentsTo(UPCGData* Target) const override;
};

class UPCGParamData : public UPCGData {
  QD_CLASS(UPCGParamData, UPCGData)
  UPCGParamData();

  EPCGDataType GetDataType() const override { return EPCGDataType::Param; }
  const UPCGMetadata* ConstMetadata() const override { return Metadata.Get(); }
  UPCGMetadata* MutableMetadata() override { return Metadata.Get(); }

  TObjectPtr<UPCGMetadata> Metadata;
};

// One record of a collection: the data, the label of the pin it belongs to, its tags.
struct FPCGTaggedData {
  QD_STRUCT(FPCGTaggedData)

  TObjectPtr<UPCGData> Data;
  TSet<FString> Tags;
  FName Pin;
  bool bPinlessData = false;

  bool operator==(const FPCGTaggedData& Other) const {
    return Data == Other.Data && Tags == Other.Tags && Pin == Other.Pin;
  }
};

struct FPCGDataCollection {
  QD_STRUCT(FPCGDataCollection)

  // The records of one pin, in collection order.
  TArray<FPCGTaggedData> GetInputsByPin(FName PinLabel) const;
  // The data of every record of the pin that is of class T, in collection order.
  template <typename T>
  TArray<T*> GetDataByPin(FName PinLabel) const {
    TArray<T*> Out;
    for (const FPCGTaggedData& Tagged : TaggedData) {
      if (Tagged.Pin == PinLabel) {
        if (T* Typed = Cast<T>(Tagged.Data.Get())) Out.push_back(Typed);
      }
    }
    return Out;
  }
  // Every record with data of class T, whatever its pin.
  TArray<FPCGTaggedData> GetAllInputsOfType(const UClass* Class) const;

  TArray<FPCGTaggedData> TaggedData;
  bool bCancelExecution = false;
};

// A data collection stored as an asset.
class UPCGDataAsset : public UPrimaryDataAsset {
  QD_CLASS(UPCGDataAsset, UPrimaryDataAsset)

  FPCGDataCollection Data;
  FString Name;
  FString Description;
};
