#include "view/NameText.h"

#include <algorithm>

namespace {

QString cutWithEllipsis(std::string_view name, qsizetype length) {
  // One unit more than shown tells whether anything follows.
  QString text = nameLead(name, length + 1);
  if (text.size() <= length) return text;
  text = nameLead(name, length);
  return text + QChar(0x2026);
}

}  // namespace

QString nameLead(std::string_view name, qsizetype length) {
  if (length <= 0) return QString();
  // A UTF-16 unit comes of at most three bytes (a four-byte sequence gives
  // two units), and a sequence cut at the end of the bytes taken spoils at
  // most its own three: so many bytes hold `length` whole units.
  const size_t bytes = std::min(name.size(), static_cast<size_t>(length) * 3 + 3);
  QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(bytes));
  if (text.size() > length) {
    qsizetype keep = length;
    if (text.at(keep - 1).isHighSurrogate()) --keep;
    text.truncate(keep);
  }
  return text;
}

QString shownName(std::string_view name) { return cutWithEllipsis(name, kShownNameLength); }

QString nameToolTip(std::string_view name) {
  // In lines of kShownNameLength characters, so that the tooltip stays on
  // the screen; a surrogate pair is never cut in two.
  const QString text = cutWithEllipsis(name, kNameToolTipLength);
  QString lines;
  qsizetype at = 0;
  while (text.size() - at > kShownNameLength) {
    qsizetype length = kShownNameLength;
    if (text.at(at + length - 1).isHighSurrogate()) --length;
    lines += text.mid(at, length);
    lines += QLatin1Char('\n');
    at += length;
  }
  return lines + text.mid(at);
}

QString labelName(std::string_view name, qsizetype length) {
  QString text = cutWithEllipsis(name, length);
  for (QChar& c : text) {
    if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
  }
  return text;
}

bool nameIsCut(std::string_view name) {
  return nameLead(name, kShownNameLength + 1).size() > kShownNameLength;
}
