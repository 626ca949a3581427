/*
 * Updates the heat volume in up to three recorded passes: a target pass, a copy of the previous
 * heat and an output pass. BuildHeatField compares the update's inputs with those kept in the
 * history state to decide whether the target must be redone, then picks how the output pass treats
 * the earlier heat. CPU loops write the texels while the recorder gets a matching description of
 * each compute pass. The history state carries results from one call to the next, so updates must
 * run in order.
 */
#include "QD_HeatFieldBuild.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Object/ModuleManager.h"
#include "Render/ShaderCore.h"
#include "Render/TextureRenderTargetVolume.h"

namespace {
const FName ShaderName("FQDHeatFieldCS");

// Registers the shader type while the program's static objects are built. ShaderName has to stay
// above it, since statics of one source file are initialised in the order they are written.
struct FShaderTypeRegistrant {
  FShaderTypeRegistrant() {
    FGlobalShaderType Type;
    Type.Name = ShaderName;
    Type.SourceFile = "/Plugin/QDHeatField/HeatField.usf";
    Type.EntryPoint = "MainCS";
    Type.Frequency = EShaderFrequency::Compute;
    Type.NumPermutations = QDHeatField::NumPermutations;
    Type.ShouldCompilePermutation = [](int32 Id, const FShaderPlatformInfo& Platform) {
      return Platform.MaxFeatureLevel >= ERHIFeatureLevel::SM5 && QDHeatField::IsValidPermutation(Id);
    };
    GlobalShaderTypes::Register(std::move(Type));
  }
} GShaderTypeRegistrant;

class FQDHeatFieldModule : public IModuleInterface {
 public:
  void StartupModule() override {
    ShaderDirectories::AddShaderSourceDirectoryMapping("/Plugin/QDHeatField", "Plugins/QDHeatField/Shaders");
  }
};

template <typename T>
bool SameBytes(const TArray<T>& A, const TArray<T>& B) {
  return A.size() == B.size() && (A.empty() || std::memcmp(A.data(), B.data(), A.size() * sizeof(T)) == 0);
}

// Rounds up so the last texels are covered when the resolution is not a multiple of 4: 30 gives 33
// / 4 = 8 groups, and so does 32.
int32 Groups(int32 Resolution) { return (Resolution + 3) / 4; }

// Falloff of one source at normalised distance T: the samples, flat inside the inner radius.
float Falloff(const float* Samples, float T, float Inner) {
  if (T >= 1.0f) return 0.0f;
  // An inner fraction of 1 would make the divisor zero, so it is handled apart.
  float U = Inner >= 1.0f ? 0.0f : std::max(0.0f, (T - Inner) / (1.0f - Inner));
  const float Scaled = U * (QDHeatField::SamplesPerSource - 1);
  const int32 I = std::clamp(static_cast<int32>(Scaled), 0, QDHeatField::SamplesPerSource - 1);
  const int32 J = std::min(I + 1, QDHeatField::SamplesPerSource - 1);
  return Samples[I] + (Samples[J] - Samples[I]) * (Scaled - static_cast<float>(I));
}

// Target heat: the hottest source reaching each texel centre, at most 1.
void RunTargetKernel(FRHITexture& Target, int32 Resolution, float WorldSize, int32 SourceCount,
                     const TArray<FQD_Float4>& Sources, const TArray<float>& Falloffs) {
  const float Cell = WorldSize / static_cast<float>(Resolution);
  // A source takes two entries and 32 samples, and the smallest of the three counts wins. The
  // placeholders that BuildHeatField adds for empty lists give 1 / 2 = 0 and 1 / 32 = 0 sources,
  // so they never heat a texel.
  const int32 Count = std::min({SourceCount, Num(Sources) / 2, Num(Falloffs) / QDHeatField::SamplesPerSource});
  for (int32 Z = 0; Z < Resolution; ++Z) {
    for (int32 Y = 0; Y < Resolution; ++Y) {
      for (int32 X = 0; X < Resolution; ++X) {
        const float PX = (X + 0.5f) * Cell, PY = (Y + 0.5f) * Cell, PZ = (Z + 0.5f) * Cell;
        float Heat = 0.0f;
        for (int32 S = 0; S < Count; ++S) {
          const FQD_Float4& Source = Sources[static_cast<size_t>(2 * S)];
          const float Radius = Source.W;
          // Written as a negation so that a NaN radius is skipped along with zero and negative
          // ones.
          if (!(Radius > 0.0f)) continue;
          const float DX = PX - Source.X, DY = PY - Source.Y, DZ = PZ - Source.Z;
          const float T = std::sqrt(DX * DX + DY * DY + DZ * DZ) / Radius;
          Heat = std::max(Heat, Falloff(&Falloffs[static_cast<size_t>(S * QDHeatField::SamplesPerSource)], T,
                                        Sources[static_cast<size_t>(2 * S + 1)].X));
        }
        Target.At(X, Y, Z) = std::clamp(Heat, 0.0f, 1.0f);
      }
    }
  }
}

// Output heat: the previous heat (none, in place, or shifted) moved towards the target by the
// build-up step when warming and the cool-down step when cooling.
void RunOutputKernel(FRHITexture& Output, const FRHITexture& Target, const FRHITexture* Previous, int32 Mode,
                     int32 Resolution, const FIntVector& Offset, float Buildup, float Cooldown) {
  for (int32 Z = 0; Z < Resolution; ++Z) {
    for (int32 Y = 0; Y < Resolution; ++Y) {
      for (int32 X = 0; X < Resolution; ++X) {
        float Before = 0.0f;
        if (Mode == 1) {
          Before = Output.At(X, Y, Z);
        } else if (Mode == 2 && Previous) {
          // After the field has moved by +1 cell, the heat for texel X lies at X + 1 of the old
          // volume. Texels that come from outside it start without heat.
          const int32 SX = X + Offset.X, SY = Y + Offset.Y, SZ = Z + Offset.Z;
          const bool bInside = SX >= 0 && SY >= 0 && SZ >= 0 && SX < Resolution && SY < Resolution && SZ < Resolution;
          Before = bInside ? Previous->At(SX, SY, SZ) : 0.0f;
        }
        const float Goal = Target.At(X, Y, Z);
        const float Step = Goal > Before ? Buildup : Cooldown;
        Output.At(X, Y, Z) = Before + (Goal - Before) * Step;
      }
    }
  }
}
}  // namespace

