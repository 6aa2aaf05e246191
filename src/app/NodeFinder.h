#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <cstdint>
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
  std::vector<QString> names_;  // in case-insensitive order
  std::vector<int32_t> ids_;
};

// The "Find node" field: completion over the names, and a name chosen from
// the list, or typed whole and entered with Return, gives its node.
class NodeFinder : public QObject {
  Q_OBJECT

 public:
  explicit NodeFinder(QLineEdit* field, QObject* parent = nullptr);

  void setNames(const std::map<int32_t, std::string>& names);
  const NameListModel& names() const { return *names_; }
  QCompleter* completer() const { return completer_; }

 signals:
  // A name was chosen: its node.
  void nodeChosen(int32_t id);
  // Return on a text that names no node.
  void notFound(const QString& text);

 private:
  void choose(const QString& text);

  QLineEdit* field_;
  NameListModel* names_;
  QCompleter* completer_;
};
