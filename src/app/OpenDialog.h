#pragma once

#include <QFileDialog>
#include <optional>
#include <string>

#include "model/RecordParser.h"

class QComboBox;
class QLineEdit;

// File > Open...: the file, and below the list how it is read: the format,
// the columns (names of a CSV header or 1-based positions, in the order
// time, source, target[, source group, target group]) and the unit of
// numeric times, as --format, --columns and --time-unit give them. The
// fields start from the options in force; empty ones mean "found from the
// file".
class OpenDialog : public QFileDialog {
 public:
  OpenDialog(QWidget* parent, const QString& directory, const ReadOptions& current);

  // `current` with the choices made; nothing, with the reason in `why`,
  // when the columns do not read as a list.
  std::optional<ReadOptions> chosenOptions(const ReadOptions& current, std::string& why) const;

 private:
  QComboBox* format_ = nullptr;
  QLineEdit* columns_ = nullptr;
  QComboBox* timeUnit_ = nullptr;
};
