// The module maps its shader folder so that the pass's shader source resolves.

#include "Object/ModuleManager.h"
#include "Render/ShaderCore.h"

namespace {
class FMeshBlendModule : public IModuleInterface {
 public:
  void StartupModule() override {
    ShaderDirectories::AddShaderSourceDirectoryMapping(FString::Printf("/Plugin/%s", "MeshBlend"),
                                                       "Plugins/MeshBlend/Shaders");
  }
  void ShutdownModule() override { ShaderDirectories::ResetAllShaderSourceDirectoryMappings(); }
};
}  // namespace

IMPLEMENT_MODULE(FMeshBlendModule, MeshBlend)
