/*
 * Creates a subtree definition with its label, an empty root and a parameter object of its own,
 * and takes a root for it until it is sealed. A later root replaces the earlier one, and null is
 * accepted.
 */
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
  QD_FUNCTION(R, GetRoot);
  QD_FUNCTION(R, GetLabel);
  QD_FUNCTION(R, IsSealed);
  QD_FUNCTION(R, SetRoot);
  QD_FUNCTION(R, TrySetRoot);
}
