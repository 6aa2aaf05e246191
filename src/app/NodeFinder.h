#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QCompleter;
class QLineEdit;

// Bytes of a name that completion keeps, and by which it orders the names:
// more than the kNameToolTipLength characters a row shows or matches ever
// need.
inline constexpr size_t kKeptNameBytes = 8192;

// Names for completion, the first kKeptNameBytes of each one after
// another, with their ids; made on the model's thread (copyNames) and
// sorted on any (sortNames).
struct NameList {
  static constexpr size_t kKeptBytes = kKeptNameBytes;
  std::string bytes;
  std::vector<size_t> starts{0};  // one more than there are names
  std::vector<int32_t> ids;
  std::vector<bool> cut;  // the name is longer than its bytes kept

  void add(int32_t id, std::string_view name);  // the empty name is left out
  std::string_view name(size_t i) const {
    return std::string_view(bytes).substr(starts[i], starts[i + 1] - starts[i]);
  }
};
// The names of the ids 0 to count - 1, each given by `nameOf`.
NameList copyNames(size_t count, const std::function<std::string_view(int32_t)>& nameOf);
// The names in case-insensitive order (equal but for case, by their bytes).
NameList sortNames(NameList names);

// The names of a data set for completion: sorted case-insensitively, so
// that a completer finds the names that begin with what was typed by binary
// search instead of a filter over every row (a million names complete as
// fast as a hundred). Each row also gives its node id (Qt::UserRole).
//
// A row shows its name cut to a readable length (view/NameText.h), the
// tooltip more of it; the text the completer matches and puts into the
// field is the name's first kNameToolTipLength characters. No row is ever
// made of a whole name that is megabytes long: the list keeps and orders
// the first 8 KiB of each name (a longer one is chosen from the list; typed
// whole it is not found).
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

  // Names sorted already (sortNames), perhaps on another thread.
  void setSorted(NameList sorted);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  std::string_view bytesAt(size_t row) const;
  // The first `length` characters of a row's name.
  QString nameAt(size_t row, qsizetype length) const;

  NameList rows_;  // in case-insensitive order; a row's text is made when asked for
};

// The "Find node" field: completion over the names, and a name chosen from
// the list, or typed whole and entered with Return, gives its node.
//
// The names are taken from `names` at namesChanged() (after a load) and
// again, if they changed meanwhile, when the field gets the keyboard focus.
// Many names are sorted on a thread of their own, so that the window stays
// live meanwhile and the list is ready by the time someone types: the list
// follows when they are in (a name entered with Return before then waits
// for them). A name
// is chosen by its row (the id it carries), so a name shown cut still finds
// its node.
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
  ~NodeFinder() override;

  // The names have changed (a load): they are taken anew now.
  void namesChanged();
  // The names as the list has them, all of them taken (waiting for a sort
  // under way).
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
  // Puts the names sorted on the sorting thread into the list, waiting
  // for them with `wait`, and refreshes a completion under way.
  void takeSortedNames(bool wait) const;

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
  mutable std::thread sorter_;
  mutable std::mutex sortedMutex_;
  mutable std::optional<NameList> sorted_;  // from the sorter, not yet taken
  NameListModel* names_;
  QCompleter* completer_;
};
