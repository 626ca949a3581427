/*
 * Stores a skeletal mesh's appearance and runs montages as a plain clock. The component's tick
 * drives its animation instance, which moves the montage position forward and drops the montage at
 * its end. Materials are looked up in the component's overrides first and then in the mesh asset,
 * and sockets come from the asset and are placed by the component's transform. Each class that
 * holds object pointers reports them to the reference collector.
 */
#include "Framework/SkeletalMeshComponent.h"

#include <algorithm>

#include "Framework/AnimSequenceBase.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_ENUM(EAnimationMode, QDFramework) {
  E.Value("AnimationBlueprint", int64(EAnimationMode::AnimationBlueprint));
  E.Value("AnimationSingleNode", int64(EAnimationMode::AnimationSingleNode));
  E.Value("AnimationCustomMode", int64(EAnimationMode::AnimationCustomMode));
}
QD_IMPLEMENT_CLASS(USkeleton, QDFramework) {}
QD_IMPLEMENT_CLASS(USkeletalMesh, QDFramework) {
  QD_PROPERTY(R, Materials, CPF_Edit);
  QD_PROPERTY(R, Skeleton, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UAnimMontage, QDFramework) {
  QD_PROPERTY(R, SequenceLength, CPF_Edit);
  QD_PROPERTY(R, RateScale, CPF_Edit);
  QD_PROPERTY(R, CompositeSections, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FCompositeSection, QDFramework) {
  QD_PROPERTY(R, SectionName, CPF_Edit);
  QD_PROPERTY(R, StartTime, CPF_Edit);
}

// With duplicate names the first section wins.
int32 UAnimMontage::GetSectionIndex(FName SectionName) const {
  for (int32 I = 0; I < Num(CompositeSections); ++I) {
    if (CompositeSections[size_t(I)].SectionName == SectionName) return I;
  }
  return INDEX_NONE;
}

// Measured in montage time, without RateScale, and dependent on sections being in time order. With
// starts 0 and 1.5 and a length of 4, section 0 lasts 1.5 and section 1 lasts 2.5. An index out of
// range, INDEX_NONE included, gives 0.
float UAnimMontage::GetSectionLength(int32 SectionIndex) const {
  if (SectionIndex < 0 || SectionIndex >= Num(CompositeSections)) return 0.f;
  const float Start = CompositeSections[size_t(SectionIndex)].StartTime;
  const float End = SectionIndex + 1 < Num(CompositeSections) ? CompositeSections[size_t(SectionIndex) + 1].StartTime
                                                               : SequenceLength;
  return End - Start;
}
QD_IMPLEMENT_CLASS(UAnimInstance, QDFramework) {}
QD_IMPLEMENT_CLASS(USkeletalMeshComponent, QDFramework) {
  QD_PROPERTY(R, bUpdateOverlapsOnAnimationFinalize);
}

// A zero kept with bRemoveZeroWeight off still reads as 0 through GetMorphTarget; the difference
// shows only in GetMorphTargetWeights.
void USkeletalMeshComponent::SetMorphTarget(FName MorphTargetName, float Value, bool bRemoveZeroWeight) {
  if (bRemoveZeroWeight && Value == 0.f) {
    MorphTargetWeights.erase(MorphTargetName);
    return;
  }
  MorphTargetWeights[MorphTargetName] = Value;
}

float USkeletalMeshComponent::GetMorphTarget(FName MorphTargetName) const {
  auto Found = MorphTargetWeights.find(MorphTargetName);
  return Found == MorphTargetWeights.end() ? 0.f : Found->second;
}

UMaterialInstanceDynamic* USkeletalMeshComponent::CreateDynamicMaterialInstance(int32 ElementIndex,
                                                                                UObject* SourceMaterial) {
  if (ElementIndex < 0) return nullptr;
  auto* Instance = NewObject<UMaterialInstanceDynamic>(this);
  // The slot is read before SetMaterial overwrites it, or the instance would become its own
  // parent. A second call without a source therefore parents the new instance to the first one.
  Instance->Parent = SourceMaterial ? SourceMaterial : GetMaterial(ElementIndex);
  SetMaterial(ElementIndex, Instance);
  return Instance;
}

void USkeletalMesh::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObjects(Materials);
  Collector.AddReferencedObject(Skeleton);
}

void UAnimInstance::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(ActiveMontage);
}

// Replaces a montage already playing at once, but a rejected call leaves that one running. The
// returned length is in montage time and ignores the rate.
float UAnimInstance::Montage_Play(UAnimMontage* Montage, float PlayRate, float StartPosition) {
  if (!IsValid(Montage) || PlayRate <= 0.f) return 0.f;
  ActiveMontage = Montage;
  // A start past the end is clamped to the length, so the next forward update ends the montage.
  Position = std::clamp(StartPosition, 0.f, Montage->SequenceLength);
  // A play rate of 1.5 on a montage with RateScale 2 advances 3 montage seconds per second.
  Rate = PlayRate * Montage->RateScale;
  return Montage->SequenceLength;
}

// Ends the montage immediately, since the blend-out time is not used. Null stops whatever is
// playing; another montage than the active one is left alone.
void UAnimInstance::Montage_Stop(float, const UAnimMontage* Montage) {
  if (!Montage || Montage == ActiveMontage.Get()) ActiveMontage = nullptr;
}

