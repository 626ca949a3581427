/*
 * Sizes and fills the block of per-instance floats for one mesh's instance list. All checks run
 * before the first write, so a mesh without usable settings leaves the output as it came in.
 * Either kind of settings gets a zeroed block, but only foliage settings fill floats 1 to 10, with
 * the same ten values in every instance.
 */
#include "KestruneGame/PCG/PCGInstanceDataPackerFixedNumCustomData.h"

#include <cmath>

#include "Core/Hash.h"
#include "Core/Math/RandomStream.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Foliage/QD_FoliageStaticMeshActorSettings.h"
#include "KestruneGame/Foliage/QD_StaticMeshActorSettings.h"
#include "Object/Reflection.h"
#include "PCG/PCGData.h"

QD_IMPLEMENT_CLASS(UPCGInstanceDataPackerFixedNumCustomData, KestruneGame) { QD_PROPERTY(R, NumCustomData, CPF_Edit); }

namespace {
// Floats an instance holds at most: a packer never allocates from a stray setting.
constexpr int32 MaxCustomData = 256;
}

void UPCGInstanceDataPackerFixedNumCustomData::PackInstances(FPCGContext&, const UPCGSpatialData* InSpatialData,
                                                             const FPCGMeshInstanceList& InstanceList,
                                                             FPCGPackedCustomData& OutPackedCustomData) const {
  // An output that already holds more floats per instance than this packer would give is left
  // untouched.
  if (OutPackedCustomData.NumCustomDataFloats > NumCustomData) return;
  const auto* Mesh = Cast<UStaticMesh>(InstanceList.Mesh.ResolveObject());
  // The points are only checked for being valid point data; none of the values written below come
  // from them.
  const auto* Points = Cast<UPCGPointData>(const_cast<UPCGSpatialData*>(InSpatialData));
  if (!Mesh || !IsValid(Mesh) || !Points || !IsValid(Points)) return;
  const auto* Foliage = Cast<UQD_FoliageStaticMeshActorSettings>(Mesh->GetAssetUserDataOfClass(UQD_FoliageStaticMeshActorSettings::StaticClass()));
  const auto* Settings = Cast<UQD_StaticMeshActorSettings>(Mesh->GetAssetUserDataOfClass(UQD_StaticMeshActorSettings::StaticClass()));
  if (Foliage && !IsValid(Foliage)) Foliage = nullptr;
  if (Settings && !IsValid(Settings)) Settings = nullptr;
  if (!Foliage && !Settings) return;
  // A negative setting becomes 0, which yields an empty block rather than a huge size after the
  // cast to size_t.
  const int32 N = std::clamp(NumCustomData, 0, MaxCustomData);
  const size_t Count = InstanceList.Instances.size();
  OutPackedCustomData.NumCustomDataFloats = N;
  OutPackedCustomData.CustomData.assign(Count * static_cast<size_t>(N), 0.f);
  // Float 0 stays zero and the ten values follow it, so at least 11 floats are needed; a narrower
  // block stays all zeros.
  if (!Foliage || N <= 10) return;
  // One value for every instance of the mesh: the first draw of a stream seeded by its name
  // (a CRC of the name's text, the same in every process, unlike the name table's order).
  float Senescence = Foliage->Senescence;
  // Written as a negated comparison so that NaN counts as unset too, along with zero.
  if (!(std::abs(Senescence) > 1e-8f)) {
    Senescence = FRandomStream(static_cast<int32>(FCrc::StrCrc32(Mesh->GetName().c_str()))).GetFraction();
  }
  const float Values[10] = {Foliage->StemTint.R,       Foliage->StemTint.G,       Foliage->StemTint.B,       Foliage->StemTint.A,
                            Foliage->StemGroundTint.R, Foliage->StemGroundTint.G, Foliage->StemGroundTint.B, Foliage->StemGroundTint.A,
                            Foliage->StremGroundTintHeight, Senescence};
  for (size_t Instance = 0; Instance < Count; ++Instance) {
    // With N = 12, instance 2 starts at float 24: the tint's R lands at 25, the senescence at 34,
    // and float 35 keeps its zero.
    float* Floats = OutPackedCustomData.CustomData.data() + Instance * static_cast<size_t>(N);
    for (int32 K = 0; K < 10; ++K) Floats[1 + K] = Values[K];
  }
}
