#include "app/NodeFinder.h"

#include <QCompleter>
#include <QEvent>
#include <QLineEdit>
#include <QListView>
#include <algorithm>
#include <optional>
#include <cstdint>
#include <utility>

#include "view/NameText.h"

NameListModel::NameListModel(QObject* parent) : QAbstractListModel(parent) {}

namespace {

// The text by which a name is sorted: case folded as the completer folds it
// when it compares, in UTF-8 (whose byte order is the order of code
// points). A name of ASCII alone is folded byte by byte, without Qt.
std::string sortKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded().toStdString();
    }
    if (byte >= 'A' && byte <= 'Z') c = static_cast<char>(byte - 'A' + 'a');
  }
  return key;
}

}  // namespace

void NameList::add(int32_t id, std::string_view name) {
  if (name.empty()) return;  // completes nothing
  bytes.append(name.substr(0, kKeptBytes));
  starts.push_back(bytes.size());
  ids.push_back(id);
  cut.push_back(name.size() > kKeptBytes);
}

NameList copyNames(size_t count, const std::function<std::string_view(int32_t)>& nameOf) {
  NameList list;
  list.ids.reserve(count);
  list.starts.reserve(count + 1);
  list.cut.reserve(count);
  list.bytes.reserve(count * 16);  // a guess that spares most regrowth
  for (size_t id = 0; id < count; ++id) list.add(static_cast<int32_t>(id), nameOf(static_cast<int32_t>(id)));
  return list;
}

NameList sortNames(NameList names) {
  // Sorted as small entries: the key's first eight bytes as one number
  // (which settles most comparisons without touching the key) and the
  // name's place in `keys`. Equal but for case, by the exact bytes, so that
  // the order is total.
  struct Entry {
    uint64_t prefix;
    uint32_t index;
  };
  const size_t count = names.ids.size();
  std::vector<std::string> keys;
  std::vector<Entry> entries;
  keys.reserve(count);
  entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    keys.push_back(sortKey(names.name(i)));
    uint64_t prefix = 0;
    const std::string& key = keys.back();
    for (size_t b = 0; b < 8; ++b) {
      prefix = (prefix << 8) | (b < key.size() ? static_cast<unsigned char>(key[b]) : 0u);
    }
    entries.push_back({prefix, static_cast<uint32_t>(i)});
  }
  std::sort(entries.begin(), entries.end(), [&keys, &names](const Entry& a, const Entry& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const int byKey = keys[a.index].compare(keys[b.index]);
    if (byKey != 0) return byKey < 0;
    return names.name(a.index) < names.name(b.index);
  });
  NameList sorted;
  sorted.bytes.reserve(names.bytes.size());
  sorted.starts.reserve(count + 1);
  sorted.ids.reserve(count);
  sorted.cut.reserve(count);
  for (const Entry& entry : entries) {
    sorted.bytes.append(names.name(entry.index));
    sorted.starts.push_back(sorted.bytes.size());
    sorted.ids.push_back(names.ids[entry.index]);
    sorted.cut.push_back(names.cut[entry.index]);
  }
  return sorted;
}

void NameListModel::setNames(const std::map<int32_t, std::string>& names) {
  NameList list;
  for (const auto& [id, name] : names) list.add(id, name);
  setSorted(sortNames(std::move(list)));
}

void NameListModel::setNames(size_t count, const std::function<std::string_view(int32_t)>& nameOf) {
  setSorted(sortNames(copyNames(count, nameOf)));
}

void NameListModel::setSorted(NameList sorted) {
  beginResetModel();
  rows_ = std::move(sorted);
  endResetModel();
}

std::string_view NameListModel::bytesAt(size_t row) const { return rows_.name(row); }

QString NameListModel::nameAt(size_t row, qsizetype length) const { return nameLead(bytesAt(row), length); }

int32_t NameListModel::idOf(const QString& name) const {
  // The first row not before `name`, case folded; the rows equal to it but
  // for case follow it. The case folds character by character, so a row's
  // first name.size() + 1 characters compare with `name` as the whole row
  // would: a name megabytes long is never read whole.
  const qsizetype enough = name.size() + 1;
  size_t low = 0, high = rows_.ids.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (QString::compare(nameAt(middle, enough), name, Qt::CaseInsensitive) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  size_t end = low;
  while (end < rows_.ids.size()) {
    const QString row = nameAt(end, enough);
    if (QString::compare(row, name, Qt::CaseInsensitive) != 0) break;
    // A row kept cut equals no text that reaches its cut.
    if (row == name && !(rows_.cut[end] && row.size() < enough)) return rows_.ids[end];
    ++end;
  }
  return end - low == 1 ? rows_.ids[low] : -1;
}

int NameListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.ids.size());
}

QVariant NameListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= rows_.ids.size()) return {};
  const auto row = static_cast<size_t>(index.row());
  if (role == Qt::DisplayRole) return shownName(bytesAt(row));
  if (role == Qt::EditRole) return nameAt(row, kNameToolTipLength);
  if (role == Qt::ToolTipRole) return nameIsCut(bytesAt(row)) ? QVariant(nameToolTip(bytesAt(row))) : QVariant();
  if (role == Qt::UserRole) return rows_.ids[row];
  return {};
}

