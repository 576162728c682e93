#include "morvane/probe/probe.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace morvane::probe {
namespace {

TEST(IsImagePath, ExtensionsDecideCaseInsensitively) {
    struct Case {
        std::string path;
        bool image;
    };
    const Case cases[] = {
        {"photo.JPG", true},
        {"a.Jpeg", true},
        {"x.png", true},
        {"y.webp", true},
        {"/some/dir.mov/Picture.PnG", true},
        {"x.gif", false},
        {"x.jpg.mov", false},
        {"x.mov.jpg", true},
        {"no_extension", false},
        {"dir.png/no_extension", false},
        {"trailing.", false},
        // A hidden file's name is no extension.
        {".png", false},
        {"x.jpgx", false},
        {"x.pn", false},
        {"", false},
        // Case folding is ASCII only: a dotless capital I or a Kelvin sign
        // never stands for a Latin letter.
        {"x.\xe1\xb4\x98ng", false},
        // An extension that is not UTF-8.
        {"x.\xff\x70ng", false},
        {"x.png\xff", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_image_path(std::filesystem::path(c.path)), c.image) << c.path;
    }
}

}  // namespace
}  // namespace morvane::probe
