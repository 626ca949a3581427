/*
 * Implements the recording characters, components and actors that the character tests spawn, and
 * registers them with the reflection system. The recording component and character append lines to
 * one shared log, so a test can check the order of hooks across both. Constructors build the
 * subobjects, and the walker also picks up a data asset a test has put in a shared slot. Both the
 * log and the slot are statics that outlive a single test, so a test has to reset what it relies
 * on.
 */
#include "CharacterTestTypes.h"

#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "Object/Reflection.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityComponent.h"

QD_IMPLEMENT_CLASS(UTestRecordingComponent, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ATestCharacter, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ATestIdentityCharacter, KestruneGameTests) {}
// Dynamic events bind to reflected functions, so each handler is registered here with its
// parameter name.
QD_IMPLEMENT_CLASS(UTestCharacterListener, KestruneGameTests) {
  QD_FUNCTION(R, OnSpawned, FUNC_Native, {"InCharacter"});
  QD_FUNCTION(R, OnDespawned, FUNC_Native, {"InCharacter"});
  QD_FUNCTION(R, OnDead, FUNC_Native, {"bIsDead"});
  QD_FUNCTION(R, OnShrink);
  QD_FUNCTION(R, OnUnshrink);
  QD_FUNCTION(R, OnSignificance);
  QD_FUNCTION(R, OnOutside, FUNC_Native, {"IsOutside"});
}
QD_IMPLEMENT_CLASS(ATestFloor, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ATestBlock, KestruneGameTests) {}

TArray<FString>& KestruneTest::HookLog() {
  static TArray<FString> Log;
  return Log;
}

void UTestRecordingComponent::ReceivePreInitialize() {
  // The references are cached before the component hears of pre-initialisation.
  KestruneTest::HookLog().push_back(GetAsBaseCharacter() ? "component pre-initialise (cached)" : "component pre-initialise");
}
void UTestRecordingComponent::ReceivePostInitialize() { KestruneTest::HookLog().push_back("component post-initialise"); }
void UTestRecordingComponent::ReceiveRestart() { KestruneTest::HookLog().push_back("component restart"); }
void UTestRecordingComponent::ReceiveSetupInput(UEnhancedInputComponent* EnhancedInputComponent) {
  KestruneTest::HookLog().push_back(EnhancedInputComponent ? "component input (enhanced)" : "component input");
}

ATestCharacter::ATestCharacter() { Recorder = CreateDefaultSubobject<UTestRecordingComponent>("Recorder"); }

void ATestCharacter::MoveIgnoreActorAdd(AActor* Actor) {
  // The name is logged before the base class acts, and a null actor is logged as "add None"
  // instead of being dereferenced.
  IgnoreLog.push_back("add " + (Actor ? Actor->GetName() : FString("None")));
  AQD_CharacterBase::MoveIgnoreActorAdd(Actor);
}
void ATestCharacter::MoveIgnoreActorRemove(AActor* Actor) {
  IgnoreLog.push_back("remove " + (Actor ? Actor->GetName() : FString("None")));
  AQD_CharacterBase::MoveIgnoreActorRemove(Actor);
}

ATestIdentityCharacter::ATestIdentityCharacter() {
  Identity = CreateDefaultSubobject<UQD_GurrowIdentityComponent>("Identity");
  // Set in the constructor so that the requirement is already in place on each spawned character.
  Identity->bRequiresIdentityForSpawn = true;
}

ATestFloor::ATestFloor() {
  Plane = CreateDefaultSubobject<UPlaneComponent>("Plane");
  SetRootComponent(Plane);
}
ATestBlock::ATestBlock() {
  Box = CreateDefaultSubobject<UBoxComponent>("Box");
  Box->SetCollisionObjectType(ECC_WorldStatic);
  SetRootComponent(Box);
}

#include "KestruneGame/Components/KestruneCameraComponent.h"
#include "KestruneGame/Components/KestruneSpringArmComponent.h"
#include "KestruneGame/Components/KestruneWalkComponent.h"

QD_IMPLEMENT_CLASS(ATestWalker, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ATestArmActor, KestruneGameTests) {}

UCharacterPrimaryDataAsset*& KestruneTest::WalkerDataAsset() {
  // Returned by reference to the pointer, so a test can assign through the call. It starts as
  // null.
  static UCharacterPrimaryDataAsset* Asset = nullptr;
  return Asset;
}

ATestWalker::ATestWalker() {
  Walk = CreateDefaultSubobject<UKestruneWalkComponent>("Walk");
  Camera = CreateDefaultSubobject<UKestruneCameraComponent>("Camera");
}

void ATestWalker::PreInitializeComponents() {
  // An asset already set on the character wins over the shared one. This runs before the base call
  // so that the base class's pre-initialisation already finds the asset.
  if (!CharacterDataAsset) CharacterDataAsset = KestruneTest::WalkerDataAsset();
  AQD_CharacterBase::PreInitializeComponents();
}

ATestArmActor::ATestArmActor() {
  Arm = CreateDefaultSubobject<UKestruneSpringArmComponent>("Arm");
  SetRootComponent(Arm);
}
