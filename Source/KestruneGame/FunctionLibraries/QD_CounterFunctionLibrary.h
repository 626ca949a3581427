#pragma once
// A counter that scripts keep in a variable and advance by reference.

#include "Object/Class.h"
#include "Object/Object.h"

struct FQD_Counter {
  QD_STRUCT(FQD_Counter)
  int32 Counter = 0;
};

class UQD_CounterFunctionLibrary : public UObject {
  QD_CLASS(UQD_CounterFunctionLibrary, UObject)
  // Adds one and returns the new value.
  static int32 IncAndGet(FQD_Counter& Counter);
};
