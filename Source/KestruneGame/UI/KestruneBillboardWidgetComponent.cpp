/*
 * Gives a world widget a tick from the start and a rotation that does not follow its parent's, and
 * switches off shadow, overlaps and collision after the base BeginPlay.
 */
#include "KestruneGame/UI/KestruneBillboardWidgetComponent.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UKestruneBillboardWidgetComponent, KestruneGame) {}

UKestruneBillboardWidgetComponent::UKestruneBillboardWidgetComponent() {
  PrimaryComponentTick.bCanEverTick = true;
  PrimaryComponentTick.bStartWithTickEnabled = true;
  SetUsingAbsoluteRotation(true);
}

void UKestruneBillboardWidgetComponent::BeginPlay() {
  Super::BeginPlay();
  SetCastShadow(false);
  SetGenerateOverlapEvents(false);
  SetCollisionEnabled(ECollisionEnabled::NoCollision);
}
