#include "app/NodeFinder.h"

#include <QCompleter>
#include <QLineEdit>
#include <algorithm>
#include <numeric>

NameListModel::NameListModel(QObject* parent) : QAbstractListModel(parent) {}

void NameListModel::setNames(const std::map<int32_t, std::string>& names) {
  beginResetModel();
  names_.clear();
  ids_.clear();
  std::vector<QString> unsorted;
  std::vector<int32_t> ids;
  unsorted.reserve(names.size());
  ids.reserve(names.size());
  for (const auto& [id, name] : names) {
    if (name.empty()) continue;
    unsorted.push_back(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    ids.push_back(id);
  }
  // Sorted by the comparison the completer searches with; equal but for
  // case, by the exact text, so that the order is total.
  std::vector<size_t> order(unsorted.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&unsorted](size_t a, size_t b) {
    const int folded = QString::compare(unsorted[a], unsorted[b], Qt::CaseInsensitive);
    if (folded != 0) return folded < 0;
    return QString::compare(unsorted[a], unsorted[b], Qt::CaseSensitive) < 0;
  });
  names_.reserve(order.size());
  ids_.reserve(order.size());
  for (const size_t i : order) {
    names_.push_back(std::move(unsorted[i]));
    ids_.push_back(ids[i]);
  }
  endResetModel();
}

int32_t NameListModel::idOf(const QString& name) const {
  const auto less = [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  };
  const auto [first, last] = std::equal_range(names_.begin(), names_.end(), name, less);
  for (auto it = first; it != last; ++it) {
    if (*it == name) return ids_[static_cast<size_t>(it - names_.begin())];
  }
  if (last - first == 1) return ids_[static_cast<size_t>(first - names_.begin())];
  return -1;
}

int NameListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant NameListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= names_.size()) return {};
  const auto row = static_cast<size_t>(index.row());
  if (role == Qt::DisplayRole || role == Qt::EditRole) return names_[row];
  if (role == Qt::UserRole) return ids_[row];
  return {};
}

NodeFinder::NodeFinder(QLineEdit* field, QObject* parent)
    : QObject(parent), field_(field), names_(new NameListModel(this)), completer_(new QCompleter(this)) {
  completer_->setModel(names_);
  completer_->setCaseSensitivity(Qt::CaseInsensitive);
  completer_->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
  completer_->setCompletionMode(QCompleter::PopupCompletion);
  completer_->setMaxVisibleItems(12);
  field_->setCompleter(completer_);
  field_->setClearButtonEnabled(true);
  connect(completer_, qOverload<const QString&>(&QCompleter::activated), this,
          [this](const QString& text) { choose(text); });
  // Return with no row of the list chosen: the text as typed. (With a row
  // chosen the field holds that row's name by then; choosing it twice does
  // no harm.)
  connect(field_, &QLineEdit::returnPressed, this, [this] { choose(field_->text()); });
}

void NodeFinder::setNames(const std::map<int32_t, std::string>& names) { names_->setNames(names); }

void NodeFinder::choose(const QString& text) {
  const int32_t id = names_->idOf(text);
  if (id < 0) {
    if (!text.isEmpty()) emit notFound(text);
    return;
  }
  emit nodeChosen(id);
}
