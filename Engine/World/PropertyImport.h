#pragma once
// Reading one reflected value from outside text (a settings file, a save slot) safely.

#include "Core/CoreMinimal.h"

class FProperty;

// Parses Text for the property into scratch space and copies it into Value (the property's value,
// not its container) only when it parses and is one the property may hold: an enumerator of its
// enumeration, a finite number. False, leaving Value as it was, otherwise.
bool ImportCheckedPropertyValue(const FProperty* Property, const FString& Text, void* Value);
