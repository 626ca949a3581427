#pragma once
// An instance data packer that gives every instance of a generated foliage mesh NumCustomData
// custom-data floats, filled (above 10) from the mesh's foliage settings: stem tint, stem
// ground tint, its height and the senescence, the last drawn from the mesh's name when unset.

#include "PCG/Elements/PCGStaticMeshSpawner.h"

class UPCGInstanceDataPackerFixedNumCustomData : public UPCGInstanceDataPackerBase {
  QD_CLASS(UPCGInstanceDataPackerFixedNumCustomData, UPCGInstanceDataPackerBase)

  void PackInstances(FPCGContext& Context, const UPCGSpatialData* InSpatialData, const FPCGMeshInstanceList& InstanceList,
                     FPCGPackedCustomData& OutPackedCustomData) const override;

  int32 NumCustomData = 0;
};
