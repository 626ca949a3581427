/*
 * Registers the enum's names with the numbers its header gives them, and both structs' members as
 * CPF_Edit reflected properties.
 */
#include "Object/Range.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_ENUM(ERangeBoundTypes, CoreUObject) {
  E.Value("Exclusive", 0);
  E.Value("Inclusive", 1);
  E.Value("Open", 2);
}

QD_IMPLEMENT_STRUCT(FInt32RangeBound, CoreUObject) {
  QD_PROPERTY(R, Type, CPF_Edit);
  QD_PROPERTY(R, Value, CPF_Edit);
}

QD_IMPLEMENT_STRUCT(FInt32Range, CoreUObject) {
  QD_PROPERTY(R, LowerBound, CPF_Edit);
  QD_PROPERTY(R, UpperBound, CPF_Edit);
}
