/*
 * Adds the fog of war's revealed mask to the save record as text and applies it again on load.
 * Clients neither save nor restore it. On load, every failure ends in a logged warning and an
 * attempted reset, never in an abort.
 */
#include "KestruneGame/Save/QD_FogOfWarSubsystem_SaveLoadHandler.h"

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Object/Reflection.h"
#include "QD_FogOfWarSubsystem.h"
#include "QD_SaveLoadObject.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_FogOfWarSubsystem_SaveLoadHandler, KestruneGame) {}

namespace {
// An invalid object or one without a world counts as not being on a client.
bool IsOnClient(const UObject* Object) {
  const UWorld* World = IsValid(Object) ? Object->GetWorld() : nullptr;
  return World && World->IsNetMode(NM_Client);
}
}  // namespace

bool UQD_FogOfWarSubsystem_SaveLoadHandler::CanSave(UObject* Object) {
  if (IsOnClient(Object)) return false;
  return Super::CanSave(Object);
}

void UQD_FogOfWarSubsystem_SaveLoadHandler::OnSaved(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  Super::OnSaved(Object, Record);
  auto* Fog = Cast<UQD_FogOfWarSubsystem>(Object);
  FString Text;
  if (IsValid(Fog) && Record && Fog->SaveRevealedMask(Text)) {
    Record->SetStringField("FogOfWar", Text);
    return;
  }
  // A failed capture is reported to the save object, so the record does not silently lack the
  // field.
  if (UQD_SaveLoadObject* Save = GetSaveLoadObject()) Save->ReportFailure("Could not capture fog of war for the world save.");
}

void UQD_FogOfWarSubsystem_SaveLoadHandler::OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  Super::OnLoaded(Object, Record);
  auto* Fog = Cast<UQD_FogOfWarSubsystem>(Object);
  if (!IsValid(Fog) || IsOnClient(Object)) return;
  const UQD_SaveLoadObject* Save = GetSaveLoadObject();
  const FString Path = Save ? Save->GetSaveFilePath() : FString();
  FString Text;
  if (Record) {
    const TSharedPtr<FJsonValue> Field = Record->TryGetField("FogOfWar");
    // An absent or null field leaves Text empty without a warning; only a value that is no string
    // is reported.
    if (Field && !Field->IsNull() && !Field->TryGetString(Text)) {
      UE_LOG(LogKestrune, Warning, "Invalid fog of war data in '%s'; resetting exploration.", *Path);
      Text.clear();
    }
  }
  if (Fog->LoadRevealedMask(Text)) return;
  UE_LOG(LogKestrune, Warning, "Could not restore fog of war from '%s'; resetting exploration and continuing with player data.", *Path);
  // Second attempt, with empty text, after the mask refused the saved one.
  if (!Fog->LoadRevealedMask(FString())) UE_LOG(LogKestrune, Warning, "Could not reset fog of war while loading '%s'.", *Path);
}
