#pragma once
// The fifteen value types of procedural metadata, as one variant whose index is the type's
// number, and the traits that map a C++ type to its number.

#include <variant>

#include "Core/CoreMinimal.h"
#include "Core/Math/Vector4.h"
#include "Object/SoftObjectPath.h"

enum class EPCGMetadataTypes : uint8 {
  Float = 0,
  Double,
  Integer32,
  Integer64,
  Vector2,
  Vector,
  Vector4,
  Quaternion,
  Transform,
  String,
  Boolean,
  Rotator,
  Name,
  SoftObjectPath,
  SoftClassPath,
  Unknown = 255
};

using FPCGMetadataValue = std::variant<float, double, int32, int64, FVector2D, FVector, FVector4, FQuat, FTransform,
                                       FString, bool, FRotator, FName, FSoftObjectPath, FSoftClassPath>;

template <typename T>
struct TPCGMetadataType;
#define QD_PCG_METADATA_TYPE(CppType, Enum) \
  template <>                               \
  struct TPCGMetadataType<CppType> {        \
    static constexpr EPCGMetadataTypes Id = EPCGMetadataTypes::Enum; \
  };
QD_PCG_METADATA_TYPE(float, Float)
QD_PCG_METADATA_TYPE(double, Double)
QD_PCG_METADATA_TYPE(int32, Integer32)
QD_PCG_METADATA_TYPE(int64, Integer64)
QD_PCG_METADATA_TYPE(FVector2D, Vector2)
QD_PCG_METADATA_TYPE(FVector, Vector)
QD_PCG_METADATA_TYPE(FVector4, Vector4)
QD_PCG_METADATA_TYPE(FQuat, Quaternion)
QD_PCG_METADATA_TYPE(FTransform, Transform)
QD_PCG_METADATA_TYPE(FString, String)
QD_PCG_METADATA_TYPE(bool, Boolean)
QD_PCG_METADATA_TYPE(FRotator, Rotator)
QD_PCG_METADATA_TYPE(FName, Name)
QD_PCG_METADATA_TYPE(FSoftObjectPath, SoftObjectPath)
QD_PCG_METADATA_TYPE(FSoftClassPath, SoftClassPath)
#undef QD_PCG_METADATA_TYPE

inline EPCGMetadataTypes GetMetadataType(const FPCGMetadataValue& Value) {
  return static_cast<EPCGMetadataTypes>(Value.index());
}

namespace PCGMetadata {
// "Float", "Integer32", ...; "Unknown" for anything else.
const char* GetTypeName(EPCGMetadataTypes Type);
// The type of a name as GetTypeName writes it (any case); Unknown when none.
EPCGMetadataTypes FindTypeByName(const FString& Name);
// The type's zero, false, empty or identity value.
FPCGMetadataValue MakeDefaultValue(EPCGMetadataTypes Type);
// Appends the value's bytes in the fingerprints' little-endian form: numbers as they are,
// vectors and rotators as doubles, booleans as a uint32, strings (and soft paths) as an int32
// count of length + 1, the bytes and a zero, names as one 4-byte unit per character.
void AppendValueBytes(const FPCGMetadataValue& Value, TArray<uint8>& Out);
// A short readable text of the value (for JSON and logs).
FString ValueToString(const FPCGMetadataValue& Value);
}  // namespace PCGMetadata
