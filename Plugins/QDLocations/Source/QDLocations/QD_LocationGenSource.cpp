/*
 * Keeps the subsystem's GenSources list in step with the components in play: BeginPlay adds this
 * one and EndPlay removes it.
 */
#include "QD_LocationGenSource.h"

#include "Object/Reflection.h"
#include "QD_LocationsWorldSubsystem.h"

QD_IMPLEMENT_CLASS(UQD_LocationGenSource, QDLocations) {}

void UQD_LocationGenSource::BeginPlay() {
  Super::BeginPlay();
  if (UQD_LocationsWorldSubsystem* Subsystem = UQD_LocationsWorldSubsystem::Get(this)) {
    Subsystem->GenSources.push_back(this);
  }
}

void UQD_LocationGenSource::EndPlay(EEndPlayReason::Type EndPlayReason) {
  Super::EndPlay(EndPlayReason);
  if (UQD_LocationsWorldSubsystem* Subsystem = UQD_LocationsWorldSubsystem::GetForWorld(GetWorld())) {
    // Does nothing if the component was not listed, as when BeginPlay found no subsystem.
    std::erase_if(Subsystem->GenSources, [this](const TObjectPtr<UQD_LocationGenSource>& Source) { return Source.Get() == this; });
  }
}
