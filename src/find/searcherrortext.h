#pragma once

#include <QString>

class SearchError;

// What `error` says, in the user's language: the search's own reasons and the regular
// expression matcher's common ones translated, the matcher's rarer ones in its own English.
QString searchErrorText(const SearchError& error);
