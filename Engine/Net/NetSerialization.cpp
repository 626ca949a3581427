#include "Net/NetSerialization.h"

#include <algorithm>
#include <cmath>

namespace {
struct FNetSerializerRegistry {
  TMap<const UScriptStruct*, FNetSerializeFunc> Serializers;
  TMap<const UScriptStruct*, FNetDeltaSerializeFunc> DeltaSerializers;
};
FNetSerializerRegistry& Registry() {
  static FNetSerializerRegistry Instance;
  return Instance;
}
// Exactly the registered type: a derived struct that inherits the member function still has
// fields of its own, so it must register for itself.
template <typename F>
F FindExact(const TMap<const UScriptStruct*, F>& Map, const UScriptStruct* Struct) {
  auto It = Map.find(Struct);
  return It != Map.end() ? It->second : nullptr;
}
}  // namespace

namespace QD::Net {
void RegisterNetSerializer(UScriptStruct* Struct, FNetSerializeFunc Func) {
  if (Struct) Registry().Serializers.insert_or_assign(Struct, Func);
}
void RegisterNetDeltaSerializer(UScriptStruct* Struct, FNetDeltaSerializeFunc Func) {
  if (Struct) Registry().DeltaSerializers.insert_or_assign(Struct, Func);
}
FNetSerializeFunc FindNetSerializer(const UScriptStruct* Struct) {
  return FindExact(Registry().Serializers, Struct);
}
FNetDeltaSerializeFunc FindNetDeltaSerializer(const UScriptStruct* Struct) {
  return FindExact(Registry().DeltaSerializers, Struct);
}
}  // namespace QD::Net

namespace QD::Net {
bool SerializeVectorQuantize10(FBitArchive& Ar, FVector& Vector) {
  // Tenths beyond this would lose whole units in a double anyway; world coordinates are far below.
  constexpr double MaxTenths = 4.0e15;
  double* Axes[3] = {&Vector.X, &Vector.Y, &Vector.Z};
  bool bOk = true;
  for (double* Axis : Axes) {
    int64 Tenths = 0;
    if (Ar.IsSaving()) {
      const double Scaled = std::round(*Axis * 10.0);
      Tenths = Scaled == Scaled ? static_cast<int64>(std::clamp(Scaled, -MaxTenths, MaxTenths)) : 0;
    }
    Ar.SerializeSignedPacked64(Tenths);
    if (Ar.IsLoading()) {
      if (Ar.IsError() || Tenths > static_cast<int64>(MaxTenths) || Tenths < -static_cast<int64>(MaxTenths)) {
        bOk = false;
        Tenths = 0;
      }
      *Axis = static_cast<double>(Tenths) / 10.0;
    }
  }
  return bOk && !Ar.IsError();
}
}  // namespace QD::Net
