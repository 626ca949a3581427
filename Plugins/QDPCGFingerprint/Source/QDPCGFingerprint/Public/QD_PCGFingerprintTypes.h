#pragma once
// The fingerprint records: per attribute, per data item, per node execution and per label, and
// the placed-resource fingerprint of one generation.

#include <bit>
#include <cstring>
#include <type_traits>

#include "Core/CoreMinimal.h"
#include "Core/Math/Box.h"
#include "Core/Math/IntVector.h"
#include "Object/Class.h"

struct FQD_PCGAttributeFingerprint {
  QD_STRUCT(FQD_PCGAttributeFingerprint)
  FName Name;
  // An unsigned 32-bit CRC, zero-extended.
  int64 Crc = 0;
};

struct FQD_PCGDataFingerprint {
  QD_STRUCT(FQD_PCGDataFingerprint)
  FString DataClass;
  FName Pin;
  TArray<FString> Tags;
  int32 NumPoints = 0;
  FBox Bounds;
  int64 OrderCrc = 0;
  // The seven point properties first, then the metadata attributes.
  TArray<FQD_PCGAttributeFingerprint> Attributes;
};

struct FQD_PCGPartitionFingerprint {
  QD_STRUCT(FQD_PCGPartitionFingerprint)
  static constexpr int32 NoCell = -2147483647 - 1;
  // NoCell on every axis: the execution was not a partition cell.
  FIntVector GridCoord = FIntVector(NoCell, NoCell, NoCell);
  int64 GridSize = 0;
  TArray<FQD_PCGDataFingerprint> Data;

  bool HasGridCell() const { return GridCoord != FIntVector(NoCell, NoCell, NoCell); }
};

struct FQD_PCGFingerprintSnapshot {
  QD_STRUCT(FQD_PCGFingerprintSnapshot)
  FString Label;
  FString GraphName;
  int32 FormatVersion = 1;
  // In the order the executions finished.
  TArray<FQD_PCGPartitionFingerprint> Partitions;
};

struct FQD_PCGResourceFingerprint {
  QD_STRUCT(FQD_PCGResourceFingerprint)
  int32 NumInstances = 0;
  int32 NumActors = 0;
  int32 NumResources = 0;
  int32 NumSplinePoints = 0;
  int64 Crc = 0;
};

namespace QD_PCGFingerprint {
// The CRC-32 byte forms the fingerprints share (little-endian values). Values are gathered in a
// small buffer and fed to zlib's crc32 a block at a time, so that hashing a point costs no call
// per value.
class FCrcStream {
 public:
  template <typename T>
  void Add(T Value) {
    static_assert(std::is_integral_v<T>);
    if (Used + sizeof(T) > sizeof(Buffer)) Flush();
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(Buffer + Used, &Value, sizeof(T));
      Used += sizeof(T);
    } else {
      for (size_t I = 0; I < sizeof(T); ++I) Buffer[Used++] = static_cast<uint8>(static_cast<uint64>(Value) >> (8 * I));
    }
  }
  void AddDouble(double Value) { Add(std::bit_cast<uint64>(Value)); }
  void AddFloat(float Value) { Add(std::bit_cast<uint32>(Value)); }
  // A string as the engine archives one: int32 count, then one byte per character and a zero
  // when every character is ASCII (count = length + 1), else UTF-16 units and a zero unit
  // (count = -(length + 1)); the empty string is the count 0 alone.
  void AddString(const FString& Text);
  // A name: each character as a 4-byte unit holding its UTF-16 code, no count, no terminator.
  void AddName(const FString& Text);
  void AddBytes(const void* Data, size_t Size);
  // The CRC of everything added (0 when nothing was).
  uint32 Get() const;

 private:
  void Flush();
  uint32 Crc = 0;
  size_t Used = 0;
  uint8 Buffer[512];
};

// The UTF-16 code units of UTF-8 text (malformed bytes become U+FFFD).
TArray<uint16> ToUtf16(const FString& Text);
}  // namespace QD_PCGFingerprint
