/*
 * Collects lines of text per holder actor during a frame and draws them when the backing actor
 * ticks. Both public add methods go through AddLine, which writes into the map owned by that
 * actor; Tick reads the map, places each line relative to the viewer and empties it. A caller
 * therefore has to add its text again for every frame in which it should show.
 */
#include "KestruneGame/Debug/QD_DebugTextInWorldSubsystem.h"

#include <cmath>

#include "Framework/DebugDrawRecorder.h"
#include "Framework/PlayerCameraManager.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "UI/GameViewportSubsystem.h"
#include "World/GameInstance.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FColoredText, KestruneGame) {
  QD_PROPERTY(R, Text, CPF_BlueprintVisible);
  QD_PROPERTY(R, Color, CPF_BlueprintVisible);
  QD_PROPERTY(R, TextLocation, CPF_BlueprintVisible);
}
QD_IMPLEMENT_STRUCT(FTextInWorldData, KestruneGame) {
  QD_PROPERTY(R, PlayerController, CPF_BlueprintVisible);
  QD_PROPERTY(R, ColoredTexts, CPF_BlueprintVisible);
}
QD_IMPLEMENT_CLASS(AQD_DebugTextInWorldSubsystemActor, KestruneGame) {
  R.Config("Engine");
  QD_PROPERTY(R, DebugTextToDisplay, CPF_Transient);
}
QD_IMPLEMENT_CLASS(UQD_DebugTextInWorldSubsystem, KestruneGame) {}

AQD_DebugTextInWorldSubsystemActor::AQD_DebugTextInWorldSubsystemActor() {
  PrimaryActorTick.bCanEverTick = true;
  PrimaryActorTick.bStartWithTickEnabled = true;
}

void UQD_DebugTextInWorldSubsystem::AddLine(APlayerController* InPlayerController, AActor* TextHolder, FColoredText Line) {
  auto* Actor = Cast<AQD_DebugTextInWorldSubsystemActor>(GetActor());
  if (!Actor || !InPlayerController || !TextHolder) return;
  // The lookup creates the holder's entry on its first line, so later lines for the same actor
  // join the same stack.
  FTextInWorldData& Entry = Actor->DebugTextToDisplay[TWeakObjectPtr<AActor>(TextHolder)];
  // The first live controller of the frame keeps the holder's lines.
  if (!Entry.PlayerController.IsValid()) Entry.PlayerController = InPlayerController;
  Entry.ColoredTexts.push_back(std::move(Line));
}

void UQD_DebugTextInWorldSubsystem::AddDebugTextInLocation(APlayerController* InPlayerController, AActor* TextHolder,
                                                           const FVector& Location, const FString& TextToDisplay,
                                                           const FColor& TextColor) {
  AddLine(InPlayerController, TextHolder, FColoredText{TextToDisplay, TextColor, Location});
}

void UQD_DebugTextInWorldSubsystem::AddDebugTextOnTopOfActor(APlayerController* InPlayerController, AActor* TextHolder,
                                                             const FString& TextToDisplay, const FColor& TextColor) {
  // The empty last member leaves TextLocation unset, which makes Tick use the anchor above the
  // holder.
  AddLine(InPlayerController, TextHolder, FColoredText{TextToDisplay, TextColor, {}});
}

void AQD_DebugTextInWorldSubsystemActor::Tick(float DeltaSeconds) {
  Super::Tick(DeltaSeconds);
  if (DebugTextToDisplay.empty()) return;
  for (const auto& [Holder, Data] : DebugTextToDisplay) {
    APlayerController* Controller = Data.PlayerController.Get();
    AActor* Actor = Holder.Get();
    if (!IsValid(Controller) || !IsValid(Actor) || !Controller->GetHUD()) continue;
    FVector ViewLocation;
    FRotator ViewRotation;
    Controller->GetPlayerViewPoint(ViewLocation, ViewRotation);
    const FVector HolderLocation = Actor->GetActorLocation();
    // Range, lift and spacing all depend on the distance to the holder, even for lines that carry
    // a location of their own.
    const double Distance = FVector::Dist(ViewLocation, HolderLocation);
    if (Distance > MaxDistance) continue;
    const double Fov = Controller->PlayerCameraManager ? Controller->PlayerCameraManager->DefaultFOV : 90.0;
    const UGameViewportSubsystem* Viewport = UGameInstance::GetSubsystem<UGameViewportSubsystem>(GetGameInstance());
    const double ViewportHeight = Viewport ? Viewport->GetViewportSize().Y : 0.0;
    // The height is a divisor in the spacing below, so a missing or zero-sized viewport must stop
    // here.
    if (ViewportHeight <= 0.0) continue;
    // The holder's bounds are taken as its location: no extent to lift the text by.
    const double Lift = 0.1 * Distance;
    const FVector Anchor = HolderLocation + FVector(0.0, 0.0, Lift);
    // Height of the view at this distance, divided by the viewport height and multiplied by six.
    // With a field of view of 90, distance 1200 and height 900 this gives 1 * 2 * 1200 / 900 * 6 =
    // 16 units; at distance 300 it gives 4, which is raised to 5.
    const double Spacing =
        std::clamp(std::tan(Fov * PI / 360.0) * 2.0 * Distance / ViewportHeight * 6.0, 5.0, 100.0);
    const FVector Forward = ViewRotation.Vector();
    // Looking steeply up or down, lines stack along X so they do not hide each other.
    const FVector Direction = std::abs(Forward | FVector::UpVector) > 0.8 ? FVector(1.0, 0.0, 0.0) : FVector::UpVector;
    int32 K = 0;
    // Walked from newest to oldest: the last line added gets K = 0 and sits lowest, so an upward
    // stack reads from top to bottom in the order of adding.
    for (auto It = Data.ColoredTexts.rbegin(); It != Data.ColoredTexts.rend(); ++It, ++K) {
      const FVector Base = It->TextLocation ? *It->TextLocation + FVector(0.0, 0.0, Lift) : Anchor;
      DrawDebugString(GetWorld(), Base + Direction * (K * Spacing), It->Text, It->Color, -1.f);
    }
  }
  // Entries skipped above are dropped as well; otherwise their lines would pile up until the
  // holder came back into range.
  DebugTextToDisplay.clear();
}
