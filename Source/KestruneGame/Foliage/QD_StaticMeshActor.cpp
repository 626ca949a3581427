/*
 * Places static mesh actors in the foliage grid on request and turns actors to a yaw drawn from
 * the world seed. The grid component is created with its automatic behaviour off, so registration
 * happens once, in BeginPlay.
 */
#include "KestruneGame/Foliage/QD_StaticMeshActor.h"

#include <bit>

#include "KestruneGame/Settings/KestruneTags.h"
#include "Object/Reflection.h"
#include "QD_WorldSeedBlueprintFunctionLibrary.h"
#include "QD_WorldSeedSubsystemActor.h"

QD_IMPLEMENT_CLASS(AQD_StaticMeshActor, KestruneGame) {
  R.Config("Engine");
  QD_PROPERTY(R, GridInstanceComponent, CPF_BlueprintVisible);
  QD_PROPERTY(R, RegisterToGrid, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UQD_RandomRotatorComponent, KestruneGame) { R.Config("Engine"); }

AQD_StaticMeshActor::AQD_StaticMeshActor() {
  GridInstanceComponent = CreateDefaultSubobject<UQD_GridInstanceComponent>("GridInstanceComponent");
  if (const UKestruneTags* Tags = UKestruneTags::Get()) GridInstanceComponent->GridTag = Tags->TagGridQuery.GridQuery_InstancedFoliage;
  GridInstanceComponent->AutoRegisterInstance = false;
  GridInstanceComponent->AutoMove = false;
}

void AQD_StaticMeshActor::BeginPlay() {
  Super::BeginPlay();
  if (RegisterToGrid && GridInstanceComponent) GridInstanceComponent->RegisterInstance(GetStaticMeshComponent());
}

int32 UQD_RandomRotatorComponent::YawFromSeed(int32 Seed) {
  // The top 23 bits become the mantissa of a float from 1 up to 2. Seed 0 gives a fraction of
  // about 0.2113, times 361 is 76.29, so the yaw is 76.
  const uint32 Next = static_cast<uint32>(Seed) * 196314165u + 907633515u;
  const float Fraction = std::bit_cast<float>(0x3F800000u | (Next >> 9)) - 1.0f;
  return static_cast<int32>(Fraction * 361.0f);
}

void UQD_RandomRotatorComponent::BeginPlay() {
  Super::BeginPlay();
  AQD_WorldSeedSubsystemActor* SeedActor = AQD_WorldSeedSubsystemActor::Get(this);
  if (!IsValid(SeedActor) || SeedActor->IsActorBeingDestroyed()) {
    ApplyRandomYaw();
    return;
  }
  // The seed may arrive later, so the callback is bound weakly in case this component has gone by
  // then.
  SeedActor->CallWhenWorldSeedReady(FQD_WorldSeedReadyDelegate::CreateWeakLambda(this, [this](int32) { ApplyRandomYaw(); }));
}

void UQD_RandomRotatorComponent::ApplyRandomYaw() {
  AActor* Owner = GetOwner();
  if (!Owner) return;
  const int32 Yaw = YawFromSeed(UQD_WorldSeedBlueprintFunctionLibrary::GetWorldSeed());
  // Sets the whole rotation, so any placed pitch, roll or yaw is lost.
  Owner->SetActorRotation(FRotator(0.0, static_cast<double>(Yaw), 0.0));
}
