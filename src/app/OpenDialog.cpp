/*
 * Extends the file dialog with three fields for how the file is read, and turns them back into
 * ReadOptions. The constructor fills the fields from the options in force and fits them into the
 * dialog's own layout. After that chosenOptions() reads them, changing nothing in the dialog. In
 * each combo box the first entry carries no data, and that absence is what later becomes an unset
 * option.
 */
#include "app/OpenDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "model/ColumnChoice.h"
#include "model/RecordFormats.h"
#include "model/TimeUnit.h"

namespace {

// The order here is the order of the entries in the list, after the "found from the file" entry.
constexpr DataFormat kFormats[] = {DataFormat::Native, DataFormat::Csv, DataFormat::EdgeList,
                                   DataFormat::Contacts};
constexpr TimeUnit kUnits[] = {TimeUnit::Seconds, TimeUnit::Milliseconds, TimeUnit::Microseconds,
                               TimeUnit::Nanoseconds};

// The length is passed along because a string_view need not end in a null byte.
QString text(std::string_view view) { return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size())); }

}  // namespace

OpenDialog::OpenDialog(QWidget* parent, const QString& directory, const ReadOptions& current)
    : QFileDialog(parent, QStringLiteral("Open data set"), directory,
                  QStringLiteral("All files (*);;"
                                 "Data sets (*.tsv *.txt *.csv *.dat out.*);;"
                                 "Compressed (*.gz *.bz2 *.xz *.zst);;"
                                 "Archives (*.tar *.tgz *.tbz2 *.txz *.tar.* *.zip)")) {
  setObjectName(QStringLiteral("openDialog"));
  // The platform's own dialog takes no widgets of ours.
  setOption(QFileDialog::DontUseNativeDialog);
  setFileMode(QFileDialog::ExistingFile);
  setAcceptMode(QFileDialog::AcceptOpen);

  format_ = new QComboBox(this);
  format_->setObjectName(QStringLiteral("openFormat"));
  // Added first, so it is index 0 and stays current unless the loop below finds a match. Having no
  // data, it reads back as an empty string in chosenOptions().
  format_->addItem(QStringLiteral("found from the file"));
  for (DataFormat format : kFormats) {
    // The title is for the user; the name kept as data is what formatFromName() gets in
    // chosenOptions(), so the two functions must agree on the names.
    format_->addItem(text(formatTitle(format)), text(formatName(format)));
    // count() - 1 is the entry just added: for the first format that is index 1, since index 0 is
    // the automatic choice.
    if (current.format == format) format_->setCurrentIndex(format_->count() - 1);
  }
  columns_ = new QLineEdit(this);
  columns_->setObjectName(QStringLiteral("openColumns"));
  columns_->setPlaceholderText(QStringLiteral("found from the file; e.g. time,source,target or 3,1,2"));
  columns_->setToolTip(QStringLiteral(
      "The columns of the time, the source and the target, in that order (a CSV may add the "
      "source's and the target's group): names of the header, or 1-based positions"));
  // The choice is written out as text here and parsed again in chosenOptions(), so what text()
  // gives must be readable by ColumnChoice::parse() for an untouched field to keep its meaning.
  if (current.columns) columns_->setText(QString::fromStdString(current.columns->text()));
  timeUnit_ = new QComboBox(this);
  timeUnit_->setObjectName(QStringLiteral("openTimeUnit"));
  timeUnit_->addItem(QStringLiteral("found from the times"));
  for (TimeUnit unit : kUnits) {
    timeUnit_->addItem(text(timeUnitName(unit)), text(timeUnitName(unit)));
    if (current.timeUnit == unit) timeUnit_->setCurrentIndex(timeUnit_->count() - 1);
  }

  // Below the file name and the filter, one row of the dialog's grid.
  auto* row = new QHBoxLayout();
  row->addWidget(format_);
  // The ampersand makes Alt+L the label's shortcut, and the buddy set next is the field that gets
  // the focus.
  auto* columnsLabel = new QLabel(QStringLiteral("Co&lumns:"), this);
  columnsLabel->setBuddy(columns_);
  row->addWidget(columnsLabel);
  row->addWidget(columns_, 1);
  auto* unitLabel = new QLabel(QStringLiteral("Time &unit:"), this);
  unitLabel->setBuddy(timeUnit_);
  row->addWidget(unitLabel);
  row->addWidget(timeUnit_);
  auto* formatLabel = new QLabel(QStringLiteral("Read as:"), this);
  formatLabel->setBuddy(format_);
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    // Taken before anything is added, so it is the index of a fresh row below the existing ones.
    // In a grid of three columns the label takes column 0 and the fields span columns 1 and 2.
    const int at = grid->rowCount();
    grid->addWidget(formatLabel, at, 0);
    grid->addLayout(row, at, 1, 1, grid->columnCount() - 1);
  } else {
    // If the layout is not a grid, the label and the fields go in as one horizontal strip instead.
    auto* box = new QHBoxLayout();
    box->addWidget(formatLabel);
    box->addLayout(row, 1);
    layout()->addItem(box);
  }
}

// Starts from a copy of `current`, so options that have no field here pass through unchanged.
// `why` is written only on failure.
std::optional<ReadOptions> OpenDialog::chosenOptions(const ReadOptions& current, std::string& why) const {
  ReadOptions options = current;
  const QString formatText = format_->currentData().toString();
  options.format = formatText.isEmpty() ? std::nullopt : formatFromName(formatText.toStdString());
  const QString unitText = timeUnit_->currentData().toString();
  options.timeUnit = unitText.isEmpty() ? std::nullopt : timeUnitFromName(unitText.toStdString());
  // Trimmed first, so a field of spaces alone counts as empty.
  const std::string columns = columns_->text().trimmed().toStdString();
  if (columns.empty()) {
    // Without this reset, clearing the field would leave the columns of `current` in force.
    options.columns.reset();
  } else {
    std::string reason;
    options.columns = ColumnChoice::parse(columns, reason);
    if (!options.columns) {
      // One unreadable list rejects the whole result, format and unit included, and the message
      // quotes the trimmed text.
      why = "invalid columns '" + columns + "': " + reason;
      return std::nullopt;
    }
  }
  return options;
}
