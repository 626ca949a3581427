/*
 * Binds a weak pointer to an object's index and serial number, and tells when a bound pointer no
 * longer resolves.
 */
#include "Object/WeakObjectPtr.h"

FWeakObjectPtr& FWeakObjectPtr::operator=(const UObject* Object) {
  if (Object && Object->GetInternalIndex() != INDEX_NONE) {
    ObjectIndex = Object->GetInternalIndex();
    ObjectSerialNumber = FUObjectArray::Get().GetSerialNumber(ObjectIndex);
  } else {
    Reset();
  }
  return *this;
}

bool FWeakObjectPtr::IsStale() const { return ObjectIndex != INDEX_NONE && Get(false) == nullptr; }
