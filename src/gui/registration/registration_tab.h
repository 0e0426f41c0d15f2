#pragma once

#include "database/db_row.h"
#include "database/read_result.h"
#include "gui/common/refresh_failures.h"
#include "gui/common/registration_page.h"
#include "gui/registration/reg_checkins_model.h"
#include "participants/registration_rules.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QModelIndex;
class QPushButton;

namespace tarvik {

class AppInterface;
class TableView;
class UsersTableModel;

// The registration screen: the participant form with card capture from the reader, the
// participants table, the check-ins of the card in the form, saved participant lists and the
// participant TXT list.
//
// The form is in one of two modes: a new registration (a save inserts the card in the UID field)
// or editing (`edit_mode` with `current_edit_id`: a save updates that participant, never its
// card). A captured card ends editing, so it can never overwrite the participant being edited;
// only the edited participant's own card keeps it.
class RegistrationTab : public RegistrationPage {
    Q_OBJECT
public:
    RegistrationTab(QWidget* parent, AppInterface& app);

    // --- the page as the shell sees it --------------------------------------------------------
    // Ignores "" and "None"; brings the page to the front and fills the card in 500 ms later.
    void auto_fill_card_uid(const QString& card_uid) override;
    void refresh_users() override;
    void end_edit_mode() override;
    void close_list_picker() override;

    // --- form and tables ----------------------------------------------------------------------
    // Without a UID the UID field's text, stripped (not upper-cased); empty leaves the panel empty.
    // Shows the card's check-ins (the form's card without one); with `busy_wait` the read waits
    // at most that long for a database another program holds.
    void refresh_reg_checkins(std::optional<QString> card_uid = std::nullopt,
                              std::optional<std::chrono::milliseconds> busy_wait = std::nullopt);
    void save_user();
    void new_registration();
    void cancel_edit();
    void clear_registration_form();
    void _clear_registration_fields(bool keep_uid = false);
    // Puts a stored participant into the form; the UID field is left alone.
    void _fill_registration_form(const DbRow& user);
    void edit_selected_user();
    // Loads the participant of a participants-table line into the form in edit mode.
    void edit_user(int row);
    void on_user_double_click(const QModelIndex& index);
    void delete_selected_user();
    // The operator's pick in the settlement list: "Друг" opens the custom row, others close it.
    void on_settlement_selection(int index);
    QStringList get_age_groups() const;
    // The stored settlements by name, then "Друг" ("Друг" alone when they cannot be read).
    QStringList get_settlements();
    // The same list, checked: a failed read carries the store's error text.
    ReadResult<QStringList> read_settlements();
    // Reads the list into the drop-down, keeping the choice; a failed read is said and the list
    // shown stays.
    void refresh_settlements();

    // --- card capture -------------------------------------------------------------------------
    void _fill_card_uid_field(const QString& card_uid);
    void read_card_for_registration();
    // After a read: the card parsed from that read's own bytes, or empty when it held none.
    void _check_and_fill_card_uid(const QString& card_uid);
    // The reader's message callback until the COM port screen connects; safe from any thread.
    void on_rfid_error(const QString& error_message);

    // --- saved lists and the TXT list ---------------------------------------------------------
    void save_user_list();
    void load_user_list();
    // The picker's button: replaces every participant by the list selected in the picker (the
    // one opened last).
    void load_selected_list();
    void export_users_txt();

    QLineEdit* line_entry(const QString& label) const;
    QComboBox* combo_entry(const QString& label) const;

    AppInterface& app;
    // The form's fields by their label texts.
    std::map<QString, QWidget*> reg_entries;
    bool edit_mode = false;
    std::optional<std::int64_t> current_edit_id;
    // The edited participant's card as stored.
    std::optional<QString> current_edit_card;
    QWidget* custom_settlement_frame = nullptr;
    QLineEdit* custom_settlement_entry = nullptr;
    TableView* user_tree = nullptr;
    TableView* reg_checkin_tree = nullptr;
    UsersTableModel* users_model = nullptr;
    RegCheckinsModel* checkins_model = nullptr;
    // The open list picker, if any, and its list (items carry the list id).
    QPointer<QWidget> list_picker;
    QPointer<QListWidget> list_picker_box;

    // The one-shot read's time-out in seconds; tests shorten it.
    double read_timeout = 5;

private:
    void create_interface();
    QWidget* create_form_group();
    QWidget* create_checkins_group();
    QWidget* create_users_group();
    QPushButton* make_button(const QString& text, int width_chars,
                             void (RegistrationTab::*action)());
    RegistrationForm read_form() const;
    void add_typed_settlement(const QString& name);
    void write_user(const RegistrationValues& values);
    void show_custom_settlement(bool shown);
    void load_list_from(const QPointer<QWidget>& picker, const QPointer<QListWidget>& box);
    // The list's entries, or why it cannot be loaded.
    std::variant<DbRows, QString> saved_list_entries(std::int64_t list_id);
    // True when nobody is stored or the operator agrees to replace the participants.
    bool confirm_replacing_participants();
    // The console line and the error box of a failed operation.
    void show_error(const QString& text);
    // Puts the check-ins of a card (none for an empty panel) into the panel.
    void show_checkins(std::optional<QString> card_uid, std::vector<RegCheckinRow> rows);
    void select_text(QComboBox* combo, const QString& text);
    // Replaces the drop-down's list by the stored one; false, after saying why, when it cannot
    // be read (the list shown stays).
    bool reload_settlements();
    void log_to_serial_tab(const QString& message);
    // The look-up of a card that has just arrived, with the short wait of such look-ups.
    ReadResult<std::optional<DbRow>> read_arriving_card(const QString& card_uid);

    // The tables are read again after every save, and a captured card is looked up and its
    // check-ins read: a held store shows one box per run of failed reads of each.
    RefreshFailures users_failures_;
    RefreshFailures checkins_failures_;
    RefreshFailures card_lookup_failures_;
    RefreshFailures settlements_failures_;
    // The card whose check-ins the panel shows, if any.
    std::optional<QString> shown_checkins_card_;
};

} // namespace tarvik
