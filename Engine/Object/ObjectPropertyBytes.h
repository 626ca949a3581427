#pragma once
// An object's reflected properties as bytes in memory, for carrying an object's state over to
// a new object of the same class (an actor destroyed and spawned again). Every property is
// written, transient ones included, in its text form: object references as path names, which
// reading finds or loads. The bytes are meant for the same build and process only.
//
// References to the object itself or to its own sub-objects (its components) are left out: the
// new object has sub-objects of its own, and the old ones no longer exist when reading. Delegates
// are left out too: their bindings belong to the old object's listeners.

#include "Core/CoreMinimal.h"

class UObject;

namespace QD::ObjectBytes {
void WriteProperties(const UObject* Object, TArray<uint8>& OutBytes);
// Reads what WriteProperties wrote for an object of the same class. Malformed or foreign bytes
// are read only as far as they are sound; a value that does not parse leaves the property as it
// was. False when anything was skipped for that reason.
bool ReadProperties(UObject* Object, const TArray<uint8>& Bytes);
}  // namespace QD::ObjectBytes