NodeFinder::NodeFinder(QLineEdit* field, NameSource names, QObject* parent)
    : QObject(parent),
      field_(field),
      source_(std::move(names)),
      names_(new NameListModel(this)),
      completer_(new QCompleter(this)) {
  field_->installEventFilter(this);
  completer_->setModel(names_);
  completer_->setCaseSensitivity(Qt::CaseInsensitive);
  completer_->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
  completer_->setCompletionMode(QCompleter::PopupCompletion);
  completer_->setMaxVisibleItems(12);
  // Every row of the list is one line of text: laid out from one of them,
  // not from each of the (perhaps a million) rows that match.
  if (auto* list = qobject_cast<QListView*>(completer_->popup())) {
    list->setUniformItemSizes(true);
    // The view still walks every row it lays out: in batches, between
    // events, the key is answered at once and the rest follows.
    list->setLayoutMode(QListView::Batched);
    list->setBatchSize(2000);
  }
  field_->setCompleter(completer_);
  field_->setClearButtonEnabled(true);
  // A row chosen gives its node by the id it carries: its text may be the
  // name cut short.
  connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this,
          [this](const QModelIndex& row) { chooseRow(row); });
  // Return with no row of the list chosen: the text as typed. (With a row
  // chosen the field holds that row's name by then; choosing it twice does
  // no harm.)
  connect(field_, &QLineEdit::returnPressed, this, [this] {
    if (chosenRow_ && field_->text() == chosenRow_->text) {
      emit nodeChosen(chosenRow_->id);
    } else {
      choose(field_->text());
    }
  });
  connect(field_, &QLineEdit::textEdited, this, [this] { chosenRow_.reset(); });
}

NodeFinder::~NodeFinder() {
  // The sorter posts to this object when it is done: it must end first.
  if (sorter_.joinable()) sorter_.join();
}

void NodeFinder::namesChanged() {
  stale_ = true;
  chosenRow_.reset();
  // Taken at once: a big data set's names are then sorted on the sorting
  // thread while the user looks at the picture, and the list is ready when
  // they start typing (2.6 million names take about half a second).
  takeNamesIfChanged();
}

const NameListModel& NodeFinder::names() const {
  takeNamesIfChanged();
  takeSortedNames(true);
  return *names_;
}

void NodeFinder::takeNamesIfChanged() const {
  if (!stale_) return;
  stale_ = false;
  // A sort of earlier names still under way is of no use now.
  takeSortedNames(true);
  // Copied here, where the model is; a few thousand names are sorted at
  // once too, more on the sorting thread.
  constexpr size_t kSortedHere = 20000;
  const size_t count = source_.count ? source_.count() : 0;
  NameList copied = copyNames(count, source_.nameOf);
  if (copied.ids.size() <= kSortedHere) {
    names_->setSorted(sortNames(std::move(copied)));
    return;
  }
  names_->setSorted(NameList());  // the names of before are gone
  sorter_ = std::thread([this, names = std::move(copied)]() mutable {
    NameList sorted = sortNames(std::move(names));
    {
      const std::lock_guard<std::mutex> lock(sortedMutex_);
      sorted_ = std::move(sorted);
    }
    QMetaObject::invokeMethod(const_cast<NodeFinder*>(this), [this] { takeSortedNames(false); },
                              Qt::QueuedConnection);
  });
}

void NodeFinder::takeSortedNames(bool wait) const {
  if (!sorter_.joinable()) return;
  if (!wait) {
    const std::lock_guard<std::mutex> lock(sortedMutex_);
    if (!sorted_) return;
  }
  sorter_.join();
  std::optional<NameList> sorted;
  {
    const std::lock_guard<std::mutex> lock(sortedMutex_);
    sorted.swap(sorted_);
  }
  if (!sorted) return;
  names_->setSorted(std::move(*sorted));
  // Whoever typed meanwhile sees the list for what is typed.
  if (field_->hasFocus() && !field_->text().isEmpty()) {
    completer_->setCompletionPrefix(field_->text());
    completer_->complete();
  }
}

bool NodeFinder::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::FocusIn) takeNamesIfChanged();
  return QObject::eventFilter(watched, event);
}

void NodeFinder::chooseRow(const QModelIndex& row) {
  const QVariant id = row.data(Qt::UserRole);
  if (id.isValid()) {
    // The field holds the row's text now; Return on it gives the same node.
    chosenRow_ = ChosenRow{row.data(Qt::EditRole).toString(), id.toInt()};
    emit nodeChosen(id.toInt());
  } else {
    choose(row.data(Qt::EditRole).toString());
  }
}

void NodeFinder::choose(const QString& text) {
  takeNamesIfChanged();
  takeSortedNames(true);
  const int32_t id = names_->idOf(text);
  if (id < 0) {
    if (!text.isEmpty()) emit notFound(text);
    return;
  }
  emit nodeChosen(id);
}
