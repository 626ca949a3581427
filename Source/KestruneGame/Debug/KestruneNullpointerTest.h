#pragma once
// A developer component that shows in the debug menu what a collection does to each kind of
// object pointer aimed at one test object: reflected, plain and weak, alone and in structures.

#include "KestruneGame/Core/DebugMenu/KestruneDebugMenu.h"
#include "Object/WeakObjectPtr.h"
#include "World/ActorComponent.h"

class UObjectPointerTest : public UObject {
  QD_CLASS(UObjectPointerTest, UObject)
  int32 JustAnInt = 0;
};

struct FIsPointerValidStruct {
  QD_STRUCT(FIsPointerValidStruct)
  TObjectPtr<UObjectPointerTest> PointerWithUproperty;
  UObjectPointerTest* PointerNoUproperty = nullptr;
  TWeakObjectPtr<UObjectPointerTest> PointerWeakObject;
};

class UKestruneNullpointerTest : public UActorComponent, public IKestruneDebugMenu {
  QD_CLASS(UKestruneNullpointerTest, UActorComponent)
  UKestruneNullpointerTest();

  void BeginPlay() override;
  FDebugData GetDebugData() override;
  void OnDebugButtonClicked(const FDebugButtonData& Button) override;

  TObjectPtr<UObjectPointerTest> PointerWithUproperty_UCLASS;
  UObjectPointerTest* PointerNoUproperty_UCLASS = nullptr;
  FIsPointerValidStruct StructWithUproperty;
  FIsPointerValidStruct StructNoUproperty;
  TArray<UObjectPointerTest*> CreatedObjects;

 private:
  void PointAtNewObject();
  // What a plain pointer may be judged by: a collected object leaves its address behind, so
  // the panel never reads through it but asks this weak pointer to the same object.
  static bool IsPlainPointerValid(const UObjectPointerTest* Plain);
};
