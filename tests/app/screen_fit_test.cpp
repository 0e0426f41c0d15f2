// The screens of the running program at the window sizes it allows, on screens of the sizes it
// meets (the offscreen platform's screen comes from the configuration file that ctest names).

#include "app/main_interface.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "classification_fixture.h"
#include "config.h"
#include "database/db_manager.h"
#include "gui/common/registration_page.h"
#include "gui/common/table_view.h"
#include "prompts_script.h"
#include "start_groups/start_group_participant.h"
#include "support/printers.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <functional>
#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::ScriptedPrompts;

struct FitCase {
    QSize screen;
    QSize window;
};

void PrintTo(const FitCase& c, std::ostream* out) {
    *out << c.window.width() << "x" << c.window.height() << " on a " << c.screen.width() << "x"
         << c.screen.height() << " screen";
}

std::string case_name(const ::testing::TestParamInfo<FitCase>& info) {
    const FitCase& c = info.param;
    return QStringLiteral("on%1x%2_at%3x%4")
        .arg(c.screen.width())
        .arg(c.screen.height())
        .arg(c.window.width())
        .arg(c.window.height())
        .toStdString();
}

// Words repeated up to exactly `length` characters.
QString text_of_length(const QString& words, int length) {
    QString text;
    while (text.size() < length) {
        text += words;
    }
    text.truncate(length);
    return text;
}

const QString kLongSettlement = text_of_length(QStringLiteral("Горна Оряховица "), 300);
const QString kLongRoute =
    text_of_length(QStringLiteral("Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал "), 741);
const QString kLongName = QStringLiteral("Мария-Магдалена");
const QString kLongFamily = text_of_length(QStringLiteral("Константинова-"), 61 - 1 - 15);

void store_participant(DatabaseManager& db, int number, const QString& name, const QString& family,
                       const QString& settlement) {
    User user(QStringLiteral("F1%1").arg(number, 6, 10, QLatin1Char('0')), name);
    user.family = family;
    user.gender = number % 2 == 0 ? QStringLiteral("Мъж") : QStringLiteral("Жена");
    user.age_group = number % 12 + 1;
    user.settlement = settlement;
    user.start_number = 100 + number;
    ASSERT_TRUE(db.add_user(user).ok);
}

// An event with enough rows to fill every table and the long texts that used to push columns
// and controls out of sight: a 61-character name, a 300-character settlement and a route of 741
// characters.
void store_event(DatabaseManager& db) {
    test::ClassificationFixture::event().store_in(db);
    for (int number = 0; number < 40; ++number) {
        store_participant(db, number, QStringLiteral("Иван"), QStringLiteral("Петров"),
                          QStringLiteral("Троян"));
    }
    store_participant(db, 40, kLongName, kLongFamily, QStringLiteral("Ловеч"));
    store_participant(db, 41, QStringLiteral("Петя"), QStringLiteral("Стоева"), kLongSettlement);
    ASSERT_TRUE(db.add_settlement(kLongSettlement).ok);
    ASSERT_TRUE(db.save_route_setting(1, QStringLiteral("Мъж"), 0, kLongRoute,
                                      QStringLiteral("13,1,2,3,4,5,14,6,7,8,9,10,15"), QString())
                    .ok);
    StartGroupEntries entries;
    for (const DbRow& user : db.get_all_users()) {
        entries.push_back(StartGroupParticipant::from_user(user));
    }
    ASSERT_TRUE(db.add_start_group(QStringLiteral("I"), QStringLiteral("09:00:00"),
                                   QStringLiteral("09:00"), participants_to_json(entries))
                    .ok);
}

// Every page of the notebook, and each page of a notebook inside one, as the operator opens it.
void for_each_page(RFIDMainInterface& app, const std::function<void(QWidget* page)>& check) {
    for (int index = 0; index < app.notebook->count(); ++index) {
        app.notebook->setCurrentIndex(index);
        QWidget* page = app.notebook->widget(index);
        const QList<QTabWidget*> inner = page->findChildren<QTabWidget*>();
        if (inner.isEmpty()) {
            test::pump_events(std::chrono::milliseconds(50));
            check(page);
            continue;
        }
        for (int tab = 0; tab < inner.front()->count(); ++tab) {
            inner.front()->setCurrentIndex(tab);
            test::pump_events(std::chrono::milliseconds(50));
            check(page);
        }
        inner.front()->setCurrentIndex(0);
    }
}

