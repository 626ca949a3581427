// Show-debug pages of the game: "ShowDebug ProceduralWorld" and "ShowDebug UObjectCount". Bound
// when the game module's library loads (the HUD's event lives in the framework, loaded first).

#include "Framework/Canvas.h"
#include "Framework/HUD.h"
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"
#include "Object/ObjectArray.h"
#include "QD_WorldSeedBlueprintFunctionLibrary.h"

namespace {
// Each handler is called for the same HUD event and filters by its own display name, so it draws
// nothing unless its page is on.
void ShowProceduralWorld(AHUD* HUD, UCanvas* Canvas, const FDebugDisplayInfo& Info) {
  if (!Canvas || !Info.IsDisplayOn(FName("ProceduralWorld"))) return;
  FDisplayDebugManager& Display = Canvas->DisplayDebugManager;
  // Without a HUD, or without the subsystem, the page still draws and reports false; the seed
  // below does not depend on either.
  const UQD_WorldCreationSubsystem* Creation = HUD ? UQD_WorldCreationSubsystem::Get(HUD) : nullptr;
  const bool bFinished = Creation && Creation->GetHasFinishedWorldCreation();
  Display.DrawString(FString("---- Procedural World Debug Info ----"));
  Display.DrawString(FString::Printf("Has Finished World Creation: %s", bFinished ? "true" : "false"));
  Display.DrawString(FString::Printf("Seed: %d", UQD_WorldSeedBlueprintFunctionLibrary::GetWorldSeed()));
}

void ShowObjectCount(AHUD* /*HUD*/, UCanvas* Canvas, const FDebugDisplayInfo& Info) {
  if (!Canvas || !Info.IsDisplayOn(FName("UObjectCount"))) return;
  Canvas->DisplayDebugManager.DrawString(
      FString::Printf("Current UObject count (claimed): %d", FUObjectArray::Get().GetObjectCount()));
}

// The constructor of this file-level object does the binding during static initialisation. Nothing
// refers to the object by name, yet without it neither page would ever be drawn.
const struct FRegisterShowDebugHandlers {
  FRegisterShowDebugHandlers() {
    AHUD::OnShowDebugInfo.AddStatic(&ShowProceduralWorld);
    AHUD::OnShowDebugInfo.AddStatic(&ShowObjectCount);
  }
} GRegisterShowDebugHandlers;
}  // namespace
