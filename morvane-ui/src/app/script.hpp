#pragma once
// The steps of a `--script` file: one step a line, read before the window
// opens so that a mistake in the script fails at once, not half-way through
// a session. Blank lines and lines starting with `#` are skipped. Tokens are
// separated by spaces; a token in double quotes may hold spaces, `\"` and
// `\\`.
//
// A target names an item by a path of objectNames, each found anywhere below
// the one before (`main_editor_view/undo_button`); `name[N]` takes the N-th
// visible match, or the N-th delegate when `name` is a Repeater; a segment
// starting with a capital letter is one of the module's singletons; `.name`
// follows a property (`timeline_panel.lanes_box`). A point is a target with an
// optional `@X,Y` in the item's own coordinates (its centre without one).
//
//   click POINT [X Y] [MODIFIERS]     doubleclick POINT [MODIFIERS]
//   rclick POINT [MODIFIERS]          drag POINT POINT [MOVES]
//   wheel POINT DELTA_Y [MODIFIERS]   key SEQUENCE      type TEXT
//   wait TARGET.PROPERTY OP VALUE [TIMEOUT_MS]    (OP: == != < <= > >= ~)
//   wait-preview [TIMEOUT_MS]
//   shot FILE    save TARGET.PROPERTY FILE (a picture property, as PNG)
//   sleep MS    quit
//   answer-open PATH   answer-save PATH   answer-ask BUTTON   dismiss-ask
//   locate POINT [TIMEOUT_MS]    desktop-panels
//
// `wait-preview` waits until the preview shows the frame rendered for the
// playhead's tick and the project as last shown, so a `save` or `shot` after
// it cannot catch a frame still on its way.
//
// `locate` prints where a user would aim at the point, in screen
// coordinates ("script: locate TARGET X Y" on standard output), so that a
// test outside the program can press there through the window system. Like
// a pointer step it first waits for the target to be shown and reachable,
// here for up to TIMEOUT_MS (a pointer step's 5 s by default): what brings
// the target up is often that test's own press, which a busy machine delays.
// `desktop-panels`, anywhere in the script, makes the file panels and
// questions the desktop's own: whoever sits at the display answers them, and
// the answer steps are then unused.
//
// MODIFIERS is `ctrl`, `shift`, `alt` or several joined by `+`. `quit` is the
// window's close request; a script ending with it waits for the program to
// end, any other script ends the program after its last step.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace morvane::ui::app::script {

struct Point {
    std::string target;
    // In the item's coordinates; its centre when absent.
    std::optional<std::pair<double, double>> at;

    bool operator==(const Point&) const = default;
};

enum class Modifier : unsigned { none = 0, ctrl = 1, shift = 2, alt = 4 };

enum class Button { left, right };

struct Click {
    Point point;
    Button button = Button::left;
    int count = 1;
    unsigned modifiers = 0;  // Modifier bits

    bool operator==(const Click&) const = default;
};

struct Drag {
    Point from;
    Point to;
    int moves = 10;

    bool operator==(const Drag&) const = default;
};

struct Wheel {
    Point point;
    int delta_y = 0;  // eighths of a degree, 120 a notch
    unsigned modifiers = 0;

    bool operator==(const Wheel&) const = default;
};

struct Key {
    std::string sequence;

    bool operator==(const Key&) const = default;
};

struct Type {
    std::string text;

    bool operator==(const Type&) const = default;
};

enum class Op { equal, not_equal, less, less_equal, greater, greater_equal, contains };

struct Wait {
    std::string target;  // ends with the property compared
    Op op = Op::equal;
    std::string value;
    int timeout_ms = 5000;

    bool operator==(const Wait&) const = default;
};

struct WaitPreview {
    int timeout_ms = 5000;

    bool operator==(const WaitPreview&) const = default;
};

// Waits until the program has asked `count` questions since the start (the
// start's recovery offer among them): a question the program asks on its own
// comes at a moment of its own, which a script must not race.
struct WaitAsked {
    int count = 0;
    int timeout_ms = 5000;

    bool operator==(const WaitAsked&) const = default;
};

// Waits until a file exists: the step at which a script meets something
// outside the program, such as another process reaching a state, which
// that process's driver marks by making the file.
struct WaitFile {
    std::string file;
    int timeout_ms = 5000;

    bool operator==(const WaitFile&) const = default;
};

struct Shot {
    std::string file;

    bool operator==(const Shot&) const = default;
};

// Writes a picture-valued property (the preview's frame) to a PNG file.
struct Save {
    std::string target;  // ends with the property
    std::string file;

    bool operator==(const Save&) const = default;
};

struct Sleep {
    int duration_ms = 0;

    bool operator==(const Sleep&) const = default;
};

struct Quit {
    bool operator==(const Quit&) const = default;
};

enum class Panel { open, save, ask };

// The answer the next panel of that kind gives; an empty answer to a
// question dismisses it (`dismiss-ask`).
struct Answer {
    Panel panel = Panel::open;
    std::string value;

    bool operator==(const Answer&) const = default;
};

struct Locate {
    Point point;
    int timeout_ms = 5000;

    bool operator==(const Locate&) const = default;
};

struct DesktopPanels {
    bool operator==(const DesktopPanels&) const = default;
};

using Action = std::variant<Click, Drag, Wheel, Key, Type, Wait, WaitPreview, WaitAsked, WaitFile, Shot, Save, Sleep,
                            Quit, Answer, Locate, DesktopPanels>;

struct Step {
    int line = 0;
    std::string text;  // the line as written, for messages
    Action action;
};

// One line: nothing for a blank line or a comment, otherwise the step or why
// the line is wrong.
std::expected<std::optional<Action>, std::string> parse_line(std::string_view line);

// A whole script; the error names the first wrong line ("line 3: ...").
std::expected<std::vector<Step>, std::string> parse(std::string_view text);

// Compares a property's value, as text, with a step's value: numerically when
// both read as numbers, as text otherwise (`~`: contains).
bool compare(std::string_view actual, Op op, std::string_view expected);

// What a preview frame shows: the playhead's tick and the edit history's
// revision of the project.
struct PreviewFrame {
    std::int64_t tick = 0;
    std::uint64_t history_revision = 0;

    bool operator==(const PreviewFrame&) const = default;
};

// Why the preview does not yet show the frame wanted (`shown` is empty
// before any frame was rendered), or nothing once it does.
std::optional<std::string> preview_lag(const std::optional<PreviewFrame>& shown, const PreviewFrame& wanted);

}  // namespace morvane::ui::app::script
