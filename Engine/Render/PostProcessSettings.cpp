/*
 * Blends two sets of post-process settings field by field and exposes the fields to reflection and
 * by name. One macro list drives all three jobs, with each field's rule picking its blend at
 * compile time. The array fields and WeightedBlendables are outside that list and are handled by
 * hand, so a new field of that sort needs its own lines.
 */
#include "Render/PostProcessSettings.h"

#include "Object/Reflection.h"
#include "Render/RenderMath.h"

QD_IMPLEMENT_STRUCT(FWeightedBlendable, Engine) {
  QD_PROPERTY(R, Weight, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, Object, CPF_Edit | CPF_BlueprintVisible);
}

QD_IMPLEMENT_STRUCT(FWeightedBlendables, Engine) { QD_PROPERTY(R, Array, CPF_Edit | CPF_BlueprintVisible); }

QD_IMPLEMENT_STRUCT(FPostProcessSettings, Engine) {
#define QD_POST_PROCESS_PROPERTY(Type, Name, Default, Rule)           \
  QD_PROPERTY(R, bOverride_##Name, CPF_Edit | CPF_BlueprintVisible); \
  QD_PROPERTY(R, Name, CPF_Edit | CPF_BlueprintVisible);
  QD_POST_PROCESS_FIELDS(QD_POST_PROCESS_PROPERTY)
#undef QD_POST_PROCESS_PROPERTY
  QD_PROPERTY(R, bOverride_LensFlareTints, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, LensFlareTints, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, bOverride_DepthOfFieldMatteBoxFlags, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, DepthOfFieldMatteBoxFlags, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, WeightedBlendables, CPF_Edit | CPF_BlueprintVisible);
}

namespace {

// The names must match the Rule column of the field list, which is pasted after EBlendRule::.
enum class EBlendRule : uint8 { Lerp, Step, Focal, Scale, Object, StepTo, AlwaysTo, Never };

template <typename T>
T LerpValue(const T& A, const T& B, float W) {
  if constexpr (std::is_same_v<T, float> || std::is_same_v<T, FLinearColor> || std::is_same_v<T, FVector2D> ||
                std::is_same_v<T, FVector>) {
    return LerpLinear(A, B, W);
  } else {
    // Enumerations, integers, booleans and objects take To's value.
    return B;
  }
}

template <EBlendRule Rule, typename T>
void BlendField(T& Result, bool& bResultOverride, const T& From, bool bFromOverride, const T& To, bool bToOverride,
                float W) {
  if constexpr (Rule == EBlendRule::Never) {
    return;
  } else if constexpr (Rule == EBlendRule::AlwaysTo) {
    Result = To;
  } else if constexpr (Rule == EBlendRule::Focal) {
    if (!bToOverride) return;
    // Zero counts as unset here. From 100 towards 300 at W 0.25 gives 150, but from 0 the result
    // is 300 at once. The blend starts from Result, not From.
    Result = Result != 0.0f && To != 0.0f ? Result + (To - Result) * W : To;
  } else if constexpr (Rule == EBlendRule::Scale) {
    if (bToOverride && To != 0.0f) Result = To;
  } else if constexpr (Rule == EBlendRule::Object) {
    // A null object in To never replaces the current one.
    if (bToOverride && To) Result = To;
  } else if constexpr (Rule == EBlendRule::StepTo) {
    if (bToOverride) Result = To;
  } else {
    // With no override on either side, Result keeps its value and just loses its flag.
    if (!bFromOverride && !bToOverride) {
      bResultOverride = false;
      return;
    }
    bResultOverride = true;
    if constexpr (Rule == EBlendRule::Lerp) {
      // One override is enough to blend both values, so the side without one contributes whatever
      // its field holds.
      Result = LerpValue(From, To, W);
    } else {
      // Step ignores W and takes To's value, even when only From overrides the field.
      Result = To;
    }
  }
}

}  // namespace

void LerpPostProcessSettings(FPostProcessSettings& Result, const FPostProcessSettings& From,
                             const FPostProcessSettings& To, float W) {
#define QD_POST_PROCESS_BLEND(Type, Name, Default, Rule)                                                   \
  BlendField<EBlendRule::Rule>(Result.Name, Result.bOverride_##Name, From.Name, From.bOverride_##Name, To.Name, \
                               To.bOverride_##Name, W);
  QD_POST_PROCESS_FIELDS(QD_POST_PROCESS_BLEND)
#undef QD_POST_PROCESS_BLEND
  if (To.bOverride_LensFlareTints) {
    for (int32 I = 0; I < NumLensFlareTints; ++I) {
      // Blends from what Result already holds, so fill Result with the starting tints before the
      // call.
      Result.LensFlareTints[I] = LerpValue(Result.LensFlareTints[I], To.LensFlareTints[I], W);
    }
  }
  if (To.bOverride_DepthOfFieldMatteBoxFlags) {
    for (int32 I = 0; I < NumMatteBoxFlags; ++I) {
      Result.DepthOfFieldMatteBoxFlags[I] = LerpValue(Result.DepthOfFieldMatteBoxFlags[I], To.DepthOfFieldMatteBoxFlags[I], W);
    }
  }
}

const TArray<FName>& GetPostProcessFieldNames() {
  // Built once on the first call, so the returned reference stays valid. Names follow the macro
  // list, then the three added by hand.
  static const TArray<FName> Names = [] {
    TArray<FName> Out;
#define QD_POST_PROCESS_NAME(Type, Name, Default, Rule) Out.push_back(FName(#Name));
    QD_POST_PROCESS_FIELDS(QD_POST_PROCESS_NAME)
#undef QD_POST_PROCESS_NAME
    Out.push_back(FName("LensFlareTints"));
    Out.push_back(FName("DepthOfFieldMatteBoxFlags"));
    Out.push_back(FName("WeightedBlendables"));
    return Out;
  }();
  return Names;
}
