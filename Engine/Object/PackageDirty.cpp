#include "Object/PackageDirty.h"

#include "Object/Class.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

namespace {
TSet<TWeakObjectPtr<UPackage>>& DirtyPackages() {
  static TSet<TWeakObjectPtr<UPackage>> Set;
  return Set;
}
}  // namespace

namespace PackageDirty {
bool MarkPackageDirty(const UObject* Object) {
  UPackage* Package = Object ? Object->GetPackage() : nullptr;
  if (!Package) return false;
  auto& Set = DirtyPackages();
  // Drop the marks of packages that are gone so the set stays as small as what is open.
  for (auto It = Set.begin(); It != Set.end();) It = It->IsValid() ? std::next(It) : Set.erase(It);
  Set.insert(TWeakObjectPtr<UPackage>(Package));
  return true;
}
bool IsPackageDirty(const UPackage* Package) {
  return Package && DirtyPackages().contains(TWeakObjectPtr<UPackage>(const_cast<UPackage*>(Package)));
}
void ClearDirtyFlag(const UPackage* Package) {
  if (Package) DirtyPackages().erase(TWeakObjectPtr<UPackage>(const_cast<UPackage*>(Package)));
}
}  // namespace PackageDirty
