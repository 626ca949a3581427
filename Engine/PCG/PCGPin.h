#pragma once
// A node's pins: label, allowed data type, whether several data items may arrive, whether it
// is required, and whether several edges may connect.

#include "Core/CoreMinimal.h"
#include "PCG/PCGData.h"

enum class EPCGPinStatus : uint8 { Normal, Required, Advanced };

struct FPCGPinProperties {
  FPCGPinProperties() = default;
  FPCGPinProperties(FName InLabel, EPCGDataType InAllowedTypes, bool bInAllowMultipleConnections = true,
                    bool bInAllowMultipleData = true)
      : Label(InLabel),
        AllowedTypes(InAllowedTypes),
        bAllowMultipleData(bInAllowMultipleData),
        bAllowMultipleConnections(bInAllowMultipleConnections) {}

  bool IsRequiredPin() const { return PinStatus == EPCGPinStatus::Required; }
  void SetRequiredPin() { PinStatus = EPCGPinStatus::Required; }

  FName Label;
  EPCGDataType AllowedTypes = EPCGDataType::Any;
  bool bAllowMultipleData = true;
  EPCGPinStatus PinStatus = EPCGPinStatus::Normal;
  bool bAllowMultipleConnections = true;
};

namespace PCGPinConstants {
inline const FName DefaultInputLabel("In");
inline const FName DefaultOutputLabel("Out");
inline const FName DefaultParamsLabel("Overrides");
}  // namespace PCGPinConstants
