#include "KestruneGame/Crafting/QD_ReplicatedRecipeListMixin.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_ReplicatedRecipeListMixin, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  const EFunctionFlags Pure = Callable | FUNC_BlueprintPure;
  R.Function("Add", &UQD_ReplicatedRecipeListMixin::Add, Callable, {"List", "Recipe"});
  R.Function("Contains", &UQD_ReplicatedRecipeListMixin::Contains, Pure, {"List", "Recipe"});
  R.Function("GetRecipes", &UQD_ReplicatedRecipeListMixin::GetRecipes, Pure, {"List"});
  R.Function("GetRevision", &UQD_ReplicatedRecipeListMixin::GetRevision, Pure, {"List"});
  R.Function("IsReady", &UQD_ReplicatedRecipeListMixin::IsReady, Pure, {"List"});
  R.Function("OnLoaded", &UQD_ReplicatedRecipeListMixin::OnLoaded, Callable, {"List"});
  R.Function("Publish", &UQD_ReplicatedRecipeListMixin::Publish, Callable, {"List"});
}
