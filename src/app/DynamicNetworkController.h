#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "app/PanelField.h"
#include "app/SettingsTable.h"
#include "model/LoadOutcome.h"

class BackgroundLoad;
class DynamicNetwork;
class DynamicNetworkOpenGLView;

// What one load that reached the model came to: the outcome the model
// worked out when it installed it, and how long it took.
struct LoadReport {
  LoadOutcome outcome;
  double seconds = 0.0;  // from the path entered to the data set installed
};

// The control panel's controller. It creates the one model, hands it to the
// view, shows every setting in the panel, and turns each edit in the panel
// into a call on the view or the model. Every action reads its value from
// the control that sent it, never from the panel's widget of the same name.
//
// The panel is a table of fields (app/PanelFields.h): each row names its
// widget (the controller's outlet) and either the action the widget sends
// or its row of the settings table (app/SettingsTable.h), which reads the
// widget and shows the value. The settings live in the view and the model;
// the controller keeps none.
class DynamicNetworkController : public QObject {
  Q_OBJECT

 public:
  DynamicNetworkController(DynamicNetworkOpenGLView* view, std::vector<PanelField> fields,
                           QObject* parent = nullptr);
  ~DynamicNetworkController() override;

  // Connects each field's widget to its action, the widget as the sender.
  void connectFields();
  // Called once, after the window is set up: creates the model, gives it to
  // the view and fills the panel.
  void awakeFromNib();
  // Copies the current values of the view and the model into the panel.
  void setAllFields();
  // Shows the value in force of the setting of that name in its panel
  // control (after something other than the control changed it).
  void showSetting(const char* name);

  // A data set is read and parsed on a thread of its own (app/BackgroundLoad.h)
  // and installed in the model in one step once complete; until then the
  // model, the view and the panel go on with the data set they have.
  bool loading() const { return load_ != nullptr; }
  // The path being read while loading() holds.
  QString loadingPath() const;
  // Stops the load in progress, if any: the model stays exactly as it was
  // and the data set field shows the path in force again.
  void cancelLoad();
  // Reads the data set again with the model's read options as they are now,
  // through the same load as the data set field's (the path being read,
  // else the path in force), also though the path has not changed: after a
  // change of how files are read. Nothing happens while there is no path.
  void reloadDataSet();
  // Reads `path` with the model's read options, even when it is the path in
  // force or the one being read (the options may have changed).
  void openDataSet(const std::string& path);

  DynamicNetwork* model() const { return model_.get(); }
  DynamicNetworkOpenGLView* view() const { return view_; }
  const std::vector<PanelField>& fields() const { return fields_; }

  // The view or the model, whichever `Target` names; null while there is
  // none.
  template <typename Target>
  Target* target() const {
    if constexpr (std::is_same_v<Target, DynamicNetworkOpenGLView>) {
      return view_;
    } else {
      static_assert(std::is_same_v<Target, DynamicNetwork>, "a panel field sets the view or the model");
      return model_.get();
    }
  }

  // What the settings rows set: the view and the model.
  SettingTargets targets() const { return {view_, nullptr, model_.get()}; }

  // The action of every setting: reads the sender (the widget of `row`'s
  // kind) and hands the value to the view or the model. A value the row
  // refuses changes nothing: the sender shows the value in force again and
  // settingRefused says why. The named actions below are this, for their
  // rows.
  void editSetting(const Setting& row, QObject* sender);
  // Settings given on the command line, handed to the view and the model,
  // then the panel refreshed. They are kept: after a load the view's look
  // is worked out again for the new data (model/Look.h), and these are
  // handed over once more, so that they win over the look.
  void applySettings(const std::vector<GivenSetting>& settings);
  // Puts the setting `name` to `text` as its panel control would (a menu,
  // the timeline): the panel shows it and the view redraws; a refused text
  // changes nothing and is reported as the panel's are. Whether it took.
  bool chooseSetting(const char* name, const std::string& text);

 signals:
  // A load has begun reading `path`.
  void loadStarted(const QString& path);
  // Progress of the load in progress: bytes read of the file's size (0
  // while unknown) and records taken so far.
  void loadProgress(quint64 bytesRead, quint64 bytesTotal, quint64 recordsTaken);
  // A load reached the model (whether or not it could read its file); the
  // panel is refreshed by then.
  void loadEnded(const LoadReport& report);
  // A load was given up before it reached the model.
  void loadCancelled(const QString& path);
  // Sent from the loading thread when the load numbered `serial` has its
  // result in; queued to this object's thread, which installs it.
  void loadFinished(quint64 serial);
  // Sent from the loading thread as the load numbered `serial` moves on;
  // queued to this object's thread, which sends loadProgress.
  void loadMovedOn(quint64 serial);
  // A value typed or chosen in the panel was refused: `reason` says which
  // and why, for the status bar.
  void settingRefused(const QString& reason);

 public slots:
  void resetPositions(QObject* sender);
  void setAnimationRate(QObject* sender);
  void setDataSet(QObject* sender);
  void setDrawingBounds(QObject* sender);
  void setInitRegion(QObject* sender);
  void setLineColor(QObject* sender);
  void setModelFrameSkip(QObject* sender);
  void setPointColor(QObject* sender);
  void setPointSize(QObject* sender);
  void setRepelForce(QObject* sender);
  void setRepelFrameSkip(QObject* sender);
  void setSpringConstant(QObject* sender);
  void setAnimationEnabled(QObject* sender);

 private:
  void startLoad(const std::string& path);
  void finishLoad(quint64 serial);
  void stopLoad();
  void showDataSetPath();
  void showField(const PanelField& field);
  // editSetting for the row of `name`.
  void editNamed(const char* name, QObject* sender);

  std::vector<PanelField> fields_;
  std::unique_ptr<BackgroundLoad> load_;
  quint64 loadSerial_ = 0;  // the number of the load in load_
  QElapsedTimer loadClock_;
  std::unique_ptr<DynamicNetwork> model_;
  std::vector<GivenSetting> given_;  // the command line's settings
  DynamicNetworkOpenGLView* view_;
};
