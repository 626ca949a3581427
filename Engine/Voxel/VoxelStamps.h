#pragma once
// Stamps: shapes that change a layer where they lie. A height stamp raises, lowers or flattens
// a height layer inside an ellipse and writes float metadata there; a volume stamp adds a
// sphere of matter to a volume layer or carves one out of it (a cave). A layer applies its
// stamps in sort-key order: priority, blend mode, location (z, x, y), then the hash of the
// stamp's properties; stamps that share the whole key have no order of their own.
//
// Stamp components register their stamp with the world's voxel subsystem; an instanced stamp
// component registers one stamp per instance. The registry is what queries and the stamp
// report read.

#include <memory>

#include "Core/CoreMinimal.h"
#include "Core/Math/Box2D.h"
#include "Object/InstancedStruct.h"
#include "Voxel/VoxelLayers.h"
#include "World/SceneComponent.h"

enum class EVoxelBlendMode : uint8 { Additive = 0, Subtractive = 1, Max = 2, Min = 3, Override = 4 };
QD_DECLARE_ENUM(EVoxelBlendMode)

struct FVoxelStampMetadataValue {
  QD_STRUCT(FVoxelStampMetadataValue)
  TObjectPtr<UVoxelMetadata> Metadata;
  float Value = 1.f;
  bool operator==(const FVoxelStampMetadataValue& O) const { return Metadata == O.Metadata && Value == O.Value; }
};

struct FVoxelStamp {
  QD_STRUCT(FVoxelStamp)

  // None: the default layer of the stamp's kind.
  TObjectPtr<UVoxelLayer> Layer;
  int32 Priority = 0;
  EVoxelBlendMode BlendMode = EVoxelBlendMode::Max;
  // Its transform when the stamp is not a component's.
  FTransform Transform;
  int32 Seed = 0;
  TArray<FVoxelStampMetadataValue> Metadata;
};

struct FVoxelHeightStamp : FVoxelStamp {
  QD_STRUCT_DERIVED(FVoxelHeightStamp, FVoxelStamp)

  // Full size of the ellipse along the stamp's X and Y.
  float SizeX = 10000.f;
  float SizeY = 10000.f;
  // Height above the stamp's location at the centre.
  float Height = 0.f;
  // Part of the radius (0..1) over which the stamp fades out.
  float Falloff = 0.5f;
  float NoiseAmplitude = 0.f;
  float NoiseFeatureScale = 2000.f;
};

struct FVoxelVolumeStamp : FVoxelStamp {
  QD_STRUCT_DERIVED(FVoxelVolumeStamp, FVoxelStamp)
  FVoxelVolumeStamp() { BlendMode = EVoxelBlendMode::Subtractive; }

  float Radius = 1000.f;
  // The surface type of the walls it makes; none: the ground's.
  FName SurfaceType;
};

// A stamp as the registry and the layers hold it: plain data, safe on any thread.
struct FVoxelRuntimeStamp {
  FString Name;
  // "VoxelHeightStamp" or "VoxelVolumeStamp".
  FName StampType;
  EVoxelLayerType LayerType = EVoxelLayerType::Height;
  const UVoxelLayer* Layer = nullptr;
  FName LayerName;
  int32 Priority = 0;
  int32 BlendMode = 0;
  FTransform Transform;
  uint64 PropertyHash = 0;
  TArray<FBox> LocalBounds;
  // The stamp's shape (one of the two, by StampType).
  std::shared_ptr<const FVoxelHeightStamp> Height;
  std::shared_ptr<const FVoxelVolumeStamp> Volume;
  // Its metadata, with each asset's identity (compared, never dereferenced off the game thread).
  TArray<std::pair<const UVoxelMetadata*, float>> Metadata;
  TArray<FName> MetadataNames;

  FVector GetLocation() const { return Transform.GetLocation(); }
  // Each local box through the transform (the box around its eight corners).
  TArray<FBox> GetWorldBounds() const;
};

namespace QD::Voxel {
// The runtime form of a stamp held by an instanced struct; false when it holds no stamp.
bool MakeRuntimeStamp(const FInstancedStruct& Stamp, const FTransform& Transform, const FString& Name,
                      FVoxelRuntimeStamp& Out);
// The sort key's order (layers compared by identity first, the caller groups by layer).
bool StampSortLess(const FVoxelRuntimeStamp& A, const FVoxelRuntimeStamp& B);
// Applies a height stamp at a point: the height (NaN = hole) and the metadata values, in the
// order of the metadata list given.
void ApplyHeightStamp(const FVoxelRuntimeStamp& Stamp, double X, double Y, float& InOutHeight,
                      const TArray<const UVoxelMetadata*>& MetadataOrder, float* InOutMetadata);
// The stamp's weight at a point (0 outside).
float GetHeightStampAlpha(const FVoxelRuntimeStamp& Stamp, double X, double Y);
// A rectangle outside which the stamp's weight is 0 (with a margin for rounding); an endless
// one when the stamp covers no bounded area of the plane (or is no height stamp's).
FBox2D GetHeightStampReach(const FVoxelRuntimeStamp& Stamp);
}  // namespace QD::Voxel

class UVoxelStampComponent : public USceneComponent {
  QD_CLASS(UVoxelStampComponent, USceneComponent)

  void OnRegister() override;
  void OnUnregister() override;

  // Replaces the stamp and registers it again.
  void SetStamp(FInstancedStruct InStamp);
  const FInstancedStruct& GetStamp() const { return Stamp; }
  bool IsStampRegistered() const { return bStampRegistered; }
  // Registers again after the component moved or the stamp changed.
  void UpdateStamp();

  FInstancedStruct Stamp;

 private:
  bool bStampRegistered = false;
};

struct FVoxelStampInstance {
  QD_STRUCT(FVoxelStampInstance)
  FTransform Transform;
  // Empty: the template's metadata.
  TArray<FVoxelStampMetadataValue> Metadata;
};

class UVoxelInstancedStampComponent : public USceneComponent {
  QD_CLASS(UVoxelInstancedStampComponent, USceneComponent)

  void OnRegister() override;
  void OnUnregister() override;

  int32 AddInstance(const FVoxelStampInstance& Instance);
  void UpdateStamps();
  bool IsInstanceRegistered(int32 Index) const { return bStampsRegistered && Index >= 0 && Index < Num(Instances); }
  // The stamp of one instance: the template with its transform (the component's, then the
  // instance's) and its metadata.
  bool GetInstanceStamp(int32 Index, FInstancedStruct& OutStamp, FTransform& OutTransform) const;

  FInstancedStruct Template;
  TArray<FVoxelStampInstance> Instances;

 private:
  bool bStampsRegistered = false;
};
