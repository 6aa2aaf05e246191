#include "app/PanelFields.h"

#include <string>

#include "model/DynamicNetwork.h"
#include "ui_MainWindow.h"
#include "view/DynamicNetworkOpenGLView.h"

namespace {

// The data set field shows the path in force, and nothing while there is
// none.
std::string dataSetText(const DynamicNetwork& model) { return model.path().value_or(std::string()); }

}  // namespace

std::vector<PanelField> panelFields(Ui::MainWindow& ui) {
  using namespace panel;
  using C = DynamicNetworkController;
  using M = DynamicNetwork;
  using V = DynamicNetworkOpenGLView;
  return {
      // Data
      setting<PathText, &dataSetText>(ui.dataSet, &C::setDataSet),
      shown<IntText, &M::nodeCount>(ui.nodeCount),
      shown<IntText, &M::edgeCount>(ui.edgeCount),
      shown<IntText, &M::timespan>(ui.timespan),
      // Animation
      control<CheckBox>(ui.animationEnabled, &C::setAnimationEnabled),
      setting<FloatText, &V::animationRate>(ui.animationRate, &C::setAnimationRate),
      setting<IntText, &V::modelFrameSkip>(ui.modelFrameSkip, &C::setModelFrameSkip),
      // Layout
      setting<FloatText, &M::repelForce>(ui.repelForce, &C::setRepelForce),
      setting<IntText, &M::repelFrameSkip>(ui.repelFrameSkip, &C::setRepelFrameSkip),
      setting<FloatText, &M::springConstant>(ui.springConstant, &C::setSpringConstant),
      setting<RectText, &M::initRegion>(ui.initRegion, &C::setInitRegion),
      control<Button>(ui.resetPositions, &C::resetPositions),
      // Drawing
      setting<RectText, &V::drawingBounds>(ui.drawingBounds, &C::setDrawingBounds),
      setting<IntText, &V::pointSize>(ui.pointSize, &C::setPointSize),
      setting<Colour, &V::pointColor>(ui.pointColor, &C::setPointColor),
      setting<Colour, &V::lineColor>(ui.lineColor, &C::setLineColor),
  };
}
