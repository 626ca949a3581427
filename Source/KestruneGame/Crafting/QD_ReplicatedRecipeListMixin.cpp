#include "KestruneGame/Crafting/QD_ReplicatedRecipeListMixin.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_ReplicatedRecipeListMixin, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  const EFunctionFlags Pure = Callable | FUNC_BlueprintPure;
  QD_FUNCTION(R, Add, Callable, {"List", "Recipe"});
  QD_FUNCTION(R, Contains, Pure, {"List", "Recipe"});
  QD_FUNCTION(R, GetRecipes, Pure, {"List"});
  QD_FUNCTION(R, GetRevision, Pure, {"List"});
  QD_FUNCTION(R, IsReady, Pure, {"List"});
  QD_FUNCTION(R, OnLoaded, Callable, {"List"});
  QD_FUNCTION(R, Publish, Callable, {"List"});
}
