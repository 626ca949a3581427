#pragma once
// Skeletal meshes as data: nothing is drawn headless, so the component keeps what game code
// sets (the mesh asset, materials, sockets, the animation instance) for others to read.

#include "Render/MaterialInterface.h"  // UMaterialInstanceDynamic
#include "Core/Math/Color.h"
#include "Core/Math/Transform.h"
#include "Object/SoftObjectPath.h"
#include "Object/SubclassOf.h"
#include "World/PrimitiveComponent.h"

class UAnimInstance;
class UAnimMontage;
class UAnimSequenceBase;
class USkeletalMeshComponent;

// How a mesh animates: through its animation instance class, or by playing one animation.
enum class EAnimationMode : uint8 { AnimationBlueprint, AnimationSingleNode, AnimationCustomMode };
QD_DECLARE_ENUM(EAnimationMode)

// The bone hierarchy meshes share; meshes of one skeleton can swap without a new pose.
class USkeleton : public UObject {
  QD_CLASS(USkeleton, UObject)
};

// A mesh asset: its sockets as named transforms relative to the component.
class USkeletalMesh : public UObject {
  QD_CLASS(USkeletalMesh, UObject)
  TMap<FName, FTransform> Sockets;
  TArray<TObjectPtr<UObject>> Materials;
  TObjectPtr<USkeleton> Skeleton;
  USkeleton* GetSkeleton() const { return Skeleton.Get(); }
  void AddReferencedObjects(FReferenceCollector& Collector) override;
};

// A named stretch of a montage, from its start time to the next section's (or the end).
struct FCompositeSection {
  QD_STRUCT(FCompositeSection)
  FName SectionName;
  float StartTime = 0.f;
};

// An animation montage: a length, a play rate and its sections in time order.
class UAnimMontage : public UObject {
  QD_CLASS(UAnimMontage, UObject)
  // INDEX_NONE for a name the montage does not have.
  int32 GetSectionIndex(FName SectionName) const;
  float GetSectionLength(int32 SectionIndex) const;
  float SequenceLength = 1.f;
  float RateScale = 1.f;
  TArray<FCompositeSection> CompositeSections;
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

  // With bReinitPose the pose starts over (counted by GetPoseInitializationCount).
  void SetSkeletalMesh(USkeletalMesh* NewMesh, bool bReinitPose = true);
  USkeletalMesh* GetSkeletalMeshAsset() const { return SkeletalMesh.Get(); }
  int32 GetPoseInitializationCount() const { return PoseInitializations; }
  void SetAnimationMode(EAnimationMode InAnimationMode) { AnimationMode = InAnimationMode; }
  EAnimationMode GetAnimationMode() const { return AnimationMode; }
  // Single-node mode: plays the animation (looping when asked).
  void PlayAnimation(UAnimSequenceBase* NewAnimToPlay, bool bLooping);
  UAnimSequenceBase* GetSingleNodeAnimation() const;
  bool IsPlayingLooping() const { return bSingleNodeLooping; }
  void SetMaterial(int32 ElementIndex, UObject* Material);
  UObject* GetMaterial(int32 ElementIndex) const;
  int32 GetNumMaterials() const { return static_cast<int32>(OverrideMaterials.size()); }
  // Makes the animation instance of the class (none clears it).
  void SetAnimInstanceClass(UClass* NewClass);
  UAnimInstance* GetAnimInstance() const { return AnimScriptInstance.Get(); }

  bool DoesSocketExist(FName SocketName) const override;
  // The socket's world transform; the component's own without such a socket.
  FTransform GetSocketTransform(FName SocketName) const;
  FVector GetSocketLocation(FName SocketName) const { return GetSocketTransform(SocketName).GetLocation(); }

  // Morph-target weights by name; a zero weight is dropped when asked.
  void SetMorphTarget(FName MorphTargetName, float Value, bool bRemoveZeroWeight = true);
  void ClearMorphTargets() { MorphTargetWeights.clear(); }
  float GetMorphTarget(FName MorphTargetName) const;
  const TMap<FName, float>& GetMorphTargetWeights() const { return MorphTargetWeights; }
  // A material of its own for the slot, made from the source (the slot's material when none).
  UMaterialInstanceDynamic* CreateDynamicMaterialInstance(int32 ElementIndex, UObject* SourceMaterial = nullptr);
  void EmptyOverrideMaterials() { OverrideMaterials.clear(); }
  void SetLeaderPoseComponent(USkeletalMeshComponent* NewLeader) { LeaderPoseComponent = NewLeader; }
  USkeletalMeshComponent* GetLeaderPoseComponent() const { return LeaderPoseComponent.Get(); }
  void SetLightingChannels(bool bChannel0, bool bChannel1, bool bChannel2) {
    bLightingChannel0 = bChannel0;
    bLightingChannel1 = bChannel1;
    bLightingChannel2 = bChannel2;
  }
  void SetForcedLOD(int32 InNewForcedLOD) { ForcedLodModel = InNewForcedLOD; }
  int32 GetForcedLOD() const { return ForcedLodModel; }
  void SetReceivesDecals(bool bNewReceivesDecals) { bReceivesDecals = bNewReceivesDecals; }

  bool bUpdateOverlapsOnAnimationFinalize = true;
  bool bLightingChannel0 = true;
  bool bLightingChannel1 = false;
  bool bLightingChannel2 = false;
  bool bReceivesDecals = true;
  bool bUseAttachParentBound = false;
  // Forced level of detail, 0 = automatic.
  int32 ForcedLodModel = 0;

 private:
  TObjectPtr<USkeletalMesh> SkeletalMesh;
  TArray<TObjectPtr<UObject>> OverrideMaterials;
  TObjectPtr<UAnimInstance> AnimScriptInstance;
  TObjectPtr<USkeletalMeshComponent> LeaderPoseComponent;
  TMap<FName, float> MorphTargetWeights;
  TObjectPtr<UAnimSequenceBase> SingleNodeAnimation;
  EAnimationMode AnimationMode = EAnimationMode::AnimationBlueprint;
  bool bSingleNodeLooping = false;
  int32 PoseInitializations = 0;
};
