/*
 * Publishes the voxel world's water height to a procedural graph as one new attribute set with one
 * entry, built by the element that CreateElement returns and labelled to match the pin from
 * OutputPinProperties.
 */
#include "KestruneGame/PCG/QD_PCGGetWaterLevelSettings.h"

#include "KestruneGame/Voxel/QD_VoxelWorldSettings.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_PCGGetWaterLevelSettings, KestruneGame) {}

namespace {
class FQD_PCGGetWaterLevelSettingsElement : public IPCGElement {
 protected:
  bool ExecuteInternal(FPCGContext* Context) const override {
    const UQD_VoxelWorldSettings* VoxelSettings = UQD_VoxelWorldSettings::Get();
    // Without a settings object the node still gives a number, -20000, so the output keeps its
    // shape.
    const float Level = VoxelSettings ? VoxelSettings->WaterLevel : -20000.0f;
    auto* Output = FPCGContext::NewObject_AnyThread<UPCGParamData>(Context);
    // Ends the node without an output record when there is nothing to write to.
    if (!Output || !Output->Metadata) return true;
    const PCGMetadataEntryKey Entry = Output->Metadata->AddEntry();
    FPCGMetadataAttribute* Attribute = Output->Metadata->CreateAttribute<float>("WaterLevel", Level, false, false);
    if (!Attribute) return true;
    // The level is the attribute's default and is also written to the entry itself.
    Attribute->SetValue<float>(Entry, Level);
    Context->OutputData.TaggedData.push_back({Output, {}, PCGPinConstants::DefaultOutputLabel});
    return true;
  }
};
}  // namespace

TArray<FPCGPinProperties> UQD_PCGGetWaterLevelSettings::OutputPinProperties() const {
  return {FPCGPinProperties(PCGPinConstants::DefaultOutputLabel, EPCGDataType::Param, false, true)};
}
FPCGElementPtr UQD_PCGGetWaterLevelSettings::CreateElement() const { return std::make_shared<FQD_PCGGetWaterLevelSettingsElement>(); }
