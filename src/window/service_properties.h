// The table's "Properties…": one service as Windows' services console shows
// it, on tabs (General, Log On, Recovery, Dependencies, Triggers, Details),
// where the startup type is changed and the service started, stopped, paused
// and resumed. Every change goes through the owner's actions (the window's
// one runner and its service commands); the dialog only asks for them.
// Escape and Cancel close it; OK applies first; Apply is greyed until
// something changed.
#pragma once

#include "dialogs/base_window.h"
#include "core/service_details.h"
#include "core/service_properties_choices.h"

#include "handles/unique_resource.h"

#include <windows.h>

#include <array>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class RegistryServiceEditor;

enum class StateCommand { start, stop, pause, resume };

struct PropertiesActions {
    // Runs the change of the startup type; true when it was written.
    std::function<bool(PropertiesStartType)> set_start_type;
    // Starts, stops, pauses or resumes the service.
    std::function<void(StateCommand)> control;
    // The service's facts read again after a change; nothing when it is gone.
    std::function<std::optional<ServiceDetails>()> read_again;
};

// Where the window goes: the DPI it is made for (the owner's) and the work
// area it must fit (empty: that of the owner's monitor).
struct PropertiesPlace {
    UINT dpi = 96;
    std::function<RECT(HWND owner)> work_area;
};

class ServicePropertiesWindow : public BaseWindow<ServicePropertiesWindow> {
  public:
    enum Page {
        general_page,
        log_on_page,
        recovery_page,
        dependencies_page,
        triggers_page,
        details_page,
        page_count
    };

    // Created hidden and filled.
    ServicePropertiesWindow(HWND owner, PropertiesPlace place, ServiceDetails facts,
                            PropertiesActions actions);
    ~ServicePropertiesWindow();
    // Shown inside the owner's monitor's work area, blocks the owner and
    // runs until closed; the focus starts on the tabs. A failure of an
    // action closes the window and is thrown from here.
    void run_modal();

  private:
    friend class BaseWindow<ServicePropertiesWindow>;
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    // No exception may cross the window procedure: the window closes and
    // run_modal hands it to its caller.
    void handle_failure() noexcept;
    void handle_command(int id, int code);
    LRESULT handle_notify(const NMHDR& header, LPARAM lparam);
    bool handle_page_keys(const MSG& message);

    HWND add(Page page, const wchar_t* window_class, const std::wstring& text, DWORD style,
             int id = 0, DWORD ex_style = 0);
    HWND add_label(Page page, const std::wstring& text);
    HWND add_text(Page page, const std::wstring& text, bool lines = false);
    HWND add_list(Page page);
    HWND add_tree(Page page, int id);
    void create_pages();
    void create_general_page();
    void create_tabs();
    void fill_general_page();
    void fill_dependency_trees();
    void insert_tree_children(HWND tree, HTREEITEM parent, const DependencyEntry& entry,
                              bool dependents);

    void show_page(int page);
    void place_in_work_area();
    void layout();
    void layout_general(const RECT& area);
    void layout_fill(Page page, const RECT& area);
    void layout_dependencies(const RECT& area);
    void apply_dpi(UINT dpi);
    int scaled(int pixels_at_96) const;

    std::optional<PropertiesStartType> chosen_start_type() const;
    void update_apply();
    bool apply();
    void run_state_command(StateCommand command);
    // Pauses input while an action of the owner runs, then reads the service
    // again and runs `after`, all before the window takes input again.
    void run_action(const std::function<void()>& action, const std::function<void()>& after = {});
    void close() noexcept;

    HWND owner_;
    PropertiesPlace place_;
    ServiceDetails details_;
    PropertiesActions actions_;
    DependencyIndex dependencies_;
    std::vector<PropertiesStartType> offered_;
    UINT dpi_;
    unique_hfont font_;
    HWND tabs_ = nullptr;
    std::array<std::vector<HWND>, page_count> pages_{};
    int shown_page_ = general_page;
    HWND startup_box_ = nullptr;
    HWND status_text_ = nullptr;
    std::array<HWND, 4> state_buttons_{}; // StateCommand order
    HWND apply_button_ = nullptr;
    std::array<HWND, 3> dialog_buttons_{}; // OK, Cancel, Apply
    HWND depends_tree_ = nullptr;
    HWND dependents_tree_ = nullptr;
    // The tree items' entries (an item's lParam points here; never moved).
    std::deque<DependencyEntry> tree_entries_;
    bool closed_ = false;
    std::exception_ptr failure_;
};

// "Print Spooler Properties": the display name, or the key name without one.
std::wstring service_properties_title(const ServiceDetails& details);

// Reads the one selected row's service from the window's computer off the
// window's thread and shows its properties; a service that is gone or cannot
// be read is said in a box.
void open_service_properties(RegistryServiceEditor& editor);
