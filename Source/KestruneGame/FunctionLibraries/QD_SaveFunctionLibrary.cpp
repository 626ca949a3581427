/*
 * Reaches the local player's save object and reads or sets its initialised flag. Both flag
 * functions go through GetLocalPlayerData, which walks from controller to player state to save
 * component to save object; a missing link at any step gives null.
 */
#include "KestruneGame/FunctionLibraries/QD_SaveFunctionLibrary.h"

#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Object/Reflection.h"
#include "QD_PlayerSaveComponent.h"
#include "KestruneGame/Save/QD_GameLocalPlayerSaveLoadObject.h"

QD_IMPLEMENT_CLASS(UQD_SaveFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  const EFunctionFlags Callable = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable;
  QD_FUNCTION(R, GetLocalPlayerData, Callable | FUNC_BlueprintPure, {"PlayerController"});
  QD_FUNCTION(R, IsLocalPlayerInitialized, Callable | FUNC_BlueprintPure, {"PlayerController"});
  QD_FUNCTION(R, MarkLocalPlayerInitialized, Callable, {"PlayerController"});
}

UQD_GameLocalPlayerSaveLoadObject* UQD_SaveFunctionLibrary::GetLocalPlayerData(const APlayerController* PlayerController) {
  const APlayerState* State = IsValid(PlayerController) ? PlayerController->GetPlayerState() : nullptr;
  const auto* Component = IsValid(State) ? State->FindComponentByClass<UQD_PlayerSaveComponent>() : nullptr;
  // The cast also gives null when the component holds a save object of another class.
  return Component ? Cast<UQD_GameLocalPlayerSaveLoadObject>(Component->GetLocalPlayerData()) : nullptr;
}

bool UQD_SaveFunctionLibrary::IsLocalPlayerInitialized(const APlayerController* PlayerController) {
  const UQD_GameLocalPlayerSaveLoadObject* Data = GetLocalPlayerData(PlayerController);
  return Data && Data->LocalPlayerInitialized;
}

UQD_GameLocalPlayerSaveLoadObject* UQD_SaveFunctionLibrary::MarkLocalPlayerInitialized(
    const APlayerController* PlayerController) {
  UQD_GameLocalPlayerSaveLoadObject* Data = GetLocalPlayerData(PlayerController);
  // Sets the flag on the object in memory and requests no save here; the returned object lets the
  // caller go on working with it.
  if (Data) Data->LocalPlayerInitialized = true;
  return Data;
}
