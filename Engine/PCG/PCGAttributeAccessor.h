#pragma once
// Reading attributes by name: a selector names the attribute, the keys list the rows of a data
// (an attribute set's entries, or its points' metadata entries), and the accessor reads a row's
// value as a C++ type. With the strict-type flag the attribute must have exactly that type; an
// integer attribute does not answer a float read. Without it, numbers convert to each other.

#include <memory>

#include "PCG/PCGData.h"

enum class EPCGAttributeAccessorFlags : uint8 { StrictType = 0, AllowBroadcast = 1 };

struct FPCGAttributePropertySelector {
  FName AttributeName;
  // "@Last" and an empty name select nothing here; the caller names its attribute.
  static FPCGAttributePropertySelector CreateAttributeSelector(FName Name) { return {Name}; }
  FName GetName() const { return AttributeName; }
};

class FPCGAttributeAccessorKeys {
 public:
  explicit FPCGAttributeAccessorKeys(TArray<PCGMetadataEntryKey> InKeys) : Keys(std::move(InKeys)) {}
  int32 GetNum() const { return Num(Keys); }
  // -1 beyond the end.
  PCGMetadataEntryKey GetKey(int32 Index) const {
    return Index >= 0 && Index < GetNum() ? Keys[static_cast<size_t>(Index)] : PCGInvalidEntryKey;
  }

 private:
  TArray<PCGMetadataEntryKey> Keys;
};

class FPCGAttributeAccessor {
 public:
  explicit FPCGAttributeAccessor(const FPCGMetadataAttribute* InAttribute) : Attribute(InAttribute) {}
  EPCGMetadataTypes GetUnderlyingType() const { return Attribute->GetTypeId(); }

  // The row's value; false for a row at or beyond the keys' count or a type that does not fit.
  bool GetValue(FPCGMetadataValue& Out, int32 Index, const FPCGAttributeAccessorKeys& Keys) const;
  template <typename T>
  bool Get(T& Out, int32 Index, const FPCGAttributeAccessorKeys& Keys,
           EPCGAttributeAccessorFlags Flags = EPCGAttributeAccessorFlags::StrictType) const {
    FPCGMetadataValue Value;
    if (!GetValue(Value, Index, Keys)) return false;
    if (const T* Exact = std::get_if<T>(&Value)) {
      Out = *Exact;
      return true;
    }
    if (Flags == EPCGAttributeAccessorFlags::StrictType) return false;
    return Broadcast(Value, Out);
  }

 private:
  template <typename T>
  static bool Broadcast(const FPCGMetadataValue& Value, T& Out) {
    if constexpr (std::is_arithmetic_v<T>) {
      return std::visit(
          [&Out](const auto& V) {
            using V_t = std::decay_t<decltype(V)>;
            if constexpr (std::is_arithmetic_v<V_t>) {
              Out = static_cast<T>(V);
              return true;
            }
            return false;
          },
          Value);
    } else if constexpr (std::is_same_v<T, FString>) {
      Out = PCGMetadata::ValueToString(Value);
      return true;
    } else {
      return false;
    }
  }
  const FPCGMetadataAttribute* Attribute;
};

namespace PCGAttributeAccessorHelpers {
// None when the data has no metadata or no such attribute.
std::unique_ptr<const FPCGAttributeAccessor> CreateConstAccessor(const UPCGData* Data,
                                                                 const FPCGAttributePropertySelector& Selector);
// The rows of the data: an attribute set's entries 0..count-1 (inherited included), a point
// data's points' entries. None for data without metadata.
std::unique_ptr<const FPCGAttributeAccessorKeys> CreateConstKeys(const UPCGData* Data,
                                                                 const FPCGAttributePropertySelector& Selector);
}  // namespace PCGAttributeAccessorHelpers
