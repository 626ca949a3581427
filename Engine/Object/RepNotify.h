#pragma once
// The one caller of OnRep_ handlers: replication calls it for values that arrived, save
// restore for values it restored.

class FProperty;
class UClass;
class UFunction;
class UObject;

// A handler takes nothing, or one parameter of the property's kind and size (the value from
// before the update), and returns nothing.
bool IsRepNotifySignature(const UFunction* Notify, const FProperty* Property);
bool RepNotifyTakesOldValue(const UFunction* Notify, const FProperty* Property);
// The handler registered for Property on Class, or none.
UFunction* FindRepNotify(const UClass* Class, const FProperty* Property);

// Calls the handler on Object. OldValue is one element of Property's value; a handler that
// takes the old value receives it (or a default value when OldValue is null).
void CallRepNotify(UObject* Object, const UFunction* Notify, const FProperty* Property, const void* OldValue);
