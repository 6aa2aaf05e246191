#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QCompleter;
class QLineEdit;

// The names of a data set for completion: sorted case-insensitively, so
// that a completer finds the names that begin with what was typed by binary
// search instead of a filter over every row (a million names complete as
// fast as a hundred). Each row also gives its node id (Qt::UserRole).
class NameListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit NameListModel(QObject* parent = nullptr);

  // The names of a load, by node id. The empty name completes nothing.
  void setNames(const std::map<int32_t, std::string>& names);
  // The node of exactly `name`, or else of the one name equal to it but for
  // case; -1 when there is none.
  int32_t idOf(const QString& name) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  QString nameAt(size_t row) const;

  // The names in case-insensitive order, their bytes one after another;
  // a row's text is made when it is asked for.
  std::string bytes_;
  std::vector<size_t> starts_;  // one more than there are rows
  std::vector<int32_t> ids_;
};

// The "Find node" field: completion over the names, and a name chosen from
// the list, or typed whole and entered with Return, gives its node.
//
// The names are taken from `names` when the field gets the keyboard focus
// after namesChanged(): sorting a million of them takes about half a
// second, which a load need not wait for when nobody searches.
class NodeFinder : public QObject {
  Q_OBJECT

 public:
  using NameSource = std::function<const std::map<int32_t, std::string>*()>;
  NodeFinder(QLineEdit* field, NameSource names, QObject* parent = nullptr);

  // The names have changed (a load): they are taken anew before the next
  // search.
  void namesChanged();
  const NameListModel& names() const;
  QCompleter* completer() const { return completer_; }

 signals:
  // A name was chosen: its node.
  void nodeChosen(int32_t id);
  // Return on a text that names no node.
  void notFound(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void choose(const QString& text);
  void takeNamesIfChanged() const;

  QLineEdit* field_;
  NameSource source_;
  mutable bool stale_ = true;
  NameListModel* names_;
  QCompleter* completer_;
};
