#include "model_check.h"

#include <QAbstractTableModel>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace tarvik::test {
namespace {

using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// One column of numbered rows, with two faults to switch on.
class CountingModel : public QAbstractTableModel {
public:
    // Counts that ignore their parent: every cell claims a table of children of its own.
    bool ignores_parent = false;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() && !ignores_parent ? 0 : rows_;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() && !ignores_parent ? 0 : 1;
    }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
        return role == Qt::DisplayRole && index.isValid() ? QVariant(index.row()) : QVariant();
    }

    // Adds rows, announcing them truly or as one row only.
    void add_rows(int count, bool announce_one) {
        beginInsertRows(QModelIndex(), rows_, rows_ + (announce_one ? 0 : count - 1));
        rows_ += count;
        endInsertRows();
    }

private:
    int rows_ = 0;
};

// The test failures that the action reports, kept from the running test.
std::vector<std::string> failures_of(const std::function<void()>& action) {
    ::testing::TestPartResultArray results;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        action();
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i) {
        messages.push_back(results.GetTestPartResult(i).message());
    }
    return messages;
}

TEST(ModelCheck, AModelFaultFoundOnConstructionFailsTheTestNamingTheModel) {
    CountingModel model;
    model.add_rows(3, false);
    model.ignores_parent = true;
    std::unique_ptr<ModelCheck> check;
    const auto failures = failures_of([&] { check = std::make_unique<ModelCheck>(&model, "bad"); });
    EXPECT_THAT(failures, Not(IsEmpty()));
    EXPECT_THAT(failures, Each(HasSubstr("model check of bad: FAIL!")));
}

TEST(ModelCheck, AModelFaultInAChangeFailsTheTestNamingTheModel) {
    CountingModel sound;
    CountingModel faulty;
    const ModelCheck sound_check(&sound, "sound");
    const ModelCheck faulty_check(&faulty, "faulty");

    EXPECT_THAT(failures_of([&] {
                    sound.add_rows(2, false);
                    faulty.add_rows(2, false);
                }),
                IsEmpty());
    const auto failures = failures_of([&] {
        sound.add_rows(2, false);
        faulty.add_rows(2, true);
        sound.add_rows(1, false);
    });
    EXPECT_THAT(failures, Not(IsEmpty()));
    EXPECT_THAT(failures, Each(HasSubstr("model check of faulty: FAIL!")));
}

} // namespace
} // namespace tarvik::test
