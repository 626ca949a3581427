/*
 * Imports text into a reflected property by way of a temporary value: parse, check, and only then
 * copy to the target.
 */
#include "World/PropertyImport.h"

#include <cmath>
#include <memory>

#include "Object/Class.h"
#include "Object/Property.h"

namespace {
bool IsAcceptableValue(const FProperty* Property, const void* Value) {
  if (const auto* EnumProperty = dynamic_cast<const FEnumProperty*>(Property)) {
    const int64 Raw = EnumProperty->GetUnderlyingProperty()->GetSignedIntPropertyValue(Value);
    // An enum property without an enumeration is refused, as there is nothing to check against.
    return EnumProperty->GetEnum() && EnumProperty->GetEnum()->IsValidEnumValue(Raw);
  }
  if (const auto* Numeric = dynamic_cast<const FNumericProperty*>(Property)) {
    if (Numeric->IsFloatingPoint()) return std::isfinite(Numeric->GetFloatingPointPropertyValue(Value));
    if (const UEnum* Enum = Numeric->GetIntPropertyEnum()) {
      return Enum->IsValidEnumValue(Numeric->GetSignedIntPropertyValue(Value));
    }
  }
  return true;
}
}  // namespace

bool ImportCheckedPropertyValue(const FProperty* Property, const FString& Text, void* Value) {
  if (!Property || !Value) return false;
  // The + 1 covers the remainder of the division: with 16-byte units, a 20-byte value gets two
  // units, 32 bytes.
  auto Scratch =
      std::make_unique<std::max_align_t[]>(std::size_t(Property->GetSize()) / sizeof(std::max_align_t) + 1);
  Property->InitializeValue(Scratch.get());
  const bool bAccepted = Property->ImportText(Text.c_str(), Scratch.get()) && IsAcceptableValue(Property, Scratch.get());
  if (bAccepted) Property->CopySingleValue(Value, Scratch.get());
  // Also needed after a failed import, since the raw array will not destroy the value built in it.
  Property->DestroyValue(Scratch.get());
  return bAccepted;
}
