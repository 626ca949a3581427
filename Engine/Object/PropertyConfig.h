#pragma once
// Config values of reflected properties: a dynamic array is a key given once per element, every
// other kind one key holding the value's text form.

#include "Core/CoreMinimal.h"

class FProperty;

// Reads the key into Value when the section has it; true when it did.
bool LoadConfigProperty(const FProperty* Property, void* Value, const FString& Section, const FString& ConfigName);
void SaveConfigProperty(const FProperty* Property, const void* Value, const FString& Section,
                        const FString& ConfigName);
