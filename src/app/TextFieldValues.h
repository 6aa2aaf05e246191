#pragma once

#include <cstdint>
#include <string>

class QLineEdit;

// The values a panel text field gives and shows: its text read as text, as
// an int or as a double (leniently, see platform/NumberText.h), and an int,
// a float or a text shown in it.
std::string stringValue(const QLineEdit* field);
int32_t intValue(const QLineEdit* field);
double doubleValue(const QLineEdit* field);

void setStringValue(QLineEdit* field, const std::string& text);
void setIntValue(QLineEdit* field, int32_t value);
void setFloatValue(QLineEdit* field, float value);
