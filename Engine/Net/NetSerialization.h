#pragma once
// Hooks of the wire format that a type can take over:
//   - a struct with a member `bool NetSerialize(FBitArchive& Ar, FNetPackageMap* Map, bool& bOutSuccess)`
//     and QD_NET_SERIALIZER(FType) in a .cpp is written by that function wherever it travels
//     (properties, parameters of remote calls, fast-array items);
//   - a struct with a member `bool NetDeltaSerialize(FNetDeltaSerializeInfo& DeltaParms)` and
//     QD_NET_DELTA_SERIALIZER(FType), used as a replicated property, is sent as a delta against
//     what each connection last received (fast arrays are such structs).
// Object references go through the connection's package map, so both ends name the same object.

#include <memory>

#include "Core/CoreMinimal.h"
#include "Net/BitArchive.h"
#include "Object/Class.h"

class FBitWriter;
class FBitReader;

// Maps object references to something both ends understand (a network id or a stable path).
class FNetPackageMap {
 public:
  virtual ~FNetPackageMap() = default;
  // Writes or reads one reference. Returns false when the object could not be named to the
  // peer yet (it travels as none and the caller sends the value again later), or, when
  // reading, when the peer named an object this end does not know.
  virtual bool SerializeObject(FBitArchive& Ar, UClass* ExpectedClass, UObject*& Object) = 0;
};

// What a connection last received of a delta-serialised property.
class INetDeltaBaseState {
 public:
  virtual ~INetDeltaBaseState() = default;
};

struct FNetDeltaSerializeInfo {
  // Exactly one of the two is set.
  FBitWriter* Writer = nullptr;
  FBitReader* Reader = nullptr;
  FNetPackageMap* Map = nullptr;
  // Writing: the state the connection has (none before the first send); the serialiser puts
  // the state the connection will have after this write into NewState.
  INetDeltaBaseState* OldState = nullptr;
  std::shared_ptr<INetDeltaBaseState>* NewState = nullptr;
  // The first send of the owning object to this connection.
  bool bIsInitial = false;
  // The object whose property this is.
  UObject* Object = nullptr;
  // Set by a writer that named an object the peer cannot resolve yet.
  bool bOutHasUnmapped = false;

  bool IsWriting() const { return Writer != nullptr; }
};

using FNetSerializeFunc = bool (*)(void* Value, FBitArchive& Ar, FNetPackageMap* Map);
// Writing: returns true when it wrote anything (false: the connection is up to date).
// Reading: returns false on malformed data.
using FNetDeltaSerializeFunc = bool (*)(void* Value, FNetDeltaSerializeInfo& Parms);

namespace QD::Net {
void RegisterNetSerializer(UScriptStruct* Struct, FNetSerializeFunc Func);
void RegisterNetDeltaSerializer(UScriptStruct* Struct, FNetDeltaSerializeFunc Func);
// The hook registered for exactly this struct, or none.
FNetSerializeFunc FindNetSerializer(const UScriptStruct* Struct);
FNetDeltaSerializeFunc FindNetDeltaSerializer(const UScriptStruct* Struct);

// A vector sent with one decimal place: each axis as the nearest whole number of tenths (a
// signed packed integer). False when reading a value that does not fit, or past the end.
bool SerializeVectorQuantize10(FBitArchive& Ar, FVector& Vector);

template <typename T>
struct TNetSerializerRegistrar {
  TNetSerializerRegistrar() {
    RegisterNetSerializer(StaticStructOf<T>(), [](void* Value, FBitArchive& Ar, FNetPackageMap* Map) {
      bool bSuccess = true;
      const bool bResult = static_cast<T*>(Value)->NetSerialize(Ar, Map, bSuccess);
      return bResult && bSuccess && !Ar.IsError();
    });
  }
};

template <typename T>
struct TNetDeltaSerializerRegistrar {
  TNetDeltaSerializerRegistrar() {
    RegisterNetDeltaSerializer(StaticStructOf<T>(), [](void* Value, FNetDeltaSerializeInfo& Parms) {
      return static_cast<T*>(Value)->NetDeltaSerialize(Parms);
    });
  }
};
}  // namespace QD::Net

#define QD_NET_SERIALIZER(TStruct) \
  static ::QD::Net::TNetSerializerRegistrar<TStruct> QD_CONCAT(GNetSerializer_, TStruct);
#define QD_NET_DELTA_SERIALIZER(TStruct) \
  static ::QD::Net::TNetDeltaSerializerRegistrar<TStruct> QD_CONCAT(GNetDeltaSerializer_, TStruct);
