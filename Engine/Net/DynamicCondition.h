#pragma once
// Dynamic replication conditions: a property registered with COND_Dynamic replicates under the
// condition its object chooses at run time (none until it chooses), per object.

#include "Core/CoreMinimal.h"
#include "Object/ObjectMacros.h"

class UObject;

namespace QD::Net {
// Chooses the condition of the object's COND_Dynamic property; false when the object's class
// has no such replicated property.
bool SetDynamicCondition(UObject* Object, FName PropertyName, ELifetimeCondition Condition);
// The condition a COND_Dynamic property of the object replicates under (COND_None unless set).
ELifetimeCondition GetDynamicCondition(const UObject* Object, int32 RepIndex);
// Some object has chosen a condition (false: every dynamic property replicates unconditionally).
bool AnyDynamicConditions();
// Forgets the object's choices (entries of destroyed objects are also swept as the list grows).
void ClearDynamicConditions(const UObject* Object);
}  // namespace QD::Net
