/*
 * Registers input actions and their values with reflection, and keeps each action's triggers
 * referenced for the garbage collector.
 */
#include "Input/InputAction.h"

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"

// The numbers follow the enumerator order of EInputActionValueType, so reordering one means
// changing the other.
QD_IMPLEMENT_ENUM(EInputActionValueType, QDInput) {
  E.Value("Boolean", 0);
  E.Value("Axis1D", 1);
  E.Value("Axis2D", 2);
  E.Value("Axis3D", 3);
}
// Script handlers of input actions take the value as a struct.
QD_IMPLEMENT_STRUCT(FInputActionValue, QDInput) {
  QD_PROPERTY(R, ValueType);
  QD_PROPERTY(R, Value);
}
QD_IMPLEMENT_CLASS(UInputAction, QDInput) {
  QD_PROPERTY(R, ActionDescription, CPF_Edit);
  QD_PROPERTY(R, ValueType, CPF_Edit);
  QD_PROPERTY(R, Triggers, CPF_Edit);
}

void UInputAction::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObjects(Triggers);
}
