#include "KestruneGame/AISystem/KestruneAIFunctionLibrary.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UKestruneAIFunctionLibrary, KestruneGame) {
  R.Function("IsConsideredOpenArea", &UKestruneAIFunctionLibrary::IsConsideredOpenArea);
}
