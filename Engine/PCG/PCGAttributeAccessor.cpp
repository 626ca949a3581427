/*
 * Pairs an attribute with the rows to read it at: one helper looks the attribute up by name, the
 * other lists a data's entry keys, and GetValue joins the two by row index. Both helpers give null
 * for data without metadata.
 */
#include "PCG/PCGAttributeAccessor.h"

bool FPCGAttributeAccessor::GetValue(FPCGMetadataValue& Out, int32 Index, const FPCGAttributeAccessorKeys& Keys) const {
  // GetKey answers a bad index with an invalid key, so the range is tested first to tell a missing
  // row from a stored value.
  if (!Attribute || Index < 0 || Index >= Keys.GetNum()) return false;
  Out = Attribute->GetValueFromItemKey(Keys.GetKey(Index));
  return true;
}

namespace PCGAttributeAccessorHelpers {
std::unique_ptr<const FPCGAttributeAccessor> CreateConstAccessor(const UPCGData* Data,
                                                                 const FPCGAttributePropertySelector& Selector) {
  const UPCGMetadata* Metadata = Data ? Data->ConstMetadata() : nullptr;
  if (!Metadata || Selector.AttributeName.IsNone()) return nullptr;
  const FPCGMetadataAttribute* Attribute = Metadata->GetConstAttribute(Selector.AttributeName);
  if (!Attribute) return nullptr;
  // The accessor keeps a plain pointer, so the metadata must outlive it.
  return std::make_unique<FPCGAttributeAccessor>(Attribute);
}

std::unique_ptr<const FPCGAttributeAccessorKeys> CreateConstKeys(const UPCGData* Data,
                                                                 const FPCGAttributePropertySelector& Selector) {
  if (!Data || !Data->ConstMetadata()) return nullptr;
  TArray<PCGMetadataEntryKey> Keys;
  if (const auto* Points = Cast<UPCGPointData>(const_cast<UPCGData*>(Data))) {
    Keys.reserve(Points->GetPoints().size());
    // Keys follow point order; points that share an entry repeat its key.
    for (const FPCGPoint& Point : Points->GetPoints()) Keys.push_back(Point.MetadataEntry);
  } else {
    const int64 Count = Data->ConstMetadata()->GetItemCountForChild();
    Keys.reserve(static_cast<size_t>(Count));
    for (int64 Key = 0; Key < Count; ++Key) Keys.push_back(Key);
  }
  return std::make_unique<FPCGAttributeAccessorKeys>(std::move(Keys));
}
}  // namespace PCGAttributeAccessorHelpers
