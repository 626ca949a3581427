#pragma once
// Property <-> JSON conversion. Each property kind has a converter pair; these dispatch
// functions pick the pair of a property's kind and fall back to the engine's text export and
// import for kinds without one. Whole structs and classes are written as
// positional Data arrays and read back through the save-load object's struct layouts.
//
// The save-load object of the operation supplies the layout table, the identity registry (for
// object references) and the failure report; with none, values are written but nothing loads.

#include "Core/CoreMinimal.h"
#include "Core/Json.h"

class FFieldClass;
class FProperty;
class UStruct;
class UQD_SaveLoadObject;

namespace QD_JsonUtilities {
// A property passes when Filter is 0 or all ones, or shares a flag with it. Objects and
// save-load objects are saved with CPF_SaveGame, and structs inside them with the same filter.
bool PassesFilter(const FProperty* Property, uint64 Filter);

// The property's name; for an inner property of a container, "<outermost container>.<inner>".
FString MakePropertyKey(const FProperty* Property);

// The saved kind is the current field class or derives from it.
bool IsCompatibleProperty(FName SavedType, const FFieldClass* CurrentFieldClass);

// Value points at the property's value (element 0 of a fixed-size array). The result may be an
// invalid (null) value, which writes as null.
TSharedPtr<FJsonValue> SavePropertyToJson(const FProperty* Property, const void* Value,
                                          UQD_SaveLoadObject* SaveLoadObject, uint64 Filter);
// True when a converter (or the text fallback) was run on the value: the layout names the
// property with a compatible kind.
bool LoadPropertyFromJson(const FProperty* Property, void* Value, const TSharedPtr<FJsonValue>& Json,
                          UQD_SaveLoadObject* SaveLoadObject, uint64 Filter);

// Writes "Data" of Object (left out when no property passes) and registers the type's layout.
void SerializeTypeToJson(const UStruct* Struct, const void* Instance, const TSharedPtr<FJsonObject>& Object,
                         UQD_SaveLoadObject* SaveLoadObject, uint64 Filter);
// Reads "Data" of Object into the instance through the save-load object's layouts.
void SerializeTypeFromJson(const UStruct* Struct, void* Instance, const TSharedPtr<FJsonObject>& Object,
                           UQD_SaveLoadObject* SaveLoadObject, uint64 Filter);
}  // namespace QD_JsonUtilities

// The converter pair of a property kind.
using FQD_SavePropertyFn = TSharedPtr<FJsonValue> (*)(const FProperty* Property, const void* Value,
                                                      UQD_SaveLoadObject* SaveLoadObject, uint64 Filter);
using FQD_LoadPropertyFn = void (*)(const FProperty* Property, void* Value, const TSharedPtr<FJsonValue>& Json,
                                    UQD_SaveLoadObject* SaveLoadObject, uint64 Filter);

struct FQD_JsonConverter {
  FQD_SavePropertyFn Save = nullptr;
  FQD_LoadPropertyFn Load = nullptr;
};

namespace QD_JsonUtilities {
// The pair of the property's kind, picked by the property-kind visitor; none for the kinds that
// are written in their text form (delegates, interfaces, field paths).
const FQD_JsonConverter* FindConverter(const FProperty* Property);
}  // namespace QD_JsonUtilities
