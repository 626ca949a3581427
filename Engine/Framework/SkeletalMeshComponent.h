#pragma once
// Skeletal meshes as data: nothing is drawn headless, so the component keeps what game code
// sets (the mesh asset, materials, sockets, the animation instance) for others to read.

#include "Core/Math/Transform.h"
#include "Object/SoftObjectPath.h"
#include "Object/SubclassOf.h"
#include "World/PrimitiveComponent.h"

class UAnimInstance;
class UAnimMontage;
class UMaterialInterface;
class USkeletalMeshComponent;

// A mesh asset: its sockets as named transforms relative to the component.
class USkeletalMesh : public UObject {
  QD_CLASS(USkeletalMesh, UObject)
  TMap<FName, FTransform> Sockets;
  TArray<TObjectPtr<UObject>> Materials;
  void AddReferencedObjects(FReferenceCollector& Collector) override;
};

// An animation montage: a length and a play rate.
class UAnimMontage : public UObject {
  QD_CLASS(UAnimMontage, UObject)
  float SequenceLength = 1.f;
  float RateScale = 1.f;
};

// The animation instance of a mesh: the montage playing, its position and rate.
class UAnimInstance : public UObject {
  QD_CLASS(UAnimInstance, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // Returns the montage's length (0 when nothing plays).
  float Montage_Play(UAnimMontage* Montage, float PlayRate = 1.f, float StartPosition = 0.f);
  void Montage_Stop(float BlendOutTime, const UAnimMontage* Montage = nullptr);
  bool Montage_IsPlaying(const UAnimMontage* Montage) const;
  float Montage_GetPosition(const UAnimMontage* Montage) const;
  UAnimMontage* GetCurrentActiveMontage() const { return ActiveMontage.Get(); }
  // Advances the montage; it ends at its length.
  void UpdateAnimation(float DeltaSeconds);
  USkeletalMeshComponent* GetOwningComponent() const;

 private:
  TObjectPtr<UAnimMontage> ActiveMontage;
  float Position = 0.f;
  float Rate = 1.f;
};

class USkeletalMeshComponent : public UPrimitiveComponent {
  QD_CLASS(USkeletalMeshComponent, UPrimitiveComponent)

  USkeletalMeshComponent();
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

  void SetSkeletalMesh(USkeletalMesh* NewMesh);
  USkeletalMesh* GetSkeletalMeshAsset() const { return SkeletalMesh.Get(); }
  void SetMaterial(int32 ElementIndex, UObject* Material);
  UObject* GetMaterial(int32 ElementIndex) const;
  int32 GetNumMaterials() const { return static_cast<int32>(OverrideMaterials.size()); }
  // Makes the animation instance of the class (none clears it).
  void SetAnimInstanceClass(UClass* NewClass);
  UAnimInstance* GetAnimInstance() const { return AnimScriptInstance.Get(); }

  bool DoesSocketExist(FName SocketName) const;
  // The socket's world transform; the component's own without such a socket.
  FTransform GetSocketTransform(FName SocketName) const;
  FVector GetSocketLocation(FName SocketName) const { return GetSocketTransform(SocketName).GetLocation(); }

  bool bUpdateOverlapsOnAnimationFinalize = true;
  // Set by a renderer (or a test) when the mesh was last drawn, in world seconds.
  double LastRenderTime = -1000.0;

 private:
  TObjectPtr<USkeletalMesh> SkeletalMesh;
  TArray<TObjectPtr<UObject>> OverrideMaterials;
  TObjectPtr<UAnimInstance> AnimScriptInstance;
};
