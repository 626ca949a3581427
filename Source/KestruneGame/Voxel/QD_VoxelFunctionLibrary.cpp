/*
 * Gives scripts and voxel graphs the world seed and the water level. Scripts call the reflected
 * functions, while graphs reach lambdas registered under the library's name by a static object.
 * The script version reads the water level from the global settings, the graph version from the
 * object it is handed.
 */
#include "KestruneGame/Voxel/QD_VoxelFunctionLibrary.h"

#include "KestruneGame/Voxel/QD_VoxelWorldSettings.h"
#include "Object/Reflection.h"
#include "QD_WorldSeedBlueprintFunctionLibrary.h"
#include "Voxel/VoxelGraphFunctions.h"

QD_IMPLEMENT_CLASS(UQD_VoxelFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  const EFunctionFlags Pure = FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure;
  QD_FUNCTION(R, GetSeed, Pure);
  QD_FUNCTION(R, GetWaterLevel, Pure);
}

FVoxelSeed UQD_VoxelFunctionLibrary::GetSeed() { return FVoxelSeed(UQD_WorldSeedBlueprintFunctionLibrary::GetWorldSeed()); }

float UQD_VoxelFunctionLibrary::GetWaterLevel() {
  const UQD_VoxelWorldSettings* Settings = UQD_VoxelWorldSettings::Get();
  return Settings ? Settings->WaterLevel : 0.f;
}

float UQD_VoxelFunctionLibrary::GetWaterLevelOf(const UObject* Settings) {
  if (!IsValid(Settings)) return 0.f;
  // Looked up by name, so any class with a numeric WaterLevel will do; an invalid object, a
  // missing property or a non-numeric one gives 0.
  const auto* Numeric = CastField<FNumericProperty>(Settings->GetClass()->FindPropertyByName(FName("WaterLevel")));
  if (!Numeric) return 0.f;
  const void* Value = Numeric->ContainerPtrToValuePtr<void>(Settings);
  // An integer property is converted: 64 comes back as 64.0.
  return Numeric->IsFloatingPoint() ? static_cast<float>(Numeric->GetFloatingPointPropertyValue(Value))
                                    : static_cast<float>(Numeric->GetSignedIntPropertyValue(Value));
}

namespace {
// The voxel plug-in's start-up: graphs find the game's implementations before any of them runs.
struct FRegisterVoxelGraphFunctions {
  // Runs during static initialisation, when GRegisterVoxelGraphFunctions is constructed.
  FRegisterVoxelGraphFunctions() {
    const FName Library("QD_VoxelFunctionLibrary");
    FVoxelGraphFunctions::Register(Library, FName("GetSeed"),
                                   [](const UObject*) { return static_cast<double>(UQD_VoxelFunctionLibrary::GetSeed().Seed); });
    FVoxelGraphFunctions::Register(Library, FName("GetWaterLevel"), [](const UObject* Settings) {
      return static_cast<double>(UQD_VoxelFunctionLibrary::GetWaterLevelOf(Settings));
    });
  }
} GRegisterVoxelGraphFunctions;
}  // namespace
