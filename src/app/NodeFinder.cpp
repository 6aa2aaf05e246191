#include "app/NodeFinder.h"

#include <QCompleter>
#include <QEvent>
#include <QLineEdit>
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

void NameListModel::setNames(const std::map<int32_t, std::string>& names) {
  std::vector<std::pair<int32_t, std::string_view>> byId;
  byId.reserve(names.size());
  for (const auto& [id, name] : names) byId.emplace_back(id, name);
  takeNames(byId);
}

void NameListModel::setNames(size_t count, const std::function<std::string_view(int32_t)>& nameOf) {
  std::vector<std::pair<int32_t, std::string_view>> byId;
  byId.reserve(count);
  for (size_t id = 0; id < count; ++id) byId.emplace_back(static_cast<int32_t>(id), nameOf(static_cast<int32_t>(id)));
  takeNames(byId);
}

void NameListModel::takeNames(const std::vector<std::pair<int32_t, std::string_view>>& names) {
  beginResetModel();
  bytes_.clear();
  starts_.clear();
  ids_.clear();
  // Sorted as small entries: the key's first eight bytes as one number
  // (which settles most comparisons without touching the key) and the
  // name's place in `keys`. Equal but for case, by the exact bytes, so that
  // the order is total. A million names sort in a tenth of a second or so.
  struct Entry {
    uint64_t prefix;
    uint32_t index;
  };
  std::vector<std::string> keys;
  std::vector<std::string_view> texts;
  std::vector<int32_t> ids;
  std::vector<Entry> entries;
  keys.reserve(names.size());
  texts.reserve(names.size());
  ids.reserve(names.size());
  entries.reserve(names.size());
  size_t totalBytes = 0;
  for (const auto& [id, name] : names) {
    if (name.empty()) continue;
    keys.push_back(sortKey(name));
    uint64_t prefix = 0;
    const std::string& key = keys.back();
    for (size_t i = 0; i < 8; ++i) {
      prefix = (prefix << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    }
    entries.push_back({prefix, static_cast<uint32_t>(texts.size())});
    texts.push_back(name);
    ids.push_back(id);
    totalBytes += name.size();
  }
  std::sort(entries.begin(), entries.end(), [&keys, &texts](const Entry& a, const Entry& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const int byKey = keys[a.index].compare(keys[b.index]);
    if (byKey != 0) return byKey < 0;
    return texts[a.index] < texts[b.index];
  });
  bytes_.reserve(totalBytes);
  starts_.reserve(entries.size() + 1);
  ids_.reserve(entries.size());
  for (const Entry& entry : entries) {
    starts_.push_back(bytes_.size());
    bytes_ += texts[entry.index];
    ids_.push_back(ids[entry.index]);
  }
  starts_.push_back(bytes_.size());
  endResetModel();
}

std::string_view NameListModel::bytesAt(size_t row) const {
  return std::string_view(bytes_).substr(starts_[row], starts_[row + 1] - starts_[row]);
}

QString NameListModel::nameAt(size_t row, qsizetype length) const { return nameLead(bytesAt(row), length); }

int32_t NameListModel::idOf(const QString& name) const {
  // The first row not before `name`, case folded; the rows equal to it but
  // for case follow it. The case folds character by character, so a row's
  // first name.size() + 1 characters compare with `name` as the whole row
  // would: a name megabytes long is never read whole.
  const qsizetype enough = name.size() + 1;
  size_t low = 0, high = ids_.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (QString::compare(nameAt(middle, enough), name, Qt::CaseInsensitive) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  size_t end = low;
  while (end < ids_.size()) {
    const QString row = nameAt(end, enough);
    if (QString::compare(row, name, Qt::CaseInsensitive) != 0) break;
    if (row == name) return ids_[end];
    ++end;
  }
  return end - low == 1 ? ids_[low] : -1;
}

int NameListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(ids_.size());
}

QVariant NameListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= ids_.size()) return {};
  const auto row = static_cast<size_t>(index.row());
  if (role == Qt::DisplayRole) return shownName(bytesAt(row));
  if (role == Qt::EditRole) return nameAt(row, kNameToolTipLength);
  if (role == Qt::ToolTipRole) return nameIsCut(bytesAt(row)) ? QVariant(nameToolTip(bytesAt(row))) : QVariant();
  if (role == Qt::UserRole) return ids_[row];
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

void NodeFinder::namesChanged() {
  stale_ = true;
  chosenRow_.reset();
  if (field_->hasFocus()) takeNamesIfChanged();  // someone is searching now
}

const NameListModel& NodeFinder::names() const {
  takeNamesIfChanged();
  return *names_;
}

void NodeFinder::takeNamesIfChanged() const {
  if (!stale_) return;
  stale_ = false;
  const size_t count = source_.count ? source_.count() : 0;
  names_->setNames(count, source_.nameOf);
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
  const int32_t id = names_->idOf(text);
  if (id < 0) {
    if (!text.isEmpty()) emit notFound(text);
    return;
  }
  emit nodeChosen(id);
}
