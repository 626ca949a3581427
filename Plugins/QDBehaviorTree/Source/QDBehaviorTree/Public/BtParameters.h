#pragma once
// The parameter schema of a shared subtree: typed parameters with their defaults, registered
// by name, at most 64, sealed when a definition calling the subtree compiles.

#include "BtProvider.h"

class UBtParameters : public UObject {
  QD_CLASS(UBtParameters, UObject)

#define QD_BT_DECLARE_PARAMETER_FUNCTIONS(TypeName)                                   \
  UBt##TypeName##Provider* TypeName##Input(FName Name, UBt##TypeName##Provider* Default); \
  UBt##TypeName##Slot* TypeName##InOut(FName Name, UBt##TypeName##Slot* Default);
  QD_BT_DECLARE_PARAMETER_FUNCTIONS(Vector)
  QD_BT_DECLARE_PARAMETER_FUNCTIONS(Actor)
  QD_BT_DECLARE_PARAMETER_FUNCTIONS(Object)
  QD_BT_DECLARE_PARAMETER_FUNCTIONS(Class)
  QD_BT_DECLARE_PARAMETER_FUNCTIONS(Bool)
  QD_BT_DECLARE_PARAMETER_FUNCTIONS(Int)
  QD_BT_DECLARE_PARAMETER_FUNCTIONS(Float)
  QD_BT_DECLARE_PARAMETER_FUNCTIONS(Name)
  QD_BT_DECLARE_PARAMETER_FUNCTIONS(Duration)
  QD_BT_DECLARE_PARAMETER_FUNCTIONS(Tag)
  QD_BT_DECLARE_PARAMETER_FUNCTIONS(Tags)
#undef QD_BT_DECLARE_PARAMETER_FUNCTIONS

  int32 GetCount() const { return Num(Entries); }
  UBtProvider* GetParameter(int32 Index) const;
  FString GetLastError() const { return LastError; }
  bool IsSealed() const { return bSealed; }

  // Registers Parameter under Name with its default; false (and LastError) when refused.
  bool Register(UBtProvider* Parameter, FName Name, UBtProvider* Default);

  TArray<FBtParameterBinding> Entries;
  FString LastError;
  bool bSealed = false;
};
