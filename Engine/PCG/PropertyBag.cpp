/*
 * Keeps the bag as a flat array that Find scans by name. AddProperty fixes a property's type and
 * gives it a zero of the matching variant member; a setter then finds the property, compares types
 * and only then writes. A refused call therefore leaves the old value in place, and the stored
 * member keeps agreeing with the declared type. The object and soft path setters accept two
 * declared types each, since both types share one variant member.
 */
#include "PCG/PropertyBag.h"

#include "Core/Math/Transform.h"
#include "Object/Class.h"

namespace {
// The member returned here must be the one the setters store for that type, or a reader that
// fetches by declared type would fail on a property never set. The casts choose it: uint8(0),
// int32(0) and int64(0) differ only in that.
FPropertyBagValue ZeroOf(EPropertyBagPropertyType Type, EPropertyBagStruct Struct) {
  switch (Type) {
    case EPropertyBagPropertyType::Bool: return false;
    case EPropertyBagPropertyType::Byte: return uint8(0);
    case EPropertyBagPropertyType::Int32: return int32(0);
    case EPropertyBagPropertyType::Int64: return int64(0);
    case EPropertyBagPropertyType::Float: return 0.f;
    case EPropertyBagPropertyType::Double: return 0.0;
    case EPropertyBagPropertyType::Name: return FName();
    case EPropertyBagPropertyType::String: return FString();
    case EPropertyBagPropertyType::Object:
    case EPropertyBagPropertyType::Class: return static_cast<UObject*>(nullptr);
    case EPropertyBagPropertyType::SoftObject:
    case EPropertyBagPropertyType::SoftClass: return FSoftObjectPath();
    case EPropertyBagPropertyType::Struct:
      switch (Struct) {
        case EPropertyBagStruct::Vector: return FVector(0, 0, 0);
        case EPropertyBagStruct::Vector2D: return FVector2D(0, 0);
        case EPropertyBagStruct::Vector4: return FVector4(0, 0, 0, 0);
        case EPropertyBagStruct::Rotator: return FRotator(0, 0, 0);
        // Four zeros would not be a rotation, so the identity serves as the zero.
        case EPropertyBagStruct::Quat: return FQuat::Identity;
        case EPropertyBagStruct::Transform: return FTransform();
        // SoftObjectPath lands here.
        default: return FSoftObjectPath();
      }
  }
  return false;
}

// Maps a value to the structure it can fill. Other members, such as int32, give None, which
// matches no structure property because AddProperty refuses to declare one with None.
EPropertyBagStruct StructOf(const FPropertyBagValue& Value) {
  if (std::holds_alternative<FVector>(Value)) return EPropertyBagStruct::Vector;
  if (std::holds_alternative<FVector2D>(Value)) return EPropertyBagStruct::Vector2D;
  if (std::holds_alternative<FVector4>(Value)) return EPropertyBagStruct::Vector4;
  if (std::holds_alternative<FRotator>(Value)) return EPropertyBagStruct::Rotator;
  if (std::holds_alternative<FQuat>(Value)) return EPropertyBagStruct::Quat;
  if (std::holds_alternative<FTransform>(Value)) return EPropertyBagStruct::Transform;
  if (std::holds_alternative<FSoftObjectPath>(Value)) return EPropertyBagStruct::SoftObjectPath;
  return EPropertyBagStruct::None;
}
}  // namespace

EPropertyBagResult FInstancedPropertyBag::AddProperty(FName Name, EPropertyBagPropertyType Type, EPropertyBagStruct Struct) {
  if (Find(Name)) return EPropertyBagResult::DuplicatedValue;
  if (Type == EPropertyBagPropertyType::Struct && Struct == EPropertyBagStruct::None) return EPropertyBagResult::TypeMismatch;
  // A structure passed along with another type than Struct is dropped, so the descriptor then
  // holds None.
  Properties.push_back({Name, Type, Type == EPropertyBagPropertyType::Struct ? Struct : EPropertyBagStruct::None, ZeroOf(Type, Struct)});
  return EPropertyBagResult::Success;
}

FPropertyBagPropertyDesc* FInstancedPropertyBag::Find(FName Name) {
  for (FPropertyBagPropertyDesc& Desc : Properties) {
    if (Desc.Name == Name) return &Desc;
  }
  return nullptr;
}

const FPropertyBagPropertyDesc* FInstancedPropertyBag::FindPropertyDescByName(FName Name) const {
  // The cast lets both lookups share one search; Find changes nothing, and the result is const
  // again.
  return const_cast<FInstancedPropertyBag*>(this)->Find(Name);
}

EPropertyBagResult FInstancedPropertyBag::Set(FName Name, EPropertyBagPropertyType Type, FPropertyBagValue Value) {
  FPropertyBagPropertyDesc* Desc = Find(Name);
  if (!Desc) return EPropertyBagResult::PropertyNotFound;
  if (Desc->ValueType != Type) return EPropertyBagResult::TypeMismatch;
  Desc->Value = std::move(Value);
  return EPropertyBagResult::Success;
}

EPropertyBagResult FInstancedPropertyBag::SetValueObject(FName Name, UObject* Value) {
  FPropertyBagPropertyDesc* Desc = Find(Name);
  if (!Desc) return EPropertyBagResult::PropertyNotFound;
  // Null passes for a class property, so it can be cleared; any other object must be a UClass.
  if (Desc->ValueType == EPropertyBagPropertyType::Class && Value && !Cast<UClass>(Value)) return EPropertyBagResult::TypeMismatch;
  if (Desc->ValueType != EPropertyBagPropertyType::Object && Desc->ValueType != EPropertyBagPropertyType::Class) {
    return EPropertyBagResult::TypeMismatch;
  }
  Desc->Value = Value;
  return EPropertyBagResult::Success;
}

EPropertyBagResult FInstancedPropertyBag::SetValueSoftPath(FName Name, const FSoftObjectPath& Value) {
  FPropertyBagPropertyDesc* Desc = Find(Name);
  if (!Desc) return EPropertyBagResult::PropertyNotFound;
  if (Desc->ValueType != EPropertyBagPropertyType::SoftObject && Desc->ValueType != EPropertyBagPropertyType::SoftClass) {
    return EPropertyBagResult::TypeMismatch;
  }
  Desc->Value = Value;
  return EPropertyBagResult::Success;
}

EPropertyBagResult FInstancedPropertyBag::SetValueStruct(FName Name, const FPropertyBagValue& Value) {
  FPropertyBagPropertyDesc* Desc = Find(Name);
  if (!Desc) return EPropertyBagResult::PropertyNotFound;
  // The structure must match too: an FVector is refused for a Rotator property, though both are
  // made from three numbers.
  if (Desc->ValueType != EPropertyBagPropertyType::Struct || Desc->Struct != StructOf(Value)) return EPropertyBagResult::TypeMismatch;
  Desc->Value = Value;
  return EPropertyBagResult::Success;
}
