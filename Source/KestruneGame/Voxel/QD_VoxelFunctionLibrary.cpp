#include "KestruneGame/Voxel/QD_VoxelFunctionLibrary.h"

#include "Object/Reflection.h"
#include "QD_WorldSeedBlueprintFunctionLibrary.h"
#include "Voxel/VoxelGraphFunctions.h"

QD_IMPLEMENT_CLASS(UQD_VoxelFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  const EFunctionFlags Pure = FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure;
  R.Function("GetSeed", &UQD_VoxelFunctionLibrary::GetSeed, Pure);
  R.Function("GetWaterLevel", &UQD_VoxelFunctionLibrary::GetWaterLevel, Pure, {"Settings"});
}

int32 UQD_VoxelFunctionLibrary::GetSeed() { return UQD_WorldSeedBlueprintFunctionLibrary::GetWorldSeed(); }

float UQD_VoxelFunctionLibrary::GetWaterLevel(const UObject* Settings) {
  if (!IsValid(Settings)) return 0.f;
  const auto* Numeric = CastField<FNumericProperty>(Settings->GetClass()->FindPropertyByName(FName("WaterLevel")));
  if (!Numeric) return 0.f;
  const void* Value = Numeric->ContainerPtrToValuePtr<void>(Settings);
  return Numeric->IsFloatingPoint() ? static_cast<float>(Numeric->GetFloatingPointPropertyValue(Value))
                                    : static_cast<float>(Numeric->GetSignedIntPropertyValue(Value));
}

namespace {
// The voxel plug-in's start-up: graphs find the game's implementations before any of them runs.
struct FRegisterVoxelGraphFunctions {
  FRegisterVoxelGraphFunctions() {
    const FName Library("QD_VoxelFunctionLibrary");
    FVoxelGraphFunctions::Register(Library, FName("GetSeed"),
                                   [](const UObject*) { return static_cast<double>(UQD_VoxelFunctionLibrary::GetSeed()); });
    FVoxelGraphFunctions::Register(Library, FName("GetWaterLevel"), [](const UObject* Settings) {
      return static_cast<double>(UQD_VoxelFunctionLibrary::GetWaterLevel(Settings));
    });
  }
} GRegisterVoxelGraphFunctions;
}  // namespace
