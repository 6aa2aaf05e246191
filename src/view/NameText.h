#pragma once

#include <QString>

#include <cstddef>
#include <string_view>

// A node's name as the window shows it. Names come from the data set as
// they are, and one may be megabytes long: a label, a list row or a status
// line shows its first characters only, and a tooltip somewhat more, so
// that showing a name never costs more than showing a short one.

// Characters of a name shown in a label, a list row or a status line.
inline constexpr qsizetype kShownNameLength = 80;
// Characters of a name drawn beside its node in the picture.
inline constexpr qsizetype kLabelNameLength = 40;
// Characters of a name shown in its tooltip.
inline constexpr qsizetype kNameToolTipLength = 2000;

// The first `length` UTF-16 units of the name read as UTF-8 (bytes that do
// not form UTF-8 read as replacement characters), decoding no more of it
// than those need; a surrogate pair is never cut in two. Nothing is added:
// the text is a prefix of what the whole name reads as.
QString nameLead(std::string_view name, qsizetype length);

// The name for a label or a list row: nameLead to kShownNameLength, with
// "…" after it when the name is longer.
QString shownName(std::string_view name);

// The name for a tooltip: the same to kNameToolTipLength, in lines of
// kShownNameLength characters.
QString nameToolTip(std::string_view name);

// The name as the picture labels its node: as shownName to `length`
// characters, control characters drawn as spaces.
QString labelName(std::string_view name, qsizetype length = kLabelNameLength);

// Whether the name is longer than shownName shows.
bool nameIsCut(std::string_view name);
