#pragma once

#include "model_check.h"

#include <QString>
#include <memory>
#include <vector>

namespace tarvik::test {

// The models a test checks, each from the first time the test comes across it (a screen's
// tables when it is built, a window's table when the window is found).
class ModelChecks {
public:
    // Starts checking the model unless it is checked already.
    void check(QAbstractItemModel* model, const QString& name);

private:
    std::vector<std::unique_ptr<ModelCheck>> checks_;
};

} // namespace tarvik::test
