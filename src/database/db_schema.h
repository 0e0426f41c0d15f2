#pragma once

#include <QStringList>
#include <string>
#include <vector>

namespace tarvik {

// The program's tables as they are created: names, columns in order and the statements.
// Existing tables are used unchanged (there is no migration), so archive copies and database
// files of this layout open as they are.
struct TableSchema {
    QString name;
    QStringList columns;
    std::string create_sql;
};

class DbSchema {
public:
    // The nine tables in creation order.
    static const std::vector<TableSchema>& tables();
    // The four check-in indexes.
    static const std::vector<std::string>& index_statements();
    // Everything in creation order: users, devices, checkins, the indexes, then the rest.
    static std::vector<std::string> creation_statements();
};

} // namespace tarvik
