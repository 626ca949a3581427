#include "BtSubtreeDefinition.h"

#include "BtNodeDefinition.h"
#include "Object/Reflection.h"

UBtSubtreeDefinition* UBtSubtreeDefinition::Create(FName Label) {
  UBtSubtreeDefinition* Subtree = NewObject<UBtSubtreeDefinition>(GetTransientPackage());
  Subtree->Label = Label;
  Subtree->Parameters = NewObject<UBtParameters>(Subtree);
  return Subtree;
}

bool UBtSubtreeDefinition::TrySetRoot(UBtNodeDefinition* InRoot) {
  if (bSealed) return false;
  Root = InRoot;
  return true;
}

QD_IMPLEMENT_CLASS(UBtSubtreeDefinition, QDBehaviorTree) {
  QD_PROPERTY(R, Parameters);
  QD_PROPERTY(R, Root);
  QD_PROPERTY(R, Label);
  QD_PROPERTY(R, bSealed);
  R.Function("GetRoot", &UBtSubtreeDefinition::GetRoot);
  R.Function("GetLabel", &UBtSubtreeDefinition::GetLabel);
  R.Function("IsSealed", &UBtSubtreeDefinition::IsSealed);
  R.Function("SetRoot", &UBtSubtreeDefinition::SetRoot);
  R.Function("TrySetRoot", &UBtSubtreeDefinition::TrySetRoot);
}
