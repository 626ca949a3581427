// The fixed-count instance data packer: when it leaves the custom data alone, when it only
// sizes it, and the foliage values it writes above ten floats; and the two stamp actors' box.
#include <gtest/gtest.h>

#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Foliage/QD_FoliageStaticMeshActorSettings.h"
#include "KestruneGame/PCG/PCGInstanceDataPackerFixedNumCustomData.h"
#include "KestruneGame/PCG/QD_CaveHallActor.h"
#include "KestruneGame/PCG/QD_VoxelStampAndPCGVolume.h"
#include "Object/StrongObjectPtr.h"
#include "Object/UObjectGlobals.h"
#include "PCG/PCGData.h"
#include "Physics/ShapeComponent.h"

namespace {

// The tints and the height are all different, so a swapped or shifted slot shows up in the packed
// floats. The mesh comes back as a raw pointer, and callers must hold it in a strong pointer to
// keep it from being collected.
UStaticMesh* MakeFoliageMesh(const char* Name, float Senescence) {
  auto* Mesh = NewObject<UStaticMesh>(GetTransientPackage(), FName(Name));
  auto* Foliage = NewObject<UQD_FoliageStaticMeshActorSettings>(Mesh);
  Foliage->StemTint = FLinearColor(0.1f, 0.2f, 0.3f, 0.4f);
  Foliage->StemGroundTint = FLinearColor(0.5f, 0.6f, 0.7f, 0.8f);
  Foliage->StremGroundTintHeight = 9.f;
  Foliage->Senescence = Senescence;
  // The packer is handed nothing but the mesh's path, so the foliage values have to be reachable
  // from the mesh itself.
  Mesh->AddAssetUserData(Foliage);
  return Mesh;
}

// Packed is taken by value, changed by PackInstances and returned, so the caller's copy stays as
// it was for comparison. A null Mesh stands for a path whose mesh is not loaded.
FPCGPackedCustomData Pack(int32 NumCustomData, UStaticMesh* Mesh, int32 Instances, FPCGPackedCustomData Packed = {}) {
  TStrongObjectPtr<UPCGInstanceDataPackerFixedNumCustomData> Packer(NewObject<UPCGInstanceDataPackerFixedNumCustomData>(GetTransientPackage()));
  Packer->NumCustomData = NumCustomData;
  TStrongObjectPtr<UPCGPointData> Points(NewObject<UPCGPointData>(GetTransientPackage()));
  FPCGMeshInstanceList List;
  List.Mesh = Mesh ? FSoftObjectPath(Mesh) : FSoftObjectPath("/Game/Missing/SM_NotLoaded.SM_NotLoaded");
  // The tests depend on the number of instances alone, so identity transforms are enough.
  List.Instances.assign(static_cast<size_t>(Instances), FTransform::Identity);
  FPCGContext Context;
  Packer->PackInstances(Context, Points.Get(), List, Packed);
  return Packed;
}

// The array's length is the float count times the instances: 10 by 2 gives 20 zeros, 12 by 2 gives
// 24 floats.
TEST(InstanceDataPackerTest, PacksOnlyWhatTheCountAllows) {
  TStrongObjectPtr<UStaticMesh> Mesh(MakeFoliageMesh("SM_Fern", 0.25f));
  FPCGPackedCustomData Held;
  Held.NumCustomDataFloats = 3;
  Held.CustomData = {1.f, 2.f, 3.f};
  // The data already carries 3 floats and the packer allows 0, so both the count and the values
  // must survive.
  const FPCGPackedCustomData Kept = Pack(0, Mesh.Get(), 1, Held);
  EXPECT_EQ(Kept.NumCustomDataFloats, 3) << "more floats than the packer's count: unchanged";
  EXPECT_EQ(Kept.CustomData, Held.CustomData);
  const FPCGPackedCustomData None = Pack(0, Mesh.Get(), 2);
  EXPECT_EQ(None.NumCustomDataFloats, 0);
  EXPECT_TRUE(None.CustomData.empty());
  const FPCGPackedCustomData Ten = Pack(10, Mesh.Get(), 2);
  EXPECT_EQ(Ten.NumCustomDataFloats, 10);
  EXPECT_EQ(Ten.CustomData, TArray<float>(20, 0.f)) << "values are written only above ten floats";
  const FPCGPackedCustomData NotLoaded = Pack(12, nullptr, 2);
  EXPECT_EQ(NotLoaded.NumCustomDataFloats, 0) << "a mesh not in memory packs nothing";
  const FPCGPackedCustomData Full = Pack(12, Mesh.Get(), 2);
  ASSERT_EQ(Full.CustomData.size(), 24u);
  // Slot 0 stays zero, 1 to 4 are StemTint, 5 to 8 StemGroundTint, 9 the height and 10 the
  // senescence; slot 11 is beyond the written values and stays zero.
  const TArray<float> Expected = {0.f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 9.f, 0.25f, 0.f};
  // With 12 floats to an instance, the second one starts at index 12.
  EXPECT_EQ(TArray<float>(Full.CustomData.begin() + 12, Full.CustomData.end()), Expected) << "the second instance alike";
}

// A senescence of 0 counts as unset and is replaced by a value in [0, 1) that depends on the
// mesh's name.
TEST(InstanceDataPackerTest, AnUnsetSenescenceIsOneDrawPerMeshName) {
  TStrongObjectPtr<UStaticMesh> Fern(MakeFoliageMesh("SM_FernA", 0.f));
  TStrongObjectPtr<UStaticMesh> Other(MakeFoliageMesh("SM_FernB", 0.f));
  const FPCGPackedCustomData A = Pack(11, Fern.Get(), 3);
  const FPCGPackedCustomData B = Pack(11, Other.Get(), 1);
  ASSERT_EQ(A.CustomData.size(), 33u);
  // Slot 10 of three instances with 11 floats each lies at 10, 11 + 10 = 21 and 22 + 10 = 32.
  EXPECT_EQ(A.CustomData[10], A.CustomData[21]);
  EXPECT_EQ(A.CustomData[10], A.CustomData[32]);
  EXPECT_GE(A.CustomData[10], 0.f);
  EXPECT_LT(A.CustomData[10], 1.f);
  EXPECT_NE(A.CustomData[10], B.CustomData[10]);
  // A new packer and another instance count give the same value, so the draw keeps no state
  // between runs.
  EXPECT_EQ(Pack(11, Fern.Get(), 1).CustomData[10], A.CustomData[10]) << "stable";
}

// Reads the class default objects, so no world or spawned actor is needed. The extents are half
// sizes: 5000 means a box 10000 across.
TEST(StampActorTest, TheBoxTakesTheDefaultHalfSizes) {
  const auto* Hall = GetDefault<AQD_CaveHallActor>();
  ASSERT_TRUE(Hall->BoxComponent);
  EXPECT_EQ(Hall->BoxComponent->GetFName(), FName("BrushComponent"));
  EXPECT_EQ(Hall->BoxComponent->BoxExtent, FVector(5000.0, 5000.0, 5000.0));
  const auto* Volume = GetDefault<AQD_VoxelStampAndPCGVolume>();
  ASSERT_TRUE(Volume->BoxComponent);
  EXPECT_EQ(Volume->BoxComponent->BoxExtent, FVector(1000.0, 1000.0, 1000.0));
  EXPECT_TRUE(Volume->GetStampComponent());
}

}  // namespace
