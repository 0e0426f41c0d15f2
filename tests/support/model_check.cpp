/*
 * Turns QAbstractItemModelTester warnings into GoogleTest failures that name the model concerned.
 * The first construction of a check installs a message handler, and that handler passes every
 * other message on to the handler it replaced. For a tester fault, the handler asks
 * reporting_model for a name: the name set during construction, or else the live check whose model
 * sent the signal being handled. Each check adds itself to a shared list once constructed and
 * takes itself out on destruction.
 */
#include "model_check.h"

#include <QtGlobal>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace tarvik::test {
namespace {

// The tester's faults come as warnings of its own logging category.
constexpr char kTesterCategory[] = "qt.modeltest";

QtMessageHandler previous_handler = nullptr;
// Holds a name only from announce() until the constructor body runs.
std::optional<QString> constructing;

std::vector<ModelCheck*>& live_checks() {
    static std::vector<ModelCheck*> checks;
    return checks;
}

void fail_on_model_fault(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
    // Only warnings and critical messages of the tester's category count as faults. Anything else,
    // including a message with no category, goes to the previous handler if there was one.
    const bool fault = (type == QtWarningMsg || type == QtCriticalMsg) && context.category &&
                       qstrcmp(context.category, kTesterCategory) == 0;
    if (!fault) {
        if (previous_handler != nullptr) {
            previous_handler(type, context, message);
        }
        return;
    }
    ADD_FAILURE() << "model check of " << ModelCheck::reporting_model().toStdString() << ": "
                  << message.toStdString();
}

} // namespace

ModelCheck::ModelCheck(QAbstractItemModel* model, const QString& name)
    : QAbstractItemModelTester(announce(model, name), FailureReportingMode::Warning), name_(name) {
    // Cleared once the base constructor's first checks are done, so later faults are named through
    // sender() instead.
    constructing.reset();
    live_checks().push_back(this);
}

ModelCheck::~ModelCheck() {
    std::erase(live_checks(), this);
}

QAbstractItemModel* ModelCheck::announce(QAbstractItemModel* model, const QString& name) {
    // The function-local static makes the handler install only on the first call; every later
    // check reuses it.
    static const bool installed = [] {
        previous_handler = qInstallMessageHandler(fail_on_model_fault);
        return true;
    }();
    (void)installed;
    // The tester checks the model once before this check is listed.
    constructing = name;
    return model;
}

bool ModelCheck::handles_its_models_signal() {
    // sender() is non-null only inside a slot invoked by a signal, so comparing it with the model
    // finds the check whose model emitted.
    return model() != nullptr && sender() == model();
}

QString ModelCheck::reporting_model() {
    if (constructing) {
        return *constructing;
    }
    for (ModelCheck* check : live_checks()) {
        if (check->handles_its_models_signal()) {
            return check->name_;
        }
    }
    return QStringLiteral("an unnamed model");
}

} // namespace tarvik::test
