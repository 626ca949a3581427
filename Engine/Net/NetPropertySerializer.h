#pragma once
// Compact binary form of reflected values, one writer per property kind: bools as one bit,
// integers packed, floats raw, strings length-prefixed, structs field by field (or through
// their own NetSerialize), containers with a count, object references through the package
// map. Reading is bounded by the data: a malformed value sets the archive's error flag and
// leaves the destination in a valid (default or partly read) state.

#include "Core/CoreMinimal.h"
#include "Net/NetSerialization.h"

class FProperty;
class UScriptStruct;
class UFunction;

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

  // The fewest bits one value of the property can take on the wire (at least one).
  static int64 GetMinEncodedBits(const FProperty* Property);

  // The properties of a struct that travel: all but those marked not replicated (CPF_RepSkip).
  static const TArray<FProperty*>& GetNetStructProperties(const UScriptStruct* Struct);
};
