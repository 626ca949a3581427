#pragma once
// A named, parameterised subtree that call nodes share.

#include "BtParameters.h"

class UBtNodeDefinition;

class UBtSubtreeDefinition : public UObject {
  QD_CLASS(UBtSubtreeDefinition, UObject)

  // A new subtree definition with an empty schema inside it.
  static UBtSubtreeDefinition* Create(FName Label);

  UBtNodeDefinition* GetRoot() const { return Root; }
  FName GetLabel() const { return Label; }
  bool IsSealed() const { return bSealed; }
  UBtParameters* GetParameters() const { return Parameters; }
  void SetRoot(UBtNodeDefinition* InRoot) { TrySetRoot(InRoot); }
  // False, and no change, once sealed.
  bool TrySetRoot(UBtNodeDefinition* InRoot);

  TObjectPtr<UBtParameters> Parameters;
  TObjectPtr<UBtNodeDefinition> Root;
  FName Label;
  bool bSealed = false;
};
