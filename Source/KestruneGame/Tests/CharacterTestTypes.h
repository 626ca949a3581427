#pragma once
// Characters and components that record what happens to them, shared by the character tests.

#include "KestruneGame/Character/QD_CharacterActorComponent.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "Core/CoreMinimal.h"
#include "Physics/ShapeComponent.h"
#include "World/Actor.h"

class UQD_GurrowIdentityComponent;

namespace KestruneTest {
// What the recording character and component saw, in order.
TArray<FString>& HookLog();
}  // namespace KestruneTest

class UTestRecordingComponent : public UQD_CharacterActorComponent {
  QD_CLASS(UTestRecordingComponent, UQD_CharacterActorComponent)
  void ReceivePreInitialize() override;
  void ReceivePostInitialize() override;
  void ReceiveRestart() override;
  void ReceiveSetupInput(UEnhancedInputComponent* EnhancedInputComponent) override;
};

class ATestCharacter : public AQD_CharacterBase {
  QD_CLASS(ATestCharacter, AQD_CharacterBase)
  ATestCharacter();
  void ReceivePostInitializeComponents() override { KestruneTest::HookLog().push_back("character post-initialise"); }
  void ReceiveRestart() override { KestruneTest::HookLog().push_back("character restart"); }
  void ReceiveSetupPlayerInputComponent(UInputComponent*) override { KestruneTest::HookLog().push_back("character input"); }
  void OnSpawned() override { ++Spawned; }
  void OnDespawned() override { ++Despawned; }
  void MoveIgnoreActorAdd(AActor* Actor) override;
  void MoveIgnoreActorRemove(AActor* Actor) override;

  UTestRecordingComponent* Recorder = nullptr;
  int32 Spawned = 0;
  int32 Despawned = 0;
  TArray<FString> IgnoreLog;
};

// A character that must not exist without an identity.
class ATestIdentityCharacter : public AQD_CharacterBase {
  QD_CLASS(ATestIdentityCharacter, AQD_CharacterBase)
  ATestIdentityCharacter();
  UQD_GurrowIdentityComponent* Identity = nullptr;
};

// Listens to the character's dynamic events.
class UTestCharacterListener : public UObject {
  QD_CLASS(UTestCharacterListener, UObject)
  void OnSpawned(AQD_CharacterBase* InCharacter) { Spawned.push_back(InCharacter); }
  void OnDespawned(AQD_CharacterBase* InCharacter) { Despawned.push_back(InCharacter); }
  void OnDead(bool bIsDead) { Dead.push_back(bIsDead); }
  void OnShrink() { ++Shrinks; }
  void OnUnshrink() { ++Unshrinks; }
  void OnSignificance() { ++Changes; }
  void OnOutside(bool IsOutside) { Outside.push_back(IsOutside); }
  TArray<AQD_CharacterBase*> Spawned;
  TArray<AQD_CharacterBase*> Despawned;
  TArray<bool> Dead;
  TArray<bool> Outside;
  int32 Shrinks = 0;
  int32 Unshrinks = 0;
  int32 Changes = 0;
};

// A plane floor and a box, for walking.
class ATestFloor : public AActor {
  QD_CLASS(ATestFloor, AActor)
  ATestFloor();
  UPlaneComponent* Plane = nullptr;
};
class ATestBlock : public AActor {
  QD_CLASS(ATestBlock, AActor)
  ATestBlock();
  UBoxComponent* Box = nullptr;
};

class UCharacterPrimaryDataAsset;
class UKestruneCameraComponent;
class UKestruneSpringArmComponent;
class UKestruneWalkComponent;

namespace KestruneTest {
// The data asset walker characters take when they have none (set by a test).
UCharacterPrimaryDataAsset*& WalkerDataAsset();
}  // namespace KestruneTest

// A character steered by the walk and camera components.
class ATestWalker : public AQD_CharacterBase {
  QD_CLASS(ATestWalker, AQD_CharacterBase)
  ATestWalker();
  void PreInitializeComponents() override;
  UKestruneWalkComponent* Walk = nullptr;
  UKestruneCameraComponent* Camera = nullptr;
};

// A camera arm on its own.
class ATestArmActor : public AActor {
  QD_CLASS(ATestArmActor, AActor)
  ATestArmActor();
  UKestruneSpringArmComponent* Arm = nullptr;
};
