#include "Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_GurrowIdentityRuntimeData, KestruneGame) {
  using C = UQD_GurrowIdentityRuntimeData;
  R.Property("GurrowDisplayName", &C::GurrowDisplayName, CPF_BlueprintVisible).RepNotify(&C::OnRep_GurrowDisplayName);
  R.Property("OnDisplayNameChanged", &C::OnDisplayNameChanged, CPF_BlueprintAssignable);
  R.Function("OnRep_GurrowDisplayName", &C::OnRep_GurrowDisplayName);
}

void UQD_GurrowIdentityRuntimeData::SetDisplayName(const FText& NewName) {
  GurrowDisplayName = NewName;
  OnRep_GurrowDisplayName();
}

void UQD_GurrowIdentityRuntimeData::OnRep_GurrowDisplayName() { OnDisplayNameChanged.Broadcast(); }
