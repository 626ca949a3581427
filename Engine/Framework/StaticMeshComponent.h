#pragma once
// Static meshes as data (nothing is drawn headless): the mesh asset and the component showing
// it, both able to carry asset user data.

#include "Framework/AssetUserData.h"
#include "World/PrimitiveComponent.h"

class UStaticMesh : public UObject, public IInterface_AssetUserData {
  QD_CLASS(UStaticMesh, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  void AddAssetUserData(UAssetUserData* InUserData) override { UserData.Add(InUserData); }
  UAssetUserData* GetAssetUserDataOfClass(const UClass* InUserDataClass) const override { return UserData.Find(InUserDataClass); }
  void RemoveUserDataOfClass(const UClass* InUserDataClass) override { UserData.Remove(InUserDataClass); }

 private:
  FAssetUserDataList UserData;
};

class UStaticMeshComponent : public UPrimitiveComponent, public IInterface_AssetUserData {
  QD_CLASS(UStaticMeshComponent, UPrimitiveComponent)
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  void AddAssetUserData(UAssetUserData* InUserData) override { UserData.Add(InUserData); }
  UAssetUserData* GetAssetUserDataOfClass(const UClass* InUserDataClass) const override { return UserData.Find(InUserDataClass); }
  void RemoveUserDataOfClass(const UClass* InUserDataClass) override { UserData.Remove(InUserDataClass); }

  // False when the component already shows that mesh.
  virtual bool SetStaticMesh(UStaticMesh* NewMesh) {
    if (StaticMesh.Get() == NewMesh) return false;
    StaticMesh = NewMesh;
    return true;
  }
  UStaticMesh* GetStaticMesh() const { return StaticMesh.Get(); }

 private:
  TObjectPtr<UStaticMesh> StaticMesh;
  FAssetUserDataList UserData;
};
