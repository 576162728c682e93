#pragma once
// The file panels and the question dialog the shell opens. Each call shows
// its panel and returns at once; the answer arrives later, on the
// interface's thread, through the given function (no path when the user
// cancelled). The event loop keeps running meanwhile: no panel blocks.
// Behind an interface so that tests script the user's answers.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QQmlEngine;
class QWindow;

namespace morvane::ui::shell {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot

    bool operator==(const FileFilter&) const = default;
};

std::vector<FileFilter> project_filters();
// "Media", "Video", "Audio", "Images", in this order.
std::vector<FileFilter> media_filters();
std::vector<FileFilter> export_filters();

using PathChoice = std::function<void(std::optional<std::filesystem::path>)>;
using ButtonChoice = std::function<void(std::optional<std::string>)>;
// Why a panel could not be shown.
using DialogStart = std::expected<void, std::string>;

class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    virtual DialogStart open_file(std::vector<FileFilter> filters, PathChoice done) = 0;
    // Starts in `directory` when given; proposes `file_name`.
    virtual DialogStart save_file(std::vector<FileFilter> filters, std::optional<std::filesystem::path> directory,
                                  std::string file_name, PathChoice done) = 0;
    virtual DialogStart choose_folder(PathChoice done) = 0;
    // A warning with a title, a text and the given buttons; answers the
    // label of the button pressed, nothing when the dialog was dismissed.
    virtual DialogStart ask(std::string title, std::string text, std::vector<std::string> buttons,
                            ButtonChoice done) = 0;
};

// The desktop's panels, each modal to and centred on `parent`: Qt's own
// file panels (they work on a bare machine, with the keyboard as with the
// mouse: a typed path and Enter accept it) and the question window drawn
// from the module `Morvane` in the given engine, in the program's theme.
std::shared_ptr<FileDialogs> desktop_file_dialogs(QQmlEngine& engine, QWindow& parent);

// Tells the user, through `tell`, when a panel of `inner` cannot be shown
// ("The dialog could not be shown: {reason}"), besides returning the
// failure to the caller, which logs it.
std::shared_ptr<FileDialogs> telling_failures(std::shared_ptr<FileDialogs> inner,
                                              std::function<void(std::string)> tell);

}  // namespace morvane::ui::shell
