/*
 * Owns one ModelCheck per model pointer; a repeated check() of an already checked model is ignored
 * and keeps its first name.
 */
#include "model_checks.h"

#include <algorithm>

namespace tarvik::test {

void ModelChecks::check(QAbstractItemModel* model, const QString& name) {
    const bool checked = std::any_of(checks_.begin(), checks_.end(), [model](const auto& check) {
        return check->model() == model;
    });
    if (!checked) {
        checks_.push_back(std::make_unique<ModelCheck>(model, name));
    }
}

} // namespace tarvik::test
