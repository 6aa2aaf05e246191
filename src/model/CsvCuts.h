#pragma once

// Where a CSV text may be cut into pieces that read apart: after a line
// feed that ends a record, not one inside a quoted field. Whether a line
// feed is inside quotes depends on the whole text before it, so the text
// is cut in two steps: first into spans that each end after a line feed,
// each span followed from both states it may begin in (after a line feed
// that ended a record, or inside a quoted field); then, span after span
// from the start, the state each span really begins in. A span that
// begins outside quotes begins where a record begins.
//
// The states follow the field cursor (model/CsvFields.h) exactly, its
// leniencies included: a quote opens a quoted field only at a field's
// start (after a separator, a line feed or the text's start, spaces and,
// unless the separator is a tab, tabs passed over); inside, two quotes are
// one and a lone quote closes; a quote elsewhere is an ordinary character.

#include <string_view>

// Whether the text is inside a quoted field at its end, given whether it
// was at its start (false: the start is where a record begins).
bool csvQuotedAfter(std::string_view text, char separator, bool quotedAtStart);
