#pragma once
// The user widget's calls into its UI components (UIComponent.h), kept out of its header.

class FReferenceCollector;
class UUserWidget;

namespace QD::UI::Private {
void ReportUIComponents(const UUserWidget& Widget, FReferenceCollector& Collector);
void RunUIComponentPreConstruct(const UUserWidget& Widget);
void RunUIComponentConstruct(const UUserWidget& Widget);
void RunUIComponentDestruct(const UUserWidget& Widget);
}  // namespace QD::UI::Private
