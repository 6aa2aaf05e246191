#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QCompleter;
class QLineEdit;

// The names of a data set for completion: sorted case-insensitively, so
// that a completer finds the names that begin with what was typed by binary
// search instead of a filter over every row (a million names complete as
// fast as a hundred). Each row also gives its node id (Qt::UserRole).
//
// A row shows its name cut to a readable length (view/NameText.h), the
// tooltip more of it; the text the completer matches and puts into the
// field is the name's first kNameToolTipLength characters. No row is ever
// made of a whole name that is megabytes long.
class NameListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit NameListModel(QObject* parent = nullptr);

  // The names of a load, by node id. The empty name completes nothing.
  void setNames(const std::map<int32_t, std::string>& names);
  // The same for the ids 0 to count - 1, each name given by `nameOf`.
  void setNames(size_t count, const std::function<std::string_view(int32_t)>& nameOf);
  // The node of exactly `name`, or else of the one name equal to it but for
  // case; -1 when there is none.
  int32_t idOf(const QString& name) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  void takeNames(const std::vector<std::pair<int32_t, std::string_view>>& names);
  std::string_view bytesAt(size_t row) const;
  // The first `length` characters of a row's name.
  QString nameAt(size_t row, qsizetype length) const;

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
// after namesChanged(): sorting a million of them takes a while, which a
// load need not wait for when nobody searches. A name is chosen by its row
// (the id it carries), so a name shown cut still finds its node.
class NodeFinder : public QObject {
  Q_OBJECT

 public:
  // The names of the data set in force: how many ids have one, and each
  // id's name (a view that the finder reads only while it takes them).
  struct NameSource {
    std::function<size_t()> count;
    std::function<std::string_view(int32_t)> nameOf;
  };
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
  void chooseRow(const QModelIndex& row);
  void takeNamesIfChanged() const;

  // The row last chosen from the list: its text, as the field then holds
  // it, and its node.
  struct ChosenRow {
    QString text;
    int32_t id;
  };

  QLineEdit* field_;
  NameSource source_;
  std::optional<ChosenRow> chosenRow_;
  mutable bool stale_ = true;
  NameListModel* names_;
  QCompleter* completer_;
};