bool UAnimInstance::Montage_IsPlaying(const UAnimMontage* Montage) const {
  return ActiveMontage && (!Montage || Montage == ActiveMontage.Get());
}

// Position keeps its last value after a montage ends, so it is only reported while the montage
// plays.
float UAnimInstance::Montage_GetPosition(const UAnimMontage* Montage) const {
  return Montage_IsPlaying(Montage) ? Position : 0.f;
}

// At rate 3, position 1.5 and a step of 0.2 the position becomes 2.1, which ends a montage of
// length 2. Landing exactly on the length ends it too.
void UAnimInstance::UpdateAnimation(float DeltaSeconds) {
  UAnimMontage* Montage = ActiveMontage.Get();
  if (!Montage) return;
  Position += DeltaSeconds * Rate;
  if (Position >= Montage->SequenceLength) ActiveMontage = nullptr;
}

// Relies on the instance being created with the component as its outer, as SetAnimInstanceClass
// does; with another kind of outer the result is null.
USkeletalMeshComponent* UAnimInstance::GetOwningComponent() const { return Cast<USkeletalMeshComponent>(GetOuter()); }

USkeletalMeshComponent::USkeletalMeshComponent() {
  // Montages advance only through this component's tick.
  PrimaryComponentTick.bCanEverTick = true;
  SetCollisionEnabled(ECollisionEnabled::NoCollision);
}

// An object pointer added to this class needs its own line here to be reported.
void USkeletalMeshComponent::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(SkeletalMesh);
  Collector.AddReferencedObjects(OverrideMaterials);
  Collector.AddReferencedObject(AnimScriptInstance);
  Collector.AddReferencedObject(LeaderPoseComponent);
  Collector.AddReferencedObject(SingleNodeAnimation);
}

void USkeletalMeshComponent::TickComponent(float DeltaTime, ELevelTick TickType,
                                           FActorComponentTickFunction* ThisTickFunction) {
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  if (UAnimInstance* Anim = AnimScriptInstance.Get()) Anim->UpdateAnimation(DeltaTime);
}

// Override materials and the animation instance carry over to the new mesh. The counter rises even
// when the same mesh is set again.
void USkeletalMeshComponent::SetSkeletalMesh(USkeletalMesh* NewMesh, bool bReinitPose) {
  SkeletalMesh = NewMesh;
  if (bReinitPose) ++PoseInitializations;
}

UAnimSequenceBase* USkeletalMeshComponent::GetSingleNodeAnimation() const { return SingleNodeAnimation.Get(); }

// Only records the choice; an existing animation instance stays and its montage keeps advancing.
void USkeletalMeshComponent::PlayAnimation(UAnimSequenceBase* NewAnimToPlay, bool bLooping) {
  AnimationMode = EAnimationMode::AnimationSingleNode;
  SingleNodeAnimation = NewAnimToPlay;
  bSingleNodeLooping = bLooping;
}

void USkeletalMeshComponent::SetMaterial(int32 ElementIndex, UObject* Material) {
  if (ElementIndex < 0 || ElementIndex > 255) return;
  // Growing the list fills the slots below with null, which GetMaterial reads as not overridden.
  // Setting slot 3 on an empty list makes four entries, and slots 0 to 2 still show the mesh's
  // materials.
  if (OverrideMaterials.size() <= size_t(ElementIndex)) OverrideMaterials.resize(size_t(ElementIndex) + 1);
  OverrideMaterials[size_t(ElementIndex)] = Material;
}

// A null override falls through to the mesh's material, so setting null on a slot undoes its
// override.
UObject* USkeletalMeshComponent::GetMaterial(int32 ElementIndex) const {
  if (ElementIndex >= 0 && size_t(ElementIndex) < OverrideMaterials.size() && OverrideMaterials[size_t(ElementIndex)]) {
    return OverrideMaterials[size_t(ElementIndex)].Get();
  }
  const USkeletalMesh* Mesh = SkeletalMesh.Get();
  if (Mesh && ElementIndex >= 0 && size_t(ElementIndex) < Mesh->Materials.size()) {
    return Mesh->Materials[size_t(ElementIndex)].Get();
  }
  return nullptr;
}

void USkeletalMeshComponent::SetAnimInstanceClass(UClass* NewClass) {
  // Cleared first, so a null class or one that is not an animation instance leaves the component
  // without any.
  AnimScriptInstance = nullptr;
  if (NewClass && NewClass->IsChildOf(UAnimInstance::StaticClass())) {
    AnimScriptInstance = NewObject<UAnimInstance>(this, NewClass, NAME_None, RF_Transient);
  }
}

bool USkeletalMeshComponent::DoesSocketExist(FName SocketName) const {
  const USkeletalMesh* Mesh = SkeletalMesh.Get();
  return Mesh && Mesh->Sockets.find(SocketName) != Mesh->Sockets.end();
}

FTransform USkeletalMeshComponent::GetSocketTransform(FName SocketName) const {
  const USkeletalMesh* Mesh = SkeletalMesh.Get();
  if (Mesh) {
    auto It = Mesh->Sockets.find(SocketName);
    // The socket is applied first and the component second: a socket at X 10 on an unrotated,
    // unscaled component at X 100 ends up at X 110.
    if (It != Mesh->Sockets.end()) return It->second * GetComponentTransform();
  }
  return GetComponentTransform();
}
