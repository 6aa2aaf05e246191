#include "app/TextFieldValues.h"

#include <QFile>
#include <QLineEdit>

#include "platform/NumberText.h"

// Text goes between the field and the model as the file system's bytes, so
// that a path typed in the field names the same file as it does in a shell.
std::string stringValue(const QLineEdit* field) { return QFile::encodeName(field->text()).toStdString(); }

int32_t intValue(const QLineEdit* field) { return intFromText(field->text().toStdString()); }

double doubleValue(const QLineEdit* field) { return doubleFromText(field->text().toStdString()); }

void setStringValue(QLineEdit* field, const std::string& text) {
  field->setText(QFile::decodeName(QByteArray::fromStdString(text)));
}

void setIntValue(QLineEdit* field, int32_t value) {
  field->setText(QString::fromStdString(textFromInt(value)));
}

void setFloatValue(QLineEdit* field, float value) {
  field->setText(QString::fromStdString(textFromFloat(value)));
}
