#include "Framework/StaticMeshComponent.h"

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UStaticMesh, QDFramework) { R.Interface<UInterface_AssetUserData>(); }
QD_IMPLEMENT_CLASS(UStaticMeshComponent, QDFramework) {
  R.Interface<UInterface_AssetUserData>();
  R.Property("StaticMesh", &UStaticMeshComponent::StaticMesh, CPF_Edit | CPF_BlueprintVisible);
}

void UStaticMesh::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObjects(UserData.Entries);
}

void UStaticMeshComponent::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObjects(UserData.Entries);
}
