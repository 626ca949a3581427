#pragma once
// Text over actors for one player, added every frame it should show. The subsystem's actor
// stacks each holder's lines upwards, one line spacing apart and scaled to the distance, draws
// them for that frame and forgets them.

#include "Core/Math/Color.h"
#include "Core/Math/Vector.h"
#include "Object/WeakObjectPtr.h"
#include "QD_SubsystemActor.h"
#include "QD_SubsystemBackedByRepActor.h"

class APlayerController;

struct FColoredText {
  QD_STRUCT(FColoredText)
  FString Text;
  FColor Color;
  // Unset: above the actor.
  TOptional<FVector> TextLocation;
};

struct FTextInWorldData {
  QD_STRUCT(FTextInWorldData)
  TWeakObjectPtr<APlayerController> PlayerController;
  TArray<FColoredText> ColoredTexts;
};

class AQD_DebugTextInWorldSubsystemActor : public AQD_SubsystemActor {
  QD_CLASS(AQD_DebugTextInWorldSubsystemActor, AQD_SubsystemActor)
  AQD_DebugTextInWorldSubsystemActor();
  void Tick(float DeltaSeconds) override;

  // Holders farther than this from the viewer show nothing.
  static constexpr double MaxDistance = 2400.0;

  TMap<TWeakObjectPtr<AActor>, FTextInWorldData> DebugTextToDisplay;
};

class UQD_DebugTextInWorldSubsystem : public UQD_SubsystemBackedByRepActor {
  QD_CLASS(UQD_DebugTextInWorldSubsystem, UQD_SubsystemBackedByRepActor)
  UClass* GetSubsystemActorClass() const override { return AQD_DebugTextInWorldSubsystemActor::StaticClass(); }

  void AddDebugTextInLocation(APlayerController* InPlayerController, AActor* TextHolder, const FVector& Location,
                              const FString& TextToDisplay, const FColor& TextColor);
  void AddDebugTextOnTopOfActor(APlayerController* InPlayerController, AActor* TextHolder,
                                const FString& TextToDisplay, const FColor& TextColor);

 private:
  void AddLine(APlayerController* InPlayerController, AActor* TextHolder, FColoredText Line);
};
