#pragma once
// Micro-biome row nodes: one extracted row (an asset entry, a child entry or a wildcard) spread
// over output pins, one per attribute, with a few derived values, and the rows that belong to it
// picked out of the linked row sets. The three nodes share this base and one element.

#include "PCG/PCGSettings.h"

class UQD_GetMicrobiomeRowBase : public UPCGSettings {
  QD_CLASS(UQD_GetMicrobiomeRowBase, UPCGSettings)

  virtual FName GetRowPinName() const { return NAME_None; }
  virtual const TArray<FName>& GetAttributeNames() const;

  TArray<FPCGPinProperties> InputPinProperties() const override;
  TArray<FPCGPinProperties> OutputPinProperties() const override;
};

// The shared element: the row's attributes and derived values, then the kind's own outputs.
class FQD_GetMicrobiomeRowElement : public IPCGElement {
 protected:
  bool ExecuteInternal(FPCGContext* Context) const override;
  virtual void WriteDerivedOutputs(FPCGContext* Context, const UPCGParamData* Row) const {}
  virtual void WriteLinkedRows(FPCGContext* Context, const UPCGParamData* Row) const {}
};

namespace QD_GetMicrobiomeRow {
// Row 0 of the set's attribute, of exactly that type; false (after "MissingValue") otherwise.
bool ReadRowInt32(FPCGContext* Context, const UPCGParamData* Set, FName Name, int32& Out);
bool ReadRowFloat(FPCGContext* Context, const UPCGParamData* Set, FName Name, float& Out);
bool ReadRowSoftObjectPath(FPCGContext* Context, const UPCGParamData* Set, FName Name, FSoftObjectPath& Out);
// Helpers of the three kinds: their pins, linked-row checks and copies.
FPCGPinProperties ParamOut(const char* Label);
FPCGPinProperties ParamIn(const char* Label);
const UPCGParamData* SetWithRows(const FPCGTaggedData& Record);
int32 Int32At(const FPCGMetadataAttribute* Attribute, PCGMetadataEntryKey Key);
void AppendCopy(FPCGContext* Context, const FPCGTaggedData& Record, UPCGData* Data, FName Pin);
TArray<FName> Names(std::initializer_list<const char*> List);
// The int32 attribute, or none after "MissingIndex".
const FPCGMetadataAttribute* FindRowInt32Attribute(FPCGContext* Context, const UPCGParamData* Set, FName Name);
// A one-row set with an attribute named like the pin, on the pin; nothing when the pin is not
// connected.
void WriteRowOutput(FPCGContext* Context, FName Pin, const FPCGMetadataValue& Value);
// A copy of the set carrying only the named attribute in its default domain.
UPCGParamData* MakeSingleAttributeSet(FPCGContext* Context, const UPCGParamData* Set, FName Name);
}  // namespace QD_GetMicrobiomeRow
