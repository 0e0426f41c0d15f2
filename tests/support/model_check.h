#pragma once

#include <QAbstractItemModelTester>
#include <QString>

namespace tarvik::test {

// Checks a model with QAbstractItemModelTester for as long as it lives. Every fault the tester
// finds fails the running test (outside a test, the test program) with the model's name and the
// tester's text; the test goes on, so one run shows every fault of every checked model.
class ModelCheck : public QAbstractItemModelTester {
public:
    ModelCheck(QAbstractItemModel* model, const QString& name);
    ~ModelCheck() override;

    ModelCheck(const ModelCheck&) = delete;
    ModelCheck& operator=(const ModelCheck&) = delete;

    // The name of the model whose check is running now: the one whose signal its tester is
    // handling, or the one being checked on construction.
    static QString reporting_model();

private:
    static QAbstractItemModel* announce(QAbstractItemModel* model, const QString& name);
    bool handles_its_models_signal();

    const QString name_;
};

} // namespace tarvik::test