template <typename Widget> QList<Widget*> shown(QWidget* page) {
    QList<Widget*> widgets;
    for (Widget* widget : page->findChildren<Widget*>()) {
        if (widget->isVisible()) {
            widgets.append(widget);
        }
    }
    return widgets;
}

std::string described(const QWidget* widget) {
    const QString name =
        widget->accessibleName().isEmpty() ? widget->objectName() : widget->accessibleName();
    return QStringLiteral("%1 '%2'")
        .arg(QString::fromLatin1(widget->metaObject()->className()), name)
        .toStdString();
}

// Pixels between the widget's bottom and what its parent has below it: the next widget, or the
// end of the parent's layout.
int room_below(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    const QRect area =
        parent->layout() != nullptr ? parent->layout()->contentsRect() : parent->contentsRect();
    int next = area.bottom() + 1;
    for (const QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (sibling != widget && sibling->isVisible() && !sibling->isWindow() &&
            sibling->geometry().top() > widget->geometry().bottom()) {
            next = std::min(next, sibling->geometry().top());
        }
    }
    const int spacing = parent->layout() != nullptr ? std::max(parent->layout()->spacing(), 0) : 0;
    return next - widget->geometry().bottom() - 1 - (next <= area.bottom() ? spacing : 0);
}

// Pixels between the lowest of the parent's widgets and the end of its layout.
int room_at_foot(const QWidget* parent) {
    const QRect area =
        parent->layout() != nullptr ? parent->layout()->contentsRect() : parent->contentsRect();
    int lowest = area.top() - 1;
    for (const QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && !child->isWindow()) {
            lowest = std::max(lowest, child->geometry().bottom());
        }
    }
    return area.bottom() - lowest;
}

// The widget a page scrolls.
bool is_page_content(const QWidget* widget) {
    const QWidget* viewport = widget->parentWidget();
    const auto* scroll =
        viewport != nullptr ? qobject_cast<const QScrollArea*>(viewport->parentWidget()) : nullptr;
    return scroll != nullptr && scroll->widget() == widget;
}

const QString kCheckinsPanel = QStringLiteral("📋 Чеквания за избрана карта");

// What a header takes beside its text: its margins and room for a sort indicator.
constexpr int kHeaderMargins = 18;

class ScreenFitTest : public ::testing::TestWithParam<FitCase> {
protected:
    ScreenFitTest() : config(folder / "base") {
        options.platform.system = QStringLiteral("linux");
        options.platform.environment = [](const char*) { return std::optional<QString>(); };
        options.platform.home = folder / "home";
        options.platform.working_folder = folder / "work";
        options.prompts = &prompts;
        options.screens = default_screens();
        options.config = &config;
    }

    // Starts the program with the event stored and a classification run, sizes its window as
    // the case says and runs the check.
    void run_at_case_size(const std::function<void(RFIDMainInterface&)>& check) {
        const QSize screen = QGuiApplication::primaryScreen()->size();
        ASSERT_EQ(screen, GetParam().screen)
            << "run with QT_QPA_PLATFORM=offscreen:configfile= naming a screen of that size";
        bool ran = false;
        options.on_running = [&](RFIDMainInterface& app, MainWindow& window) {
            ran = true;
            store_event(app.db);
            app.refresh_all_data();
            app.notebook->setCurrentIndex(AppInterface::ClassificationPageIndex);
            app.notebook->currentWidget()->findChild<QPushButton*>("run_button")->click();
            window.resize(GetParam().window);
            test::pump_events(std::chrono::milliseconds(100));
            EXPECT_EQ(window.size(), GetParam().window);
            check(app);
            window.close();
        };
        EXPECT_EQ(run_application(options), 0);
        EXPECT_TRUE(ran);
    }

    test::TempFolder folder;
    Config config;
    ScriptedPrompts prompts;
    StartupOptions options;
};

