#include "Input/InputAction.h"

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UInputAction, QDInput) {}

void UInputAction::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObjects(Triggers);
}