IMPLEMENT_MODULE(FQDHeatFieldModule, QDHeatField)

namespace QDHeatField {
// Accepts five of the twelve ids: 0, 4 and 8 for the output pass with its three history modes, and
// 1 and 3 for the target pass with its two multi values. Multi means nothing to the output pass,
// nor history to the target pass.
bool IsValidPermutation(int32 Id) {
  if (Id < 0 || Id >= NumPermutations) return false;
  const int32 Pass = Id % 2, Multi = (Id / 2) % 2, History = Id / 4;
  return Pass == 1 ? History == 0 : Multi == 0;
}

void BuildHeatField(FQD_HeatFieldUpdate& Update) {
  FQD_HeatFieldHistoryState* State = Update.HistoryState.get();
  const FTextureRHIRef Texture = Update.Resource ? Update.Resource->GetTextureRHI() : nullptr;
  if (!Texture || !State) return;
  const int32 Resolution = std::clamp(Update.Resolution, 1, std::min({Texture->Size.X, Texture->Size.Y, Texture->Size.Z}));
  if (Update.SourceCount == 0 && Texture == State->LastTarget && State->Residual == 0.0f) return;

  // The source count needs no test of its own, because the renderer packs two entries per source
  // and a change of count changes the array's size.
  const bool bNeedsTarget = !State->CachedTarget || Texture != State->LastTarget ||
                            Update.FieldCenter[0] != State->CachedCenter[0] || Update.FieldCenter[1] != State->CachedCenter[1] ||
                            Update.FieldCenter[2] != State->CachedCenter[2] || Update.WorldSize != State->CachedWorldSize ||
                            !SameBytes(Update.SourceData, State->CachedSourceData) ||
                            !SameBytes(Update.FalloffSamples, State->CachedFalloffSamples);
  const FIntVector GroupCount(Groups(Resolution), Groups(Resolution), Groups(Resolution));
  if (bNeedsTarget) {
    // The arrays are moved into the cache, so the code below reads the cached copies, and the same
    // update cannot be built twice.
    State->CachedSourceData = std::move(Update.SourceData);
    State->CachedFalloffSamples = std::move(Update.FalloffSamples);
    std::copy(std::begin(Update.FieldCenter), std::end(Update.FieldCenter), std::begin(State->CachedCenter));
    State->CachedWorldSize = Update.WorldSize;
    FTextureRHIRef Target = FRHITexture::Create("QDHeatFieldTarget", FIntVector(Resolution));
    TArray<FQD_Float4> Sources = State->CachedSourceData;
    if (Sources.empty()) Sources.push_back({0.0f, 0.0f, 0.0f, 1.0f});
    TArray<float> Falloffs = State->CachedFalloffSamples;
    if (Falloffs.empty()) Falloffs.push_back(0.0f);

    FRecordedPass Pass;
    Pass.Kind = ERecordedPassKind::Compute;
    Pass.EventName = "QDHeatFieldTarget";
    Pass.Shader = ShaderName;
    Pass.PermutationId = PermutationId(1, Update.SourceCount >= 2 ? 1 : 0, 0);
    Pass.GroupCount = GroupCount;
    Pass.Values[FName("Resolution")] = {static_cast<double>(Resolution)};
    Pass.Values[FName("SourceCount")] = {static_cast<double>(Update.SourceCount)};
    Pass.Values[FName("WorldSize")] = {Update.WorldSize};
    auto& SourceValues = Pass.Values[FName("SourceData")];
    for (const FQD_Float4& V : Sources) SourceValues.insert(SourceValues.end(), {V.X, V.Y, V.Z, V.W});
    Pass.Values[FName("FalloffSamples")] = TArray<double>(Falloffs.begin(), Falloffs.end());
    Pass.Resources[FName("SourceData")] = "QDHeatSources";
    Pass.Resources[FName("FalloffSamples")] = "QDHeatFalloff";
    Pass.Resources[FName("HeatOutput")] = "QDHeatFieldTarget";
    RunTargetKernel(*Target, Resolution, Update.WorldSize, Update.SourceCount, Sources, Falloffs);
    RenderPassRecorder::Record(std::move(Pass));
    State->CachedTarget = Target;
  }

  // A shift of a full resolution on one axis leaves no texel in common with the old volume, so the
  // history is dropped. LastTarget still names the previous call's texture here, since it is set
  // after the output pass.
  const bool bKeepsHistory = Update.bHasHistory && Texture == State->LastTarget &&
                             std::abs(Update.HistoryOffset.X) < Resolution && std::abs(Update.HistoryOffset.Y) < Resolution &&
                             std::abs(Update.HistoryOffset.Z) < Resolution;
  const bool bZeroOffset = Update.HistoryOffset.X == 0 && Update.HistoryOffset.Y == 0 && Update.HistoryOffset.Z == 0;
  const int32 Mode = !bKeepsHistory ? 0 : (bZeroOffset ? 1 : 2);
  FTextureRHIRef Previous;
  if (Mode == 2) {
    Previous = FRHITexture::Create("QDHeatFieldHistory", Texture->Size);
    // The shifted read needs a copy: the output kernel writes the volume texel by texel, and with
    // an offset of -1 it would read a neighbour it had just changed.
    Previous->Texels = Texture->Texels;
    FRecordedPass Copy;
    Copy.Kind = ERecordedPassKind::Copy;
    Copy.EventName = "QDHeatFieldHistoryCopy";
    Copy.Resources[FName("Source")] = "QDHeatField";
    Copy.Resources[FName("Destination")] = "QDHeatFieldHistory";
    RenderPassRecorder::Record(std::move(Copy));
  }
  FRecordedPass Pass;
  Pass.Kind = ERecordedPassKind::Compute;
  Pass.EventName = "QDHeatFieldOutput";
  Pass.Shader = ShaderName;
  Pass.PermutationId = PermutationId(0, 0, Mode);
  Pass.GroupCount = GroupCount;
  Pass.Values[FName("Resolution")] = {static_cast<double>(Resolution)};
  Pass.Values[FName("BuildupStep")] = {Update.BuildupStep};
  Pass.Values[FName("CooldownStep")] = {Update.CooldownStep};
  Pass.Values[FName("HistoryOffset")] = {static_cast<double>(Update.HistoryOffset.X), static_cast<double>(Update.HistoryOffset.Y),
                                         static_cast<double>(Update.HistoryOffset.Z)};
  if (Mode == 2) Pass.Resources[FName("PreviousHeat")] = "QDHeatFieldHistory";
  Pass.Resources[FName("TargetHeat")] = "QDHeatFieldTarget";
  Pass.Resources[FName("HeatOutput")] = "QDHeatField";
  // The cached target is present at this point: either an earlier call left it or the block above
  // has just made it.
  RunOutputKernel(*Texture, *State->CachedTarget, Previous.get(), Mode, Resolution, Update.HistoryOffset, Update.BuildupStep,
                  Update.CooldownStep);
  RenderPassRecorder::Record(std::move(Pass));
  State->LastTarget = Texture;

  if (Update.SourceCount > 0) {
    State->Residual = 1.0f;
  } else if (Mode != 0) {
    float R = std::max(State->Residual - Update.CooldownStep, 0.0f);
    if (R > 0.0f) R = std::nextafter(R, 1.0f);
    State->Residual = R;
  } else {
    State->Residual = 0.0f;
  }
}
}  // namespace QDHeatField
