/*
 * Puts a coloured rectangle behind a display object. create checks the properties, stores them
 * with their defaults and inserts the background group before the widget, which sets the drawing
 * order. decorate then builds the rectangle from the stored fields.
 */
#include "vexmap/widget/cWidgetDecorator.h"

#include "kiln/display/shapes.h"
#include "vexmap/lib/cClass.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/utility.h"

namespace vexmap {
std::shared_ptr<cWidgetDecorator> cWidgetDecorator::create(const std::optional<Props>& props) {
  // This check comes first because the ones after it read through props.
  if (!props) cDebug::throw_("decorator must have some properties");
  if (!props->widget) cDebug::throw_("decorator: no widget");
  if (!props->backColour) cDebug::throw_("decorator: no backColour");
  double borderWidth = props->borderWidth.value_or(0);
  if (borderWidth > 0 && !props->borderColour) cDebug::throw_("decorator: no borderColour");

  auto decorator = cClass::createGroupInstance<cWidgetDecorator>();
  decorator->widget = props->widget;
  decorator->backColour = *props->backColour;
  decorator->padding = props->padding.value_or(0);
  decorator->cornerRadius = props->cornerRadius.value_or(0);
  decorator->borderWidth = borderWidth;
  decorator->borderColour = props->borderColour;
  decorator->bgAlpha = props->alpha.value_or(1);
  // A widget 100 wide with padding 10 gets a background 120 wide; a width given by the caller is
  // used as it is, without padding added. The widget is measured only here, not in decorate.
  decorator->bgWidth = props->width.value_or(props->widget->width() + 2 * decorator->padding);
  decorator->bgHeight = props->height.value_or(props->widget->height() + 2 * decorator->padding);
  decorator->borderInset = props->borderInset.value_or(0);

  decorator->decorGrp = std::make_shared<kiln::Group>();
  // The opacity sits on the group, which decorate keeps, so each new rectangle takes it on.
  decorator->decorGrp->setAlpha(decorator->bgAlpha);
  decorator->insert(decorator->decorGrp);
  decorator->insert(decorator->widget);
  decorator->decorate();
  return decorator;
}

void cWidgetDecorator::decorate() {
  utility::removeChildren(decorGrp);
  auto background =
      std::make_shared<kiln::Rect>(bgWidth, bgHeight, cornerRadius > 0 ? cornerRadius : 0);
  background->setReferencePoint(kiln::ReferencePoint::TopLeft);
  background->setPosition(-padding, -padding);
  background->setFill(backColour.toColour());
  // The colour is tested again because these fields are public and may have changed since create.
  if (borderWidth > 0 && borderColour) background->setStroke(borderColour->toColour(), borderWidth);
  decorGrp->insert(background);
}

}  // namespace vexmap
