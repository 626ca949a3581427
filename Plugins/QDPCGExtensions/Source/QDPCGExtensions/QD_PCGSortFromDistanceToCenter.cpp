/*
 * Registers the node's settings and sorts with them through an EditPoints callback. Each input is
 * sorted by itself, so points do not move between records.
 */
#include "QD_PCGSortFromDistanceToCenter.h"

#include "Core/IntroSort.h"
#include "Object/Reflection.h"
#include "QD_PCGPointEditNodes.h"

QD_IMPLEMENT_CLASS(UQD_PCGSortFromDistanceToCenter, QDPCGExtensions) { QD_PROPERTY(R, Center, CPF_Edit); }

namespace {
class FQD_PCGSortFromDistanceToCenterElement : public IPCGElement {
 protected:
  bool ExecuteInternal(FPCGContext* Context) const override {
    const auto* Settings = Context->GetInputSettings<UQD_PCGSortFromDistanceToCenter>();
    if (!Settings) return true;
    const FVector Center = Settings->Center;
    QD_PCGPointEditNodes::EditPoints(Context, [Center](TArray<FPCGPoint>& Points) {
      QD::IntroSort(Points, [&Center](const FPCGPoint& A, const FPCGPoint& B) {
        // Squared distances order points as true distances do, without a square root: from the
        // origin (-10, 2, 5) gives 129, (20, 3, 9) gives 490 and (30, 1, 7) gives 950. The
        // comparison must stay strict for the sort.
        return FVector::DistSquared(A.Transform.GetLocation(), Center) < FVector::DistSquared(B.Transform.GetLocation(), Center);
      });
    });
    return true;
  }
};
}  // namespace

TArray<FPCGPinProperties> UQD_PCGSortFromDistanceToCenter::InputPinProperties() const { return QD_PCGPointEditNodes::Pins(); }
TArray<FPCGPinProperties> UQD_PCGSortFromDistanceToCenter::OutputPinProperties() const { return QD_PCGPointEditNodes::Pins(); }
FPCGElementPtr UQD_PCGSortFromDistanceToCenter::CreateElement() const { return std::make_shared<FQD_PCGSortFromDistanceToCenterElement>(); }
