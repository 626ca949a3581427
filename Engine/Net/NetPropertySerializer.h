#pragma once
// Compact binary form of reflected values, one writer per property kind: bools as one bit,
// integers packed, floats raw, strings length-prefixed, structs field by field (or through
// their own NetSerialize), containers with a count, object references through the package
// map. Reading is bounded by the data: a malformed value sets the archive's error flag and
// leaves the destination in a valid (default or partly read) state.

#include <cstring>

#include "Core/CompilerAttributes.h"
#include "Core/CoreMinimal.h"
#include "Net/BitArchive.h"
#include "Net/NetSerialization.h"

class FProperty;
class UScriptStruct;
class UFunction;

// How one value whose bytes are the value (a number, an enum, a whole-byte bool) goes on the
// wire, worked out once per property so that a writer of many values skips the walk over
// property kinds. WriteFlat writes exactly the bits WriteValue writes.
struct FNetFlatEncoding {
  enum EKind : uint8 { None, Raw, Signed, Unsigned, Bit };
  EKind Kind = None;
  uint8 Size = 0;  // bytes of the value
};

struct FNetSerializeContext {
  FNetPackageMap* Map = nullptr;
  // Set when a written object reference could not be named to the peer yet.
  bool bHasUnmapped = false;
  // Reading: bytes that containers may still grow by; past it the read fails.
  int64 MemoryLeft = INT64_MAX;
};

class FNetPropertySerializer {
 public:
  // One element of a property (ArrayDim is the caller's).
  static void WriteValue(FBitWriter& Ar, const FProperty* Property, const void* Value, FNetSerializeContext& Ctx);
  static void ReadValue(FBitReader& Ar, const FProperty* Property, void* Value, FNetSerializeContext& Ctx);
  // Every element of a property inside its container.
  static void WriteProperty(FBitWriter& Ar, const FProperty* Property, const void* Container, FNetSerializeContext& Ctx);
  static void ReadProperty(FBitReader& Ar, const FProperty* Property, void* Container, FNetSerializeContext& Ctx);
  // A struct value, through its registered NetSerialize when it has one.
  static void SerializeStruct(FBitArchive& Ar, const UScriptStruct* Struct, void* Value, FNetSerializeContext& Ctx);

  // The parameters a remote call carries: every parameter except the return value.
  static void WriteParms(FBitWriter& Ar, const UFunction* Function, const void* Parms, FNetSerializeContext& Ctx);
  static void ReadParms(FBitReader& Ar, const UFunction* Function, void* Parms, FNetSerializeContext& Ctx);

  // None for values of other kinds.
  static FNetFlatEncoding GetFlatEncoding(const FProperty* Property);
  static void WriteFlat(FBitWriter& Ar, FNetFlatEncoding Encoding, const void* Value) {
    uint64 Word = 0;
    const int32 Bits = GetFlatWord(Encoding, Value, Word);
    if (Bits >= 0) {
      Ar.WriteSmall(Word, Bits);
      return;
    }
    switch (Encoding.Kind) {
      case FNetFlatEncoding::Raw:
        Ar.SerializeBits(const_cast<void*>(Value), Encoding.Size * 8);
        return;
      case FNetFlatEncoding::Signed: {
        const int64 V = LoadSigned(Value, Encoding.Size);
        Ar.WritePacked((static_cast<uint64>(V) << 1) ^ static_cast<uint64>(V >> 63));
        return;
      }
      case FNetFlatEncoding::Unsigned:
        Ar.WritePacked(LoadUnsigned(Value, Encoding.Size));
        return;
      case FNetFlatEncoding::Bit:
      case FNetFlatEncoding::None:
        return;
    }
  }
  // WriteFlat's bits for one value as one word, and their count; -1 when they take more than
  // FBitWriter::MaxSmallBits (WriteFlat writes those itself). None writes nothing.
  // Inlined where it is called: per value, the call costs as much as the work.
  QD_ALWAYS_INLINE static int32 GetFlatWord(FNetFlatEncoding Encoding, const void* Value, uint64& Word) {
    switch (Encoding.Kind) {
      case FNetFlatEncoding::Raw:
        if (Encoding.Size > 4) return -1;
        {
          // Sizes known here are copied inline, not by a call.
          uint32 Bits = 0;
          switch (Encoding.Size) {
            case 4: std::memcpy(&Bits, Value, 4); break;
            case 2: std::memcpy(&Bits, Value, 2); break;
            case 1: std::memcpy(&Bits, Value, 1); break;
            default: std::memcpy(&Bits, Value, Encoding.Size); break;
          }
          Word = Bits;
        }
        return Encoding.Size * 8;
      case FNetFlatEncoding::Signed: {
        const int64 V = LoadSigned(Value, Encoding.Size);
        return FBitWriter::PackSmall((static_cast<uint64>(V) << 1) ^ static_cast<uint64>(V >> 63), Word);
      }
      case FNetFlatEncoding::Unsigned:
        return FBitWriter::PackSmall(LoadUnsigned(Value, Encoding.Size), Word);
      case FNetFlatEncoding::Bit:
        Word = *static_cast<const uint8*>(Value) != 0 ? 1 : 0;
        return 1;
      case FNetFlatEncoding::None:
        Word = 0;
        return 0;
    }
    return -1;
  }

  // The fewest bits one value of the property can take on the wire (at least one).
  static int64 GetMinEncodedBits(const FProperty* Property);

  // The properties of a struct that travel: all but those marked not replicated (CPF_RepSkip).
  static const TArray<FProperty*>& GetNetStructProperties(const UScriptStruct* Struct);

 private:
  static int64 LoadSigned(const void* Value, uint8 Size) {
    switch (Size) {
      case 2: { int16 V; std::memcpy(&V, Value, 2); return V; }
      case 4: { int32 V; std::memcpy(&V, Value, 4); return V; }
      default: { int64 V; std::memcpy(&V, Value, 8); return V; }
    }
  }
  static uint64 LoadUnsigned(const void* Value, uint8 Size) {
    switch (Size) {
      case 2: { uint16 V; std::memcpy(&V, Value, 2); return V; }
      case 4: { uint32 V; std::memcpy(&V, Value, 4); return V; }
      default: { uint64 V; std::memcpy(&V, Value, 8); return V; }
    }
  }
};
