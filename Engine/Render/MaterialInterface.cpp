/*
 * Resolves the parameters of run-time material instances against the material at the root of their
 * parent chain. A write is first checked against the names that root declares; a read looks in the
 * instance's own map, then in the root's defaults, then gives zero. Instances in the middle of the
 * chain are passed over, so a value set on a parent instance is not seen by its child.
 */
#include "Render/MaterialInterface.h"

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

QD_IMPLEMENT_CLASS(UMaterialInterface, Engine) {
  QD_PROPERTY(R, ScalarParameterDefaults, CPF_Edit);
  QD_PROPERTY(R, VectorParameterDefaults, CPF_Edit);
  QD_PROPERTY(R, ScalarParameterPrimitiveDataIndices, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UMaterialInstanceDynamic, Engine) {
  QD_PROPERTY(R, Parent);
  QD_PROPERTY(R, ScalarParameters);
  QD_PROPERTY(R, VectorParameters);
  QD_PROPERTY(R, TextureParameters);
}

void UMaterialInstanceDynamic::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(Parent);
  // Parent and the textures are the object references an instance adds; another object-valued
  // field would have to be reported here too.
  for (auto& Entry : TextureParameters) Collector.AddReferencedObject(Entry.second);
}

UMaterialInstanceDynamic* UMaterialInstanceDynamic::Create(UMaterialInterface* ParentMaterial, UObject* InOuter) {
  if (!ParentMaterial) return nullptr;
  auto* Instance = NewObject<UMaterialInstanceDynamic>(InOuter ? InOuter : GetTransientPackage());
  Instance->Parent = ParentMaterial;
  return Instance;
}

UMaterialInterface* UMaterialInstanceDynamic::GetBaseMaterial() {
  // Parents form a chain of assets; a bounded walk never loops on a cycle a document made.
  UMaterialInterface* Current = this;
  // With an instance of an instance of material M, two steps reach M and the third finds it is no
  // instance. A cycle ends after 64 steps on whichever instance is current.
  for (int32 Depth = 0; Depth < 64; ++Depth) {
    auto* Instance = Cast<UMaterialInstanceDynamic>(Current);
    if (!Instance) return Current;
    UMaterialInterface* Next = Instance->GetParentMaterial();
    // An instance without a parent counts as its own root, which is why callers test Base != this.
    if (!Next) return Current;
    Current = Next;
  }
  return Current;
}

void UMaterialInstanceDynamic::SetScalarParameterValue(FName Name, float Value) {
  const UMaterialInterface* Base = GetBaseMaterial();
  // Either map counts as declaring: a root that lists only vector parameters refuses every scalar
  // name, while one with both maps empty takes any name.
  const bool bDeclares = Base && Base != this && (!Base->ScalarParameterDefaults.empty() || !Base->VectorParameterDefaults.empty());
  if (bDeclares && !Base->ScalarParameterDefaults.contains(Name)) return;
  ScalarParameters[Name] = Value;
}

void UMaterialInstanceDynamic::SetVectorParameterValue(FName Name, const FLinearColor& Value) {
  const UMaterialInterface* Base = GetBaseMaterial();
  const bool bDeclares = Base && Base != this && (!Base->ScalarParameterDefaults.empty() || !Base->VectorParameterDefaults.empty());
  if (bDeclares && !Base->VectorParameterDefaults.contains(Name)) return;
  VectorParameters[Name] = Value;
}

float UMaterialInstanceDynamic::GetScalarParameterValue(FName Name) const {
  if (auto It = ScalarParameters.find(Name); It != ScalarParameters.end()) return It->second;
  // The cast is needed because GetBaseMaterial is not const; the walk changes nothing.
  const UMaterialInterface* Base = const_cast<UMaterialInstanceDynamic*>(this)->GetBaseMaterial();
  if (Base && Base != this) {
    if (auto It = Base->ScalarParameterDefaults.find(Name); It != Base->ScalarParameterDefaults.end()) return It->second;
  }
  return 0.0f;
}

FLinearColor UMaterialInstanceDynamic::GetVectorParameterValue(FName Name) const {
  if (auto It = VectorParameters.find(Name); It != VectorParameters.end()) return It->second;
  const UMaterialInterface* Base = const_cast<UMaterialInstanceDynamic*>(this)->GetBaseMaterial();
  if (Base && Base != this) {
    if (auto It = Base->VectorParameterDefaults.find(Name); It != Base->VectorParameterDefaults.end()) return It->second;
  }
  return FLinearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

void UMaterialInstanceDynamic::ClearParameterValues() {
  // Parent stays, so later reads fall back to the root's defaults.
  ScalarParameters.clear();
  VectorParameters.clear();
  TextureParameters.clear();
}

bool UMaterialInterface::GetScalarParameterPrimitiveDataIndex(FName Name, int32& OutIndex) {
  // Written before the lookup, so it is -1 for an unknown name as well as for a declared one
  // without a slot.
  OutIndex = -1;
  if (auto It = ScalarParameterPrimitiveDataIndices.find(Name); It != ScalarParameterPrimitiveDataIndices.end()) {
    OutIndex = It->second;
    return true;
  }
  return ScalarParameterDefaults.contains(Name);
}

bool UMaterialInstanceDynamic::GetScalarParameterPrimitiveDataIndex(FName Name, int32& OutIndex) {
  UMaterialInterface* Base = GetBaseMaterial();
  if (Base && Base != this) return Base->GetScalarParameterPrimitiveDataIndex(Name, OutIndex);
  // The qualified call avoids virtual dispatch, which would come back into this override without
  // end.
  return UMaterialInterface::GetScalarParameterPrimitiveDataIndex(Name, OutIndex);
}