TEST_P(ScreenFitTest, FieldsDropDownsAndButtonsKeepTheirNaturalHeight) {
    run_at_case_size([](RFIDMainInterface& app) {
        // The registration form at its tallest: the custom-settlement row open.
        auto* settlement = app.registration_tab->findChild<QComboBox*>();
        for (QComboBox* combo : app.registration_tab->findChildren<QComboBox*>()) {
            if (combo->accessibleName() == QStringLiteral("Селище:")) {
                settlement = combo;
            }
        }
        const int other = settlement->findText(QStringLiteral("Друг"));
        settlement->setCurrentIndex(other);
        emit settlement->activated(other);

        for_each_page(app, [](QWidget* page) {
            QList<QWidget*> fields;
            for (QLineEdit* entry : shown<QLineEdit>(page)) {
                // The line inside an editable drop-down is the drop-down's.
                if (qobject_cast<QComboBox*>(entry->parentWidget()) == nullptr) {
                    fields.append(entry);
                }
            }
            for (QComboBox* combo : shown<QComboBox>(page)) {
                fields.append(combo);
            }
            for (QPushButton* button : shown<QPushButton>(page)) {
                fields.append(button);
            }
            ASSERT_FALSE(fields.isEmpty());
            for (const QWidget* field : fields) {
                EXPECT_EQ(field->height(), field->sizeHint().height()) << described(field);
            }
        });
    });
}

TEST_P(ScreenFitTest, TablesFillTheHeightTheirFramesAreGiven) {
    run_at_case_size([](RFIDMainInterface& app) {
        int tables = 0;
        for_each_page(app, [&](QWidget* page) {
            for (TableView* table : shown<TableView>(page)) {
                ++tables;
                const int rows_shown = table->viewport()->height() / table->row_height();
                EXPECT_GE(rows_shown, std::min(table->visible_rows(), 3)) << described(table);
                if (GetParam().window.height() >= 1000) {
                    EXPECT_GE(rows_shown, table->visible_rows()) << described(table);
                }
                if (table->accessibleName() == kCheckinsPanel) {
                    continue; // a panel of four rows under the form, which does not grow
                }
                // From the table up to the page's content, nothing leaves room for another row.
                for (const QWidget* level = table;; level = level->parentWidget()) {
                    const QWidget* parent = level->parentWidget();
                    EXPECT_LT(room_below(level), table->row_height()) << described(level);
                    EXPECT_LT(room_at_foot(parent), table->row_height()) << described(parent);
                    if (parent == page || is_page_content(parent)) {
                        break;
                    }
                }
            }
        });
        EXPECT_GE(tables, 8);
    });
}

TEST_P(ScreenFitTest, LongTextsLeaveEveryHeaderAndButtonInSight) {
    run_at_case_size([](RFIDMainInterface& app) {
        for_each_page(app, [](QWidget* page) {
            for (QScrollArea* scroll : shown<QScrollArea>(page)) {
                EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << described(scroll);
                const int width = scroll->viewport()->width();
                for (QPushButton* button : shown<QPushButton>(scroll->widget())) {
                    const QRect place(button->mapTo(scroll->viewport(), QPoint(0, 0)),
                                      button->size());
                    EXPECT_GE(place.left(), 0) << described(button);
                    EXPECT_LE(place.right(), width) << described(button);
                }
            }
            for (TableView* table : shown<TableView>(page)) {
                const QHeaderView* header = table->horizontalHeader();
                const QFontMetrics metrics(header->font());
                EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0) << described(table);
                int headers_width = 0;
                for (int column = 0; column < header->count(); ++column) {
                    const QString text =
                        table->model()->headerData(column, Qt::Horizontal).toString();
                    headers_width += metrics.horizontalAdvance(text) + kHeaderMargins;
                    EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
                              table->viewport()->width())
                        << described(table) << " " << text.toStdString();
                }
                // Headers are whole wherever the view has room for all of them.
                if (headers_width > table->viewport()->width()) {
                    continue;
                }
                for (int column = 0; column < header->count(); ++column) {
                    const QString text =
                        table->model()->headerData(column, Qt::Horizontal).toString();
                    EXPECT_GT(header->sectionSize(column), metrics.horizontalAdvance(text))
                        << described(table) << " " << text.toStdString();
                }
            }
        });
    });
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenFitTest,
                         ::testing::Values(FitCase{QSize(1366, 768), QSize(900, 550)},
                                           FitCase{QSize(1366, 768), QSize(1000, 600)},
                                           FitCase{QSize(1920, 1080), QSize(1600, 1000)}),
                         case_name);

} // namespace
} // namespace tarvik
