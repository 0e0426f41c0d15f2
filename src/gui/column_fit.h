#pragma once

#include <vector>

namespace tarvik {

class TableView;

// Widens the view's columns so no header text is cut, and the given columns so none of their
// cell texts is cut; a column never becomes narrower than it is.
void widen_columns_to_fit(TableView* view, const std::vector<int>& content_columns = {});

} // namespace tarvik
