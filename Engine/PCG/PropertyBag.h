#pragma once
// A bag of typed, named values (a graph instance's user parameters). Each property keeps the
// type it was declared with; a setter of another type is refused with TypeMismatch and changes
// nothing.

#include <variant>

#include "Core/CoreMinimal.h"
#include "Core/Math/Vector4.h"
#include "Object/Object.h"
#include "Object/SoftObjectPath.h"

enum class EPropertyBagResult : uint8 { Success = 0, TypeMismatch = 1, OutOfBounds = 2, PropertyNotFound = 3, DuplicatedValue = 4 };

enum class EPropertyBagPropertyType : uint8 {
  Bool,
  Byte,
  Int32,
  Int64,
  Float,
  Double,
  Name,
  String,
  Object,
  Class,
  SoftObject,
  SoftClass,
  Struct,
};

// The structures a bag holds by value.
enum class EPropertyBagStruct : uint8 { None, Vector, Vector2D, Vector4, Rotator, Quat, Transform, SoftObjectPath };

using FPropertyBagValue = std::variant<bool, uint8, int32, int64, float, double, FName, FString, UObject*, FSoftObjectPath, FVector,
                                       FVector2D, FVector4, FRotator, FQuat, FTransform>;

struct FPropertyBagPropertyDesc {
  FName Name;
  EPropertyBagPropertyType ValueType = EPropertyBagPropertyType::Bool;
  EPropertyBagStruct Struct = EPropertyBagStruct::None;
  FPropertyBagValue Value;
};

class FInstancedPropertyBag {
 public:
  // Declares a property with its type's zero value; DuplicatedValue when the name is taken.
  EPropertyBagResult AddProperty(FName Name, EPropertyBagPropertyType Type, EPropertyBagStruct Struct = EPropertyBagStruct::None);
  const FPropertyBagPropertyDesc* FindPropertyDescByName(FName Name) const;
  const TArray<FPropertyBagPropertyDesc>& GetProperties() const { return Properties; }
  int32 GetNumPropertiesInType() const { return static_cast<int32>(Properties.size()); }

  EPropertyBagResult SetValueBool(FName Name, bool Value) { return Set(Name, EPropertyBagPropertyType::Bool, Value); }
  EPropertyBagResult SetValueByte(FName Name, uint8 Value) { return Set(Name, EPropertyBagPropertyType::Byte, Value); }
  EPropertyBagResult SetValueInt32(FName Name, int32 Value) { return Set(Name, EPropertyBagPropertyType::Int32, Value); }
  EPropertyBagResult SetValueInt64(FName Name, int64 Value) { return Set(Name, EPropertyBagPropertyType::Int64, Value); }
  EPropertyBagResult SetValueFloat(FName Name, float Value) { return Set(Name, EPropertyBagPropertyType::Float, Value); }
  EPropertyBagResult SetValueDouble(FName Name, double Value) { return Set(Name, EPropertyBagPropertyType::Double, Value); }
  EPropertyBagResult SetValueName(FName Name, FName Value) { return Set(Name, EPropertyBagPropertyType::Name, Value); }
  EPropertyBagResult SetValueString(FName Name, const FString& Value) { return Set(Name, EPropertyBagPropertyType::String, Value); }
  // Object properties take any object; class properties only classes.
  EPropertyBagResult SetValueObject(FName Name, UObject* Value);
  // Soft object and soft class properties.
  EPropertyBagResult SetValueSoftPath(FName Name, const FSoftObjectPath& Value);
  // A structure property of the value's structure.
  EPropertyBagResult SetValueStruct(FName Name, const FPropertyBagValue& Value);

 private:
  EPropertyBagResult Set(FName Name, EPropertyBagPropertyType Type, FPropertyBagValue Value);
  FPropertyBagPropertyDesc* Find(FName Name);
  TArray<FPropertyBagPropertyDesc> Properties;
};
